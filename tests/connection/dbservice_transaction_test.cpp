// A batch run all or nothing through the real driver: XACT_ABORT ON and the driver's
// transaction (autocommit off) before it, @@TRANCOUNT read after it, then the caller's commit
// or rollback, or none (the server rolls back as the connection closes). The batch reaches
// the server exactly as written; what stays is read back from the stand-in's file.

#include "connection/dberror.h"
#include "connection/dbquery.h"

#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"
#include "toolkit/programfolder.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <thread>

namespace {

const QString password = QStringLiteral("Tx-Pw-77");

enum class End { Commit, Rollback, Close };

struct TransactionCase {
    const char *name;
    QString script;
    QString error;                // the execute's failure, empty when it succeeded
    std::optional<int> tranCount; // @@TRANCOUNT after the batch
    End end;                      // what the caller does then
    QString endError;             // the commit's or rollback's failure
    QStringList kept;             // Marks once the connection has closed
};

void PrintTo(const TransactionCase &c, std::ostream *out)
{
    *out << c.name;
}

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        toolkit::setProgramFolderForTesting(m_folder.path());
        m_server.addLogin(QStringLiteral("sa"), password, QStringLiteral("Company1"));
        m_server.createDatabase(QStringLiteral("Company1"),
                                QStringLiteral("CREATE TABLE Marks(Label NVARCHAR(100) NOT NULL);"
                                               "INSERT INTO Marks VALUES ('before');"));
        m_server.enableJournal();
        QString error;
        ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
        m_query.setConnectionTimeout(2);
        m_query.setCommandTimeout(0);
        m_query.setConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa;"
                           "Password=%2;Initial Catalog=Company1")
                .arg(m_server.port())
                .arg(password));
        m_query.setInTransaction(true);
    }
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    // Marks, once the server has let the connection go.
    QStringList keptAfterClose()
    {
        m_query.close();
        EXPECT_TRUE(m_server.waitForLog(QStringLiteral("closed: client disconnected")))
            << m_server.log().toStdString();
        return m_server.queryDatabase(QStringLiteral("Company1"),
                                      QStringLiteral("SELECT Label FROM Marks ORDER BY rowid"));
    }
    QStringList batchesReceived() const
    {
        QStringList texts;
        for (const QJsonObject &batch : m_server.journal())
            texts << batch.value(QStringLiteral("text")).toString();
        return texts;
    }

    QTemporaryDir m_folder;
    StandinProcess m_server;
    db::DbQuery m_query;
};

class AllOrNothing : public TransactionTest,
                     public ::testing::WithParamInterface<TransactionCase> {};

TEST_P(AllOrNothing, KeepsWhatTheCommitOrRollbackSays)
{
    const TransactionCase &c = GetParam();
    m_query.setCommandText(c.script);
    QString error;
    try {
        m_query.execute();
    } catch (const db::DbError &e) {
        error = e.message();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(m_query.tranCountAfterBatch(), c.tranCount);

    QString endError;
    try {
        if (c.end == End::Commit)
            m_query.commit();
        else if (c.end == End::Rollback)
            m_query.rollback();
    } catch (const db::DbError &e) {
        endError = e.message();
    }
    EXPECT_EQ(endError, c.endError);
    EXPECT_EQ(keptAfterClose(), c.kept);
    // The script itself went as it was written, between the set-up and the count.
    EXPECT_EQ(batchesReceived(), (QStringList{QStringLiteral("SET XACT_ABORT ON"), c.script,
                                              QStringLiteral("SELECT @@TRANCOUNT")}));
}

const QString insertTwo = QStringLiteral("INSERT INTO Marks VALUES ('one');\r\n"
                                         "INSERT INTO Marks VALUES ('two');\r\n");

INSTANTIATE_TEST_SUITE_P(
    Batches, AllOrNothing,
    ::testing::Values(
        TransactionCase{
            "SuccessCommitted", insertTwo, {}, 1, End::Commit, {}, {"before", "one", "two"}},
        TransactionCase{"SuccessRolledBack", insertTwo, {}, 1, End::Rollback, {}, {"before"}},
        TransactionCase{"SuccessNeverCommittedIsRolledBackAsTheConnectionCloses",
                        insertTwo,
                        {},
                        1,
                        End::Close,
                        {},
                        {"before"}},
        TransactionCase{"RunTimeErrorRolledBackByTheServer",
                        insertTwo + QStringLiteral("INSERT INTO Marks VALUES (NULL);\r\n"
                                                   "INSERT INTO Marks VALUES ('four');\r\n"),
                        QStringLiteral("Cannot insert the value NULL into column 'Label', table "
                                       "'Company1.dbo.Marks'; column does not allow nulls. "
                                       "INSERT fails."),
                        0,
                        End::Close,
                        {},
                        {"before"}},
        TransactionCase{"CompileErrorLeavesTheTransactionForTheRollback",
                        insertTwo + QStringLiteral("INSERT INTO Marks VALUES ('three'"),
                        QStringLiteral("Incorrect syntax near 'three'."),
                        1,
                        End::Rollback,
                        {},
                        {"before"}},
        TransactionCase{"ScriptsOwnCommitEndsTheTransaction",
                        QStringLiteral("INSERT INTO Marks VALUES ('one');\r\n"
                                       "COMMIT;\r\n"
                                       "INSERT INTO Marks VALUES ('two');\r\n"),
                        {},
                        0,
                        End::Commit,
                        QStringLiteral("The COMMIT TRANSACTION request has no corresponding "
                                       "BEGIN TRANSACTION."),
                        {"before", "one", "two"}},
        TransactionCase{"ScriptsBalancedTransactionNests",
                        QStringLiteral("BEGIN TRAN;\r\n") + insertTwo +
                            QStringLiteral("COMMIT TRAN;\r\n"),
                        {},
                        1,
                        End::Rollback,
                        {},
                        {"before"}},
        TransactionCase{"TransactionTheScriptLeftOpenIsCounted",
                        QStringLiteral("BEGIN TRAN;\r\n") + insertTwo,
                        {},
                        2,
                        End::Close,
                        {},
                        {"before"}},
        TransactionCase{"StatementRefusedInsideATransaction",
                        insertTwo + QStringLiteral("CREATE DATABASE Company9;\r\n"),
                        QStringLiteral("CREATE DATABASE statement not allowed within "
                                       "multi-statement transaction."),
                        0,
                        End::Close,
                        {},
                        {"before"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TransactionTest, AStopRollsBackWhatTheBatchDidAndLeavesNoCount)
{
    m_query.setCommandText(insertTwo + QStringLiteral("WAITFOR DELAY '00:01:00';\r\n"
                                                      "INSERT INTO Marks VALUES ('three');\r\n"));
    QString error;
    std::thread runner([&] {
        try {
            m_query.execute();
        } catch (const db::DbError &e) {
            error = e.sqlState();
        }
    });
    const bool waiting = m_server.waitForLog(QStringLiteral("waits 60000 ms"));
    EXPECT_TRUE(waiting) << m_server.log().toStdString();
    if (waiting)
        m_query.cancel();
    else
        m_server.kill();
    runner.join();
    EXPECT_EQ(error, QStringLiteral("HY008"));
    EXPECT_EQ(m_query.stopOutcome(), db::DbQuery::StopOutcome::Acknowledged);
    EXPECT_EQ(m_query.tranCountAfterBatch(), std::nullopt);
    EXPECT_EQ(keptAfterClose(), QStringList{QStringLiteral("before")});
}

TEST(TransactionRequest, WithoutAnAnswerEndsAsALostConnectionAndSendsNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    toolkit::setProgramFolderForTesting(folder.path());
    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), password, QStringLiteral("Company1"));
    server.createDatabase(QStringLiteral("Company1"));
    server.enableJournal();
    // Answers SET XACT_ABORT ON, then never the request that begins the transaction.
    server.setHostile(StandinProcess::Hostile::SilentAfterBatch, 1);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    db::DbQuery query;
    query.setConnectionTimeout(1);
    query.setCommandTimeout(1);
    query.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;"
                                             "User ID=sa;Password=%2;Initial Catalog=Company1")
                                  .arg(server.port())
                                  .arg(password));
    query.setInTransaction(true);
    query.setCommandText(QStringLiteral("INSERT INTO T VALUES (1);\r\n"));
    try {
        query.execute();
        ADD_FAILURE() << "executed";
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The connection to the server was lost."));
        EXPECT_EQ(e.sqlState(), QStringLiteral("08S01"));
    }
    EXPECT_FALSE(query.isConnected());
    EXPECT_EQ(query.tranCountAfterBatch(), std::nullopt);
    EXPECT_EQ(server.journal().size(), 1); // SET XACT_ABORT ON only
    toolkit::setProgramFolderForTesting(QString());
}

} // namespace
