// Transactions as SQL Server keeps them, through unixODBC and FreeTDS: the transaction an
// ODBC application begins by turning autocommit off (FreeTDS sends transaction-manager
// requests), BEGIN TRAN / COMMIT / ROLLBACK nesting with @@TRANCOUNT, XACT_ABORT's rollback,
// and CREATE DATABASE refused inside a transaction (226). Each case runs on a database of
// its own; the rows left are read from the SQLite file, as committed.
#include "databasepercase.h"
#include "odbcclient.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString kSetup =
    QStringLiteral("CREATE TABLE Ledger (Id INTEGER PRIMARY KEY, Amount INTEGER NOT NULL);\n"
                   "INSERT INTO Ledger VALUES (1, 10);\n");
const QString kCommitted = QStringLiteral("SELECT ifnull(group_concat(Id), '') FROM "
                                          "(SELECT Id FROM Ledger ORDER BY Id);");

enum class End { None, Commit, Rollback };

struct TransactionCase {
    const char *name;
    bool xactAbort;         // SET XACT_ABORT ON in a batch of its own first
    bool driverTransaction; // autocommit off before the batch
    QString batch;          // %1: the case's database
    QStringList errors;     // "number line text" of each error of the batch
    QStringList values;     // the first value of each result set of the batch
    int tranCountAfter;     // SELECT @@TRANCOUNT after the batch
    End end;                // what the client does then
    QString endError;       // "number text" when the server refuses that
    QString committed;      // the ids committed in the end
};

void PrintTo(const TransactionCase &c, std::ostream *out)
{
    *out << c.name;
}

const QList<TransactionCase> &cases()
{
    static const QList<TransactionCase> all = {
        {"DriversTransactionCommitted",
         false,
         true,
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "SELECT @@TRANCOUNT\n"
         "INSERT INTO Ledger VALUES (3, 30)\n",
         {},
         {"1"},
         1,
         End::Commit,
         {},
         "1,2,3"},
        {"DriversTransactionRolledBack",
         false,
         true,
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "INSERT INTO Ledger VALUES (3, 30)\n",
         {},
         {},
         1,
         End::Rollback,
         {},
         "1"},
        {"ScriptsBalancedTransactionNestsInTheDriversOne",
         false,
         true,
         "BEGIN TRAN\n"
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "SELECT @@TRANCOUNT\n"
         "COMMIT TRAN\n"
         "SELECT @@TRANCOUNT\n"
         "INSERT INTO Ledger VALUES (3, 30)\n",
         {},
         {"2", "1"},
         1,
         End::Rollback,
         {},
         "1"},
        {"ScriptsOwnCommitEndsTheDriversTransaction",
         false,
         true,
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "COMMIT\n"
         "INSERT INTO Ledger VALUES (3, 30)\n",
         {},
         {},
         0,
         End::Rollback,
         "3903 The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.",
         "1,2,3"},
        {"RollbackEndsEveryLevel",
         false,
         false,
         "BEGIN TRAN\n"
         "BEGIN TRANSACTION inner\n"
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "SELECT @@TRANCOUNT;\n" // (without the semicolon SQLite reads ROLLBACK as a name)
         "ROLLBACK\n"
         "SELECT @@TRANCOUNT\n"
         "INSERT INTO Ledger VALUES (3, 30)\n",
         {},
         {"2", "0"},
         0,
         End::None,
         {},
         "1,3"},
        {"InnerCommitOnlyCountsDown",
         false,
         false,
         "BEGIN TRAN\n"
         "BEGIN TRAN\n"
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "COMMIT\n"
         "SELECT @@TRANCOUNT\n"
         "COMMIT\n",
         {},
         {"1"},
         0,
         End::None,
         {},
         "1,2"},
        {"CommitWithoutATransactionIs3902",
         false,
         false,
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "COMMIT TRANSACTION\n",
         {"3902 2 The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."},
         {},
         0,
         End::None,
         {},
         "1,2"},
        {"XactAbortRollsBackTheDriversTransaction",
         true,
         true,
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "INSERT INTO Ledger VALUES (3, NULL)\n"
         "INSERT INTO Ledger VALUES (4, 40)\n",
         {"515 2 Cannot insert the value NULL into column 'Amount', table '%1.dbo.Ledger'; "
          "column does not allow nulls. INSERT fails."},
         {},
         0,
         End::Commit,
         "3902 The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.",
         "1"},
        {"WithoutXactAbortTheDriversTransactionOutlivesAStatementError",
         false,
         true,
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "INSERT INTO Ledger VALUES (3, NULL)\n"
         "INSERT INTO Ledger VALUES (4, 40)\n",
         {"515 2 Cannot insert the value NULL into column 'Amount', table '%1.dbo.Ledger'; "
          "column does not allow nulls. INSERT fails."},
         {},
         1,
         End::Commit,
         {},
         "1,2,4"},
        {"CreateDatabaseInsideATransactionIs226",
         false,
         true,
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "CREATE DATABASE Extra\n"
         "INSERT INTO Ledger VALUES (3, 30)\n",
         {"226 2 CREATE DATABASE statement not allowed within multi-statement transaction."},
         {},
         1,
         End::Rollback,
         {},
         "1"},
        {"CreateDatabaseUnderXactAbortRollsBack",
         true,
         true,
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "CREATE DATABASE [Extra]\n",
         {"226 2 CREATE DATABASE statement not allowed within multi-statement transaction."},
         {},
         0,
         End::None,
         {},
         "1"},
        {"UseOfTheSameDatabaseKeepsTheTransaction",
         false,
         true,
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "USE %1\n"
         "INSERT INTO Ledger VALUES (3, 30)\n",
         {},
         {},
         1,
         End::Rollback,
         {},
         "1"},
        {"UseOfAnotherDatabaseInsideATransactionIsRefused",
         false,
         true,
         "INSERT INTO Ledger VALUES (2, 20)\n"
         "USE master\n"
         "INSERT INTO Ledger VALUES (3, 30)\n",
         {"50000 2 The SQL stand-in cannot change the database inside a transaction (USE "
          "master)."},
         {},
         1,
         End::Commit,
         {},
         "1,2"},
    };
    return all;
}

class StandinTransactions : public DatabasePerCase<TransactionCase> {
protected:
    static void SetUpTestSuite() { startServer(cases(), QStringLiteral("Ledger"), kSetup); }
};

QStringList errorsOf(const OdbcClient &client)
{
    QStringList errors;
    for (const OdbcClient::Message &m : client.messages()) {
        if (m.state == QLatin1String("01000")) // PRINT, the change of database
            continue;
        QString text = m.text;
        text.remove(QStringLiteral("[FreeTDS][SQL Server]"));
        errors << (m.line > 0 ? QStringLiteral("%1 %2 %3").arg(m.native).arg(m.line).arg(text)
                              : QStringLiteral("%1 %2").arg(m.native).arg(text));
    }
    return errors;
}

TEST_P(StandinTransactions, CountsNestsAndEndsAsSqlServerDoes)
{
    const TransactionCase &c = GetParam();
    const QString database = databaseOf(cases(), c);
    OdbcClient client;
    ASSERT_TRUE(connect(client, database)) << client.messageText().toStdString();
    if (c.xactAbort) {
        ASSERT_TRUE(client.execute(QStringLiteral("SET XACT_ABORT ON")));
    }
    if (c.driverTransaction) {
        ASSERT_TRUE(client.setAutocommit(false)) << client.messageText().toStdString();
    }

    const bool ok = client.execute(QString(c.batch).replace(QLatin1String("%1"), database));
    EXPECT_EQ(ok, c.errors.isEmpty()) << client.messageText().toStdString();
    QStringList expectedErrors;
    for (const QString &e : c.errors)
        expectedErrors << QString(e).replace(QLatin1String("%1"), database);
    EXPECT_EQ(errorsOf(client), expectedErrors);
    QStringList values;
    for (const OdbcClient::ResultSet &set : client.results())
        values << set.rows.value(0).value(0);
    EXPECT_EQ(values, c.values);

    ASSERT_TRUE(client.execute(QStringLiteral("SELECT @@TRANCOUNT")));
    EXPECT_EQ(client.results().value(0).rows.value(0).value(0), QString::number(c.tranCountAfter));

    if (c.end != End::None) {
        const bool ended = client.endTransaction(c.end == End::Commit);
        EXPECT_EQ(ended, c.endError.isEmpty()) << client.messageText().toStdString();
        if (!c.endError.isEmpty()) {
            EXPECT_TRUE(errorsOf(client).contains(c.endError))
                << client.messageText().toStdString();
        }
        // With autocommit still off, the driver has begun the next transaction at once.
        if (ended) {
            ASSERT_TRUE(client.execute(QStringLiteral("SELECT @@TRANCOUNT")));
            EXPECT_EQ(client.results().value(0).rows.value(0).value(0), QStringLiteral("1"));
        }
    }
    EXPECT_EQ(server->queryDatabase(database, kCommitted), QStringList{c.committed});
    EXPECT_FALSE(QFileInfo::exists(server->dataDir() + QStringLiteral("/Extra.sqlite")));
}

INSTANTIATE_TEST_SUITE_P(Transactions, StandinTransactions, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StandinTransactionsConnection, DriversTransactionLeftOpenIsRolledBackWhenTheClientLeaves)
{
    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("Company1"));
    server.createDatabase(QStringLiteral("Company1"), kSetup);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    {
        OdbcClient client;
        ASSERT_TRUE(client.connect(OdbcClient::connectionString(server.port(), QStringLiteral("sa"),
                                                                QStringLiteral("pw"))));
        ASSERT_TRUE(client.setAutocommit(false)) << client.messageText().toStdString();
        ASSERT_TRUE(client.execute(QStringLiteral("INSERT INTO Ledger VALUES (2, 20)")))
            << client.messageText().toStdString();
    }
    ASSERT_TRUE(server.waitForLog(QStringLiteral("connection 1 closed")));
    EXPECT_EQ(server.queryDatabase(QStringLiteral("Company1"), kCommitted),
              QStringList{QStringLiteral("1")});
}

TEST(StandinTransactionsConnection, CreateDatabaseOutsideATransactionMakesADatabaseOnce)
{
    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), QStringLiteral("pw"));
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    OdbcClient client;
    ASSERT_TRUE(client.connect(
        OdbcClient::connectionString(server.port(), QStringLiteral("sa"), QStringLiteral("pw"))));
    ASSERT_TRUE(client.execute(QStringLiteral("CREATE DATABASE Company9\n"
                                              "USE Company9\n"
                                              "CREATE TABLE T (A INTEGER)\n"
                                              "INSERT INTO T VALUES (7)\n")))
        << client.messageText().toStdString();
    EXPECT_EQ(server.queryDatabase(QStringLiteral("Company9"), QStringLiteral("SELECT A FROM T")),
              QStringList{QStringLiteral("7")});
    EXPECT_FALSE(client.execute(QStringLiteral("CREATE DATABASE company9")));
    EXPECT_EQ(errorsOf(client),
              QStringList{QStringLiteral("1801 1 Database 'company9' already exists. Choose a "
                                         "different database name.")});
}

} // namespace
