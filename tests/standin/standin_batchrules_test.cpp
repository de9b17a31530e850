// How the stand-in runs a batch, as SQL Server does: a batch that does not compile runs
// nothing; a duplicate key, a NULL, a foreign key conflict or a text longer than its
// column ends only its statement; a failed conversion or a division by zero ends the batch; SET
// XACT_ABORT ON also rolls back; statements need no semicolons; an error inside a trigger names the
// trigger and its line. Each batch runs through unixODBC and FreeTDS on a database of its
// own, and the test compares the rows left behind and every error the client received.
#include "databasepercase.h"
#include "odbcclient.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"
#include "tsqlclient.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString kSetup =
    QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL);\n"
                   "CREATE TABLE Orders (Id INTEGER PRIMARY KEY,\n"
                   "  CustomerId INTEGER NOT NULL REFERENCES Customers(Id));\n"
                   "CREATE TABLE Audit (Id INTEGER PRIMARY KEY);\n"
                   "CREATE TRIGGER trg_Orders AFTER INSERT ON Orders\n"
                   "BEGIN\n"
                   "  SELECT RAISE(ABORT, 'An order needs a named customer')\n"
                   "    WHERE (SELECT Name FROM Customers WHERE Id = NEW.CustomerId) = '';\n"
                   "  INSERT INTO Audit VALUES (NEW.Id);\n"
                   "END;\n"
                   "INSERT INTO Customers VALUES (1, 'Ali');\n"
                   "INSERT INTO Audit VALUES (5);\n");

// The customers' and the orders' ids left in the database. An error inside the trigger
// carries the line within the trigger's text (its RAISE is on line 3, its INSERT on line 5);
// the trigger's name, which FreeTDS's ODBC driver does not hand out, is checked with tsql.
const char *const kState = "SELECT ifnull((SELECT group_concat(Id) FROM (SELECT Id FROM "
                           "Customers ORDER BY Id)), '') || '|' || ifnull((SELECT "
                           "group_concat(Id) FROM (SELECT Id FROM Orders ORDER BY Id)), '');";

struct Error {
    int number;
    int line;
    QString text; // %1: the database's name
};

struct BatchCase {
    const char *name;
    QString batch;
    QString state;
    QList<Error> errors;
};

void PrintTo(const BatchCase &c, std::ostream *out)
{
    *out << c.name;
}

const QList<BatchCase> &cases()
{
    static const QList<BatchCase> all = {
        {"TextLongerThanItsColumnEndsOnlyItsStatement",
         "CREATE TABLE Cities (Id INTEGER PRIMARY KEY, Name NVARCHAR(5) NOT NULL);\n"
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "INSERT INTO Cities VALUES (1, N'تهران');\n"
         "INSERT INTO Cities VALUES (2, 'Tabriz');\n"
         "UPDATE Cities SET Name = Name || 'x';\n"
         "INSERT INTO Cities VALUES (3, 'Qom   ');\n"
         "INSERT INTO Customers SELECT Id + 2, Name FROM Cities;\n",
         "1,2,3,5|",
         {{8152, 4, "String or binary data would be truncated."},
          {8152, 5, "String or binary data would be truncated."}}},
        {"TextLongerThanItsColumnUnderXactAbortRollsBack",
         "CREATE TABLE Codes (Code VARCHAR(3));\n"
         "SET XACT_ABORT ON;\n"
         "BEGIN TRAN;\n"
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "INSERT INTO Codes VALUES ('ABCD');\n"
         "INSERT INTO Customers VALUES (3, 'Cyrus');\n"
         "COMMIT;\n",
         "1|",
         {{8152, 5, "String or binary data would be truncated."}}},
        {"DivideByZeroEndsTheBatch",
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "SELECT 10 / 3, 7 % 2, 1 / 0.5;\n"
         "INSERT INTO Customers VALUES (3, 'Cyrus' || (1 / 0));\n"
         "INSERT INTO Customers VALUES (4, 'Dara');\n",
         "1,2|",
         {{8134, 3, "Divide by zero error encountered."}}},
        {"DivisionByZeroThatNoRowReachesIsNoError",
         "INSERT INTO Customers SELECT Id + 1, 'x' || (Id / 0) FROM Customers WHERE Id > 5;\n"
         "SELECT CASE WHEN Id = 0 THEN 1 / 0 ELSE 1 END FROM Customers;\n"
         "INSERT INTO Customers VALUES (2, 'Bahar');\n",
         "1,2|",
         {}},
        {"RemainderByZeroUnderXactAbortRollsBack",
         "SET XACT_ABORT ON;\n"
         "BEGIN TRAN;\n"
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "UPDATE Customers SET Name = Name || (5 % (Id - 2.0)) WHERE Id = 2;\n"
         "COMMIT;\n",
         "1|",
         {{8134, 4, "Divide by zero error encountered."}}},
        {"SyntaxErrorInTheLastStatementRunsNothing",
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "INSERT INTO Customers VALUES (3, 'Cyrus');\n"
         "SELEC * FROM Customers;\n",
         "1|",
         {{102, 3, "Incorrect syntax near 'SELEC'."}}},
        {"MissingColumnOfAnExistingTableRunsNothing",
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "UPDATE Customers SET Phone = '555'\n"
         "  WHERE Id = 1;\n",
         "1|",
         {{207, 2, "Invalid column name 'Phone'."}}},
        {"CastOverTwoLinesKeepsTheLinesAfterIt",
         "SELECT CAST\n"
         "('7' AS char(3));\n"
         "SELECT nosuch FROM Customers;\n",
         "1|",
         {{207, 3, "Invalid column name 'nosuch'."}}},
        {"TableMadeEarlierInTheBatchIsNoCompileError",
         "CREATE TABLE Notes (Id INTEGER);\n"
         "INSERT INTO Notes VALUES (1);\n"
         "INSERT INTO Customers SELECT Id + 1, 'From notes' FROM Notes;\n",
         "1,2|",
         {}},
        {"DuplicateKeyInTheMiddleEndsOnlyItsStatement",
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "INSERT INTO Customers VALUES (1, 'Again');\n"
         "INSERT INTO Customers VALUES (3, 'Cyrus');\n",
         "1,2,3|",
         {{2627, 2,
           "Violation of PRIMARY KEY constraint. Cannot insert duplicate key in object "
           "'dbo.Customers'."}}},
        {"ConversionFailureInTheMiddleEndsTheBatch",
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "INSERT INTO Customers VALUES (CAST('x7' AS int), 'Bad');\n"
         "INSERT INTO Customers VALUES (3, 'Cyrus');\n",
         "1,2|",
         {{245, 2, "Conversion failed when converting the nvarchar value 'x7' to data type int."}}},
        {"MissingTableAtRunTimeEndsTheBatch",
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "DELETE FROM Suppliers;\n"
         "INSERT INTO Customers VALUES (3, 'Cyrus');\n",
         "1,2|",
         {{208, 2, "Invalid object name 'Suppliers'."}}},
        {"DuplicateKeyUnderXactAbortRollsBackTheTransaction",
         "SET XACT_ABORT ON;\n"
         "BEGIN TRAN;\n"
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "INSERT INTO Customers VALUES (1, 'Again');\n"
         "INSERT INTO Customers VALUES (3, 'Cyrus');\n"
         "COMMIT;\n",
         "1|",
         {{2627, 4,
           "Violation of PRIMARY KEY constraint. Cannot insert duplicate key in object "
           "'dbo.Customers'."}}},
        {"TwoStatementEndingErrorsAreBothReportedWithTheirLines",
         "INSERT INTO Customers VALUES (2, 'Bahar');\n"
         "INSERT INTO Customers VALUES (3, NULL);\n"
         "INSERT INTO Customers VALUES (4, 'Cyrus');\n"
         "\n"
         "INSERT INTO Orders VALUES (1, 99);\n"
         "INSERT INTO Customers VALUES (5, 'Dara');\n",
         "1,2,4,5|",
         {{515, 2,
           "Cannot insert the value NULL into column 'Name', table '%1.dbo.Customers'; column "
           "does not allow nulls. INSERT fails."},
          {547, 5,
           "The INSERT statement conflicted with a FOREIGN KEY constraint. The conflict "
           "occurred in database \"%1\", table \"dbo.Customers\", column 'Id'."}}},
        {"StatementsWithoutSemicolons",
         "INSERT INTO Customers VALUES (2, 'Bahar')\n"
         "INSERT INTO Customers (Id, Name)\n"
         "  SELECT 3, 'Cyrus'\n"
         "UPDATE Customers SET Name = 'Ali R'\n"
         "  WHERE Id = 1\n"
         "PRINT 'done'\n"
         "INSERT INTO Customers VALUES (2, 'Twice')\n"
         "INSERT INTO Orders VALUES (1, 3)\n",
         "1,2,3|1",
         {{2627, 7,
           "Violation of PRIMARY KEY constraint. Cannot insert duplicate key in object "
           "'dbo.Customers'."}}},
        {"SetFollowedByTsqlTheStandinCannotRunIsAnError",
         "SET NOCOUNT ON\n"
         "WHILE EXISTS (SELECT 1 FROM Orders) DELETE FROM Orders\n"
         "INSERT INTO Customers VALUES (2, 'Bahar')\n",
         "1|",
         {{102, 2, "Incorrect syntax near 'WHILE'."}}},
        {"ErrorRaisedInsideATriggerNamesItAndItsLine",
         "INSERT INTO Customers VALUES (2, '');\n"
         "INSERT INTO Orders VALUES (1, 2);\n"
         "INSERT INTO Customers VALUES (3, 'Cyrus');\n",
         "1,2,3|",
         {{50000, 3, "An order needs a named customer"}}},
        {"ConstraintHitByATriggersStatementNamesItAndItsLine",
         "INSERT INTO Orders VALUES (5, 1);\n"
         "INSERT INTO Orders VALUES (6, 1);\n",
         "1|6",
         {{2627, 5,
           "Violation of PRIMARY KEY constraint. Cannot insert duplicate key in object "
           "'dbo.Audit'."}}},
    };
    return all;
}

class StandinBatchRules : public DatabasePerCase<BatchCase> {
protected:
    static void SetUpTestSuite() { startServer(cases(), QStringLiteral("Rules"), kSetup); }
};

TEST_P(StandinBatchRules, LeavesTheRowsAndSendsTheErrorsSqlServerWould)
{
    const BatchCase &c = GetParam();
    const QString database = databaseOf(cases(), c);
    OdbcClient client;
    ASSERT_TRUE(connect(client, database)) << client.messageText().toStdString();
    const bool ok = client.execute(c.batch);
    EXPECT_EQ(ok, c.errors.isEmpty()) << client.messageText().toStdString();

    QStringList received, expected;
    for (const OdbcClient::Message &m : client.messages()) {
        if (m.state == QLatin1String("01000")) // PRINT and other information
            continue;
        received << QStringLiteral("%1 line %2 %3").arg(m.native).arg(m.line).arg(m.text);
    }
    for (const Error &e : c.errors)
        expected << QStringLiteral("%1 line %2 [FreeTDS][SQL Server]%3")
                        .arg(e.number)
                        .arg(e.line)
                        .arg(QString(e.text).replace(QLatin1String("%1"), database));
    EXPECT_EQ(received, expected);
    EXPECT_EQ(server->queryDatabase(database, QString::fromLatin1(kState)), QStringList{c.state});
}

INSTANTIATE_TEST_SUITE_P(Batches, StandinBatchRules, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A stand-in, not yet started, whose login "sa" opens Company1, set up as every case's
// database.
void addCompany1(StandinProcess &server)
{
    server.addLogin(QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("Company1"));
    server.createDatabase(QStringLiteral("Company1"), kSetup);
}

TEST(StandinBatchRulesWire, ErrorInsideATriggerCarriesTheTriggersNameAndLine)
{
    StandinProcess server;
    addCompany1(server);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    QProcess tsql;
    startTsql(tsql, server);
    ASSERT_TRUE(tsql.waitForStarted(5000)) << tsql.errorString().toStdString();
    tsql.write("INSERT INTO Customers VALUES (2, '');\n"
               "INSERT INTO Orders VALUES (1, 2);\n"
               "INSERT INTO Orders VALUES (5, 1);\n"
               "go\n");
    tsql.closeWriteChannel();
    ASSERT_TRUE(tsql.waitForFinished(20000));
    const QString output = QString::fromUtf8(tsql.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral(
        "Msg 50000 (severity 16, state 1) from SQLSTANDIN, Procedure trg_Orders Line 3:\n"
        "\t\"An order needs a named customer\"")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral(
        "Msg 2627 (severity 16, state 1) from SQLSTANDIN, Procedure trg_Orders Line 5:")))
        << output.toStdString();
}

TEST(StandinBatchRulesConnection, TransactionLeftOpenIsRolledBackWhenTheClientLeaves)
{
    StandinProcess server;
    addCompany1(server);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    {
        OdbcClient client;
        ASSERT_TRUE(client.connect(OdbcClient::connectionString(server.port(), QStringLiteral("sa"),
                                                                QStringLiteral("pw"))));
        ASSERT_TRUE(client.execute(QStringLiteral("BEGIN TRAN\n"
                                                  "INSERT INTO Customers VALUES (2, 'Bahar')\n")))
            << client.messageText().toStdString();
    }
    ASSERT_TRUE(server.waitForLog(QStringLiteral("connection 1 closed")));
    EXPECT_EQ(server.queryDatabase(QStringLiteral("Company1"), QString::fromLatin1(kState)),
              QStringList{QStringLiteral("1|")});
}

TEST(StandinBatchRulesConnection, XactAbortSetInAnEarlierBatchHolds)
{
    StandinProcess server;
    addCompany1(server);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    OdbcClient client;
    ASSERT_TRUE(client.connect(
        OdbcClient::connectionString(server.port(), QStringLiteral("sa"), QStringLiteral("pw"))));
    ASSERT_TRUE(client.execute(QStringLiteral("SET XACT_ABORT ON")));
    EXPECT_FALSE(client.execute(QStringLiteral("BEGIN TRAN\n"
                                               "INSERT INTO Customers VALUES (2, 'Bahar')\n"
                                               "INSERT INTO Customers VALUES (2, 'Twice')\n"
                                               "INSERT INTO Customers VALUES (3, 'Cyrus')\n"
                                               "COMMIT\n")));
    ASSERT_TRUE(client.execute(QStringLiteral("SET XACT_ABORT OFF\n"
                                              "SELECT @@TRANCOUNT")));
    EXPECT_EQ(client.results().value(0).rows, (QList<QStringList>{{"0"}}));
    EXPECT_FALSE(client.execute(QStringLiteral("BEGIN TRAN\n"
                                               "INSERT INTO Customers VALUES (4, 'Dara')\n"
                                               "INSERT INTO Customers VALUES (4, 'Twice')\n"
                                               "COMMIT\n")));
    EXPECT_EQ(server.queryDatabase(QStringLiteral("Company1"), QString::fromLatin1(kState)),
              QStringList{QStringLiteral("1,4|")});
}

} // namespace
