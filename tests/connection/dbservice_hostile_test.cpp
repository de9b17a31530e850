// Servers that stop answering or answer a byte at a time, played by the stand-in on a real
// socket: every wait of the database service ends, and ends as the failure a person can act
// on. The time-outs are shortened to a second. What is asserted is that the call returns (a
// broken bound hangs for good, and the test program's time-out catches that) and how it
// ends; never how long it took.

#include "connection/connectionstring.h"
#include "connection/dbconnection.h"
#include "connection/dberror.h"
#include "connection/dbquery.h"
#include "connection/odbcsession.h"
#include "connection/servicesettings.h"

#include "tests/support/standinprocess.h"
#include "toolkit/programfolder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <ostream>
#include <thread>

namespace {

using Hostile = StandinProcess::Hostile;

const QString password = QStringLiteral("Hostile-Pw-93");
const QString lostText = QStringLiteral("The connection to the server was lost.");

class HostileServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        toolkit::setProgramFolderForTesting(m_folder.path());
    }
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    void start(Hostile mode, int answeredBatches = 1, int trickleIntervalMs = 2000)
    {
        m_server.addLogin(QStringLiteral("sa"), password, QStringLiteral("Company1"));
        m_server.createDatabase(QStringLiteral("Company1"),
                                QStringLiteral("CREATE TABLE Marks(Label NVARCHAR(100));"));
        m_server.setHostile(mode, answeredBatches, trickleIntervalMs);
        QString error;
        ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
    }

    QString connectionString() const
    {
        return QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa;"
                              "Password=%2;Initial Catalog=Company1")
            .arg(m_server.port())
            .arg(password);
    }

    QTemporaryDir m_folder;
    StandinProcess m_server;
};

struct QueryCase {
    const char *name;
    Hostile mode;
    int answeredBatches;
    int commandTimeout;
};

void PrintTo(const QueryCase &c, std::ostream *out)
{
    *out << c.name;
}

class HostileQueryTest : public HostileServerTest,
                         public ::testing::WithParamInterface<QueryCase> {};

// The batch's answer never comes: the driver times the silence out and cancels, the server
// never acknowledges, and the grace after it ends the wait; the connection counts as lost.
TEST_P(HostileQueryTest, BatchWithoutAnAnswerEndsAsALostConnection)
{
    const QueryCase &c = GetParam();
    start(c.mode, c.answeredBatches);
    db::DbQuery query;
    query.setConnectionTimeout(1);
    query.setCommandTimeout(c.commandTimeout);
    query.setConnectionString(connectionString());
    query.setCommandText(QStringLiteral("INSERT INTO Marks VALUES ('one');"));
    for (int i = 0; i < c.answeredBatches; ++i)
        query.execute();

    try {
        query.execute();
        FAIL() << "executed";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message().toStdString(), lostText.toStdString());
        EXPECT_FALSE(e.message().contains(password));
    }
    EXPECT_FALSE(query.isConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HostileQueryTest,
    ::testing::Values(QueryCase{"SilentAfterTheLogin", Hostile::SilentAfterLogin, 0, 1},
                      QueryCase{"SilentAfterTheFirstBatch", Hostile::SilentAfterBatch, 1, 1},
                      // The driver alone would wait the time-out again for the acknowledgement; the
                      // grace after it is the login time-out, and the connection counts as lost.
                      QueryCase{"GraceShorterThanTheCommandTimeout", Hostile::SilentAfterLogin, 0,
                                6}),
    [](const ::testing::TestParamInfo<QueryCase> &info) { return info.param.name; });

// The bound is on the server's silence, not on the length of a call: FreeTDS gives back a
// batch of statements without row counts (DDL, SET NOCOUNT ON) in one call, however long
// the script runs, and that must not be cut while the server keeps talking. An answer that
// keeps coming, a byte at a time, runs to its end, past the command time-out and the grace.
TEST_F(HostileServerTest, AnswerThatKeepsComingIsNotCut)
{
    start(Hostile::TrickleAfterLogin, 1, 150);
    db::DbQuery query;
    query.setConnectionTimeout(1);
    query.setCommandTimeout(1);
    query.setConnectionString(connectionString());
    // The answer (DONE and its row count, more than 13 bytes at 150 ms each) takes longer
    // than the command time-out and the grace after it together: a bound on the call's
    // length would have cut it.
    query.setCommandText(QStringLiteral("INSERT INTO Marks VALUES ('end');"));
    try {
        query.execute();
    } catch (const db::DbError &e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_TRUE(query.isConnected());
    EXPECT_EQ(query.report().rowsAffected, 1);
    EXPECT_EQ(m_server.queryDatabase(QStringLiteral("Company1"),
                                     QStringLiteral("SELECT Label FROM Marks")),
              QStringList{QStringLiteral("end")});
}

// The isolation level is set by a statement the driver sends while the connection is set
// up; unanswered, it is bounded by the command time-out like any other.
TEST_F(HostileServerTest, IsolationLevelWithoutAnAnswerEndsAsALostConnection)
{
    start(Hostile::SilentAfterLogin);
    db::DbConnection connection;
    connection.setConnectionTimeout(1);
    connection.setCommandTimeout(1);
    connection.setIsolationLevel(db::IsolationLevel::RepeatableRead);
    connection.setConnectionString(connectionString());
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message().toStdString(), lostText.toStdString());
    }
    EXPECT_FALSE(connection.isOpen());
}

// A login answered a byte at a time never lets the driver's login clock run out; the login
// time-out still ends it, as the login time-out.
TEST_F(HostileServerTest, TrickledLoginEndsAtTheLoginTimeout)
{
    start(Hostile::Trickle, 1, 300);
    db::DbConnection connection;
    connection.setConnectionTimeout(1);
    connection.setConnectionString(connectionString());
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isTimeout()) << e.sqlState().toStdString();
        EXPECT_EQ(e.message().toStdString(),
                  std::string("Timeout expired: the server did not answer the login within 1 "
                              "second."));
    }
    EXPECT_FALSE(connection.isOpen());
}

// A cancel asked for on another thread, with no command time-out at all: the server has
// read the batch and never acknowledges the cancel, and the grace (the login time-out) ends
// the wait.
TEST_F(HostileServerTest, UnacknowledgedCancelEndsAfterTheGrace)
{
    start(Hostile::SilentAfterBatch, 0);
    db::OdbcSession session;
    session.connect(db::buildOdbcConnectionString(connectionString(), db::configuredOdbcDriver()),
                    1);
    QString failure;
    std::thread runner([&] {
        try {
            session.executeBatch(QStringLiteral("INSERT INTO Marks VALUES ('one');"), 0);
        } catch (const db::DbError &e) {
            failure = e.message();
        }
    });
    // Once the server has the whole batch, the client waits for its answer: the cancel
    // lands on the running statement.
    const bool read = m_server.waitForLog(QStringLiteral("read a batch it leaves unanswered"));
    EXPECT_TRUE(read);
    if (read)
        session.cancel();
    else
        m_server.kill(); // ends the runner's wait, so that the test can end
    runner.join();
    EXPECT_EQ(failure.toStdString(), lostText.toStdString());
    EXPECT_FALSE(session.isConnected());
    EXPECT_TRUE(
        m_server
            .queryDatabase(QStringLiteral("Company1"), QStringLiteral("SELECT Label FROM Marks"))
            .isEmpty());
}

} // namespace
