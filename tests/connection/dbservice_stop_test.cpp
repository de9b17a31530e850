// A batch stopped on request, through the real driver: the query asks the server to stop
// (the driver's cancel, a TDS attention) and learns how it ended: the server acknowledged
// it, or never did and the connection was cut. What the server kept is checked against what
// the stop's message says stays.

#include "connection/dberror.h"
#include "connection/dbquery.h"

#include "tests/support/standinprocess.h"
#include "toolkit/programfolder.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <ostream>
#include <thread>

namespace {

using StopOutcome = db::DbQuery::StopOutcome;

const QString password = QStringLiteral("Stop-Pw-41");

// The messages of the stops, copied once.
const QString acknowledgedText = QStringLiteral(
    "The server stopped the command as asked. The statements it finished before the stop stay "
    "done, except those in a transaction the command left open, which the server rolls back "
    "as the connection closes.");
const QString cutText = QStringLiteral(
    "The server did not acknowledge the request to stop in time, and the connection was cut. "
    "The server may still finish the statement it was running.");
const QString notSentText =
    QStringLiteral("The command was stopped before it was sent: nothing reached the server.");

// How an execute on another thread ended.
struct Ended {
    QString message;
    QString sqlState;
};

class StopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        toolkit::setProgramFolderForTesting(m_folder.path());
    }
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    void start(const QStringList &arguments = {})
    {
        m_server.addLogin(QStringLiteral("sa"), password, QStringLiteral("Company1"));
        m_server.createDatabase(QStringLiteral("Company1"),
                                QStringLiteral("CREATE TABLE Marks(Label NVARCHAR(100));"));
        m_server.enableJournal();
        m_server.addArguments(arguments);
        QString error;
        ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
    }

    void prepare(const QString &script)
    {
        m_query.setConnectionTimeout(2);
        m_query.setCommandTimeout(0);
        m_query.setConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa;"
                           "Password=%2;Initial Catalog=Company1")
                .arg(m_server.port())
                .arg(password));
        m_query.setCommandText(script);
    }

    // Runs the query on a thread of its own and stops it once the server's log holds
    // `moment`.
    Ended executeAndStopAt(const QString &moment)
    {
        Ended ended;
        std::thread runner([&] {
            try {
                m_query.execute();
                ended.message = QStringLiteral("(executed)");
            } catch (const db::DbError &e) {
                ended.message = e.message();
                ended.sqlState = e.sqlState();
            }
        });
        const bool reached = m_server.waitForLog(moment);
        EXPECT_TRUE(reached) << m_server.log().toStdString();
        if (reached)
            m_query.cancel();
        else
            m_server.kill(); // ends the runner's wait, so that the test can end
        runner.join();
        return ended;
    }

    QStringList marks() const
    {
        return m_server.queryDatabase(QStringLiteral("Company1"),
                                      QStringLiteral("SELECT Label FROM Marks ORDER BY rowid"));
    }

    QTemporaryDir m_folder;
    StandinProcess m_server;
    db::DbQuery m_query;
};

struct StopCase {
    const char *name;
    const char *script;
    int pauseBeforeLine; // 0: the server does not pause
    const char *moment;  // the server's log line after which the stop is asked for
    // What the server's journal says of the attention.
    const char *where;
    int line;
    int statementsEnded;
    QStringList kept; // Marks once the connection has closed
};

void PrintTo(const StopCase &c, std::ostream *out)
{
    *out << c.name;
}

class AcknowledgedStop : public StopTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(AcknowledgedStop, KeepsWhatTheServerFinishedOutsideAnOpenTransaction)
{
    const StopCase &c = GetParam();
    start(c.pauseBeforeLine > 0 ? QStringList{QStringLiteral("--pause-before-line"),
                                              QString::number(c.pauseBeforeLine)}
                                : QStringList());
    prepare(QString::fromLatin1(c.script));

    const Ended ended = executeAndStopAt(QString::fromLatin1(c.moment));

    EXPECT_EQ(ended.message.toStdString(), acknowledgedText.toStdString());
    EXPECT_EQ(ended.sqlState, QStringLiteral("HY008"));
    EXPECT_EQ(m_query.stopOutcome(), StopOutcome::Acknowledged);
    EXPECT_FALSE(m_query.isConnected());
    const QList<QJsonObject> attentions = m_server.attentions();
    ASSERT_EQ(attentions.size(), 1);
    EXPECT_EQ(attentions[0].value(QStringLiteral("attention")).toString(),
              QString::fromLatin1(c.where));
    EXPECT_EQ(attentions[0].value(QStringLiteral("line")).toInt(), c.line);
    EXPECT_EQ(attentions[0].value(QStringLiteral("statementsEnded")).toInt(), c.statementsEnded);
    // The query closed its connection; once the server has let it go, what it kept is what
    // the message says stays.
    ASSERT_TRUE(m_server.waitForLog(QStringLiteral("closed: client disconnected")))
        << m_server.log().toStdString();
    EXPECT_EQ(marks(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, AcknowledgedStop,
    ::testing::Values(
        StopCase{"BetweenStatements",
                 "INSERT INTO Marks VALUES ('one');\r\n"
                 "INSERT INTO Marks VALUES ('two');\r\n",
                 2,
                 "pauses before line 2",
                 "between statements",
                 2,
                 1,
                 {"one"}},
        StopCase{"BetweenStatementsOfAnOpenTransaction",
                 "INSERT INTO Marks VALUES ('one');\r\n"
                 "BEGIN TRANSACTION;\r\n"
                 "INSERT INTO Marks VALUES ('two');\r\n"
                 "INSERT INTO Marks VALUES ('three');\r\n"
                 "COMMIT;\r\n",
                 4,
                 "pauses before line 4",
                 "between statements",
                 4,
                 3,
                 {"one"}},
        StopCase{"InsideWaitfor",
                 "INSERT INTO Marks VALUES ('one');\r\n"
                 "WAITFOR DELAY '00:01:00';\r\n"
                 "INSERT INTO Marks VALUES ('two');\r\n",
                 0,
                 "waits 60000 ms",
                 "within a statement",
                 2,
                 1,
                 {"one"}},
        StopCase{"InsideWaitforOfAnOpenTransaction",
                 "INSERT INTO Marks VALUES ('one');\r\n"
                 "BEGIN TRANSACTION;\r\n"
                 "INSERT INTO Marks VALUES ('two');\r\n"
                 "WAITFOR DELAY '00:01:00';\r\n"
                 "COMMIT;\r\n",
                 0,
                 "waits 60000 ms",
                 "within a statement",
                 4,
                 3,
                 {"one"}},
        // SQLite is interrupted inside the statement, which leaves none of its rows.
        StopCase{"InsideALongInsertSelect",
                 "INSERT INTO Marks VALUES ('one');\r\n"
                 "INSERT INTO Marks SELECT 'many' FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                 "ALL SELECT i + 1 FROM n WHERE i < 1000000000) SELECT i FROM n);\r\n"
                 "INSERT INTO Marks VALUES ('two');\r\n",
                 0,
                 "still runs line 2",
                 "within a statement",
                 2,
                 1,
                 {"one"}}),
    [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

// A server that has read the batch and never answers again, the attention included: the
// bound (the connection time-out) ends the wait and the connection is cut.
TEST_F(StopTest, UnacknowledgedStopCutsTheConnection)
{
    m_server.setHostile(StandinProcess::Hostile::SilentAfterBatch, 0);
    start();
    prepare(QStringLiteral("INSERT INTO Marks VALUES ('one');"));

    const Ended ended = executeAndStopAt(QStringLiteral("read a batch it leaves unanswered"));

    EXPECT_EQ(ended.message.toStdString(), cutText.toStdString());
    EXPECT_EQ(ended.sqlState, QStringLiteral("08S01"));
    EXPECT_EQ(m_query.stopOutcome(), StopOutcome::ConnectionCut);
    EXPECT_FALSE(m_query.isConnected());
    EXPECT_TRUE(m_server.attentions().isEmpty());
}

// Asked for before the batch goes out (while the program still connects, say), the stop
// keeps it from going out at all; the request is then spent, and the next execute runs.
TEST_F(StopTest, StopBeforeSendingSendsNothing)
{
    start();
    prepare(QStringLiteral("INSERT INTO Marks VALUES ('one');"));
    m_query.cancel();
    try {
        m_query.execute();
        FAIL() << "executed";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message().toStdString(), notSentText.toStdString());
        EXPECT_EQ(e.sqlState(), QStringLiteral("HY008"));
    }
    EXPECT_EQ(m_query.stopOutcome(), StopOutcome::BeforeSending);
    EXPECT_TRUE(m_server.journal().isEmpty());
    EXPECT_TRUE(marks().isEmpty());

    m_query.execute();
    EXPECT_EQ(m_query.stopOutcome(), StopOutcome::None);
    EXPECT_EQ(marks(), QStringList{QStringLiteral("one")});
}

} // namespace
