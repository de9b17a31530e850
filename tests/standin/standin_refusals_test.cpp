// What SQL Server refuses and SQLite would run or word otherwise, refused with SQL Server's
// number, text and line: an unknown data type, a foreign key to a table that does not exist,
// a view over a missing table, dropping or indexing a table that does not exist, a view or
// trigger that does not begin its batch, sqlcmd commands and undeclared variables. Each
// batch runs through unixODBC and FreeTDS on a database of its own; the test compares the
// tables left behind and every error the client received.
#include "databasepercase.h"
#include "odbcclient.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"

#include <gtest/gtest.h>

namespace {

const QString kSetup = QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY);\n"
                                      "INSERT INTO Customers VALUES (1);\n");

// The database's tables, views and indexes, and the customers' ids.
const char *const kState =
    "SELECT ifnull((SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
    "WHERE name NOT LIKE 'sqlite_%' ORDER BY name)), '') || '|' || (SELECT group_concat(Id) "
    "FROM (SELECT Id FROM Customers ORDER BY Id));";

struct Error {
    int number;
    int line;
    QString text;
};

struct RefusalCase {
    const char *name;
    QString batch;
    QString state;
    QList<Error> errors;
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

const QList<RefusalCase> &cases()
{
    static const QList<RefusalCase> all = {
        {"UndefinedTypeEndsTheBatchAfterWhatRan",
         "INSERT INTO Customers VALUES (2);\n"
         "CREATE TABLE Orders (Id int PRIMARY KEY,\n"
         "  Amount dollars NOT NULL);\n"
         "INSERT INTO Customers VALUES (3);\n",
         "Customers|1,2",
         {{2715, 2, "Column, parameter, or variable #2: Cannot find data type dollars."}}},
        {"KnownTypesInTheirSqlServerSpellings",
         "CREATE TABLE Orders (Id int, A double precision, B national char varying(4),\n"
         "  C datetime2, D uniqueidentifier, E varbinary(20), F bit, G money, H xml);\n",
         "Customers,Orders|1",
         {}},
        {"ForeignKeyToAMissingTable",
         "CREATE TABLE Orders (Id int,\n"
         "  CustomerId int CONSTRAINT FK_Orders_Customers REFERENCES Customer(Id));\n",
         "Customers|1",
         {{1767, 1, "Foreign key 'FK_Orders_Customers' references invalid table 'Customer'."},
          {1750, 1, "Could not create constraint or index. See previous errors."}}},
        {"ForeignKeyToAnExistingOrItsOwnTable",
         "CREATE TABLE Orders (Id int PRIMARY KEY, CustomerId int REFERENCES Customers(Id),\n"
         "  ParentId int, FOREIGN KEY (ParentId) REFERENCES dbo.Orders(Id));\n",
         "Customers,Orders|1",
         {}},
        {"ViewOverAMissingTable",
         "CREATE VIEW Recent AS\n"
         "  SELECT Id FROM Customers UNION ALL SELECT Id FROM Suppliers;\n",
         "Customers|1",
         {{208, 1, "Invalid object name 'Suppliers'."}}},
        {"ViewOverAMissingColumnRunsNothing",
         "CREATE VIEW Named AS SELECT Name FROM Customers;\n",
         "Customers|1",
         {{207, 1, "Invalid column name 'Name'."}}},
        {"ViewOverAFunctionSqlServerLacks",
         "CREATE VIEW Blobs AS SELECT zeroblob(1000000000) AS b;\n",
         "Customers|1",
         {{195, 1, "'zeroblob' is not a recognized built-in function name."}}},
        {"ViewAfterAnotherStatement",
         "INSERT INTO Customers VALUES (2);\n"
         "CREATE VIEW Ids AS SELECT Id FROM Customers;\n",
         "Customers|1",
         {{111, 2, "'CREATE VIEW' must be the first statement in a query batch."}}},
        {"TriggerAfterAnotherStatement",
         "INSERT INTO Customers VALUES (2)\n"
         "CREATE TRIGGER t AFTER INSERT ON Customers BEGIN SELECT 1; END;\n",
         "Customers|1",
         {{111, 2, "'CREATE TRIGGER' must be the first statement in a query batch."}}},
        {"DropOfAMissingTableEndsOnlyItsStatement",
         "INSERT INTO Customers VALUES (2);\n"
         "DROP TABLE Suppliers;\n"
         "DROP VIEW IF EXISTS Recent;\n"
         "DROP VIEW Recent;\n"
         "INSERT INTO Customers VALUES (3);\n",
         "Customers|1,2,3",
         {{3701, 2,
           "Cannot drop the table 'Suppliers', because it does not exist or you do not have "
           "permission."},
          {3701, 4,
           "Cannot drop the view 'Recent', because it does not exist or you do not have "
           "permission."}}},
        {"IndexOnAMissingTable",
         "INSERT INTO Customers VALUES (2);\n"
         "CREATE INDEX IX_Suppliers_Name ON dbo.Suppliers (Name);\n"
         "INSERT INTO Customers VALUES (3);\n",
         "Customers|1,2",
         {{1088, 2,
           "Cannot find the object \"Suppliers\" because it does not exist or you do not have "
           "permissions."}}},
        {"SqlcmdVariableLine",
         ":setvar Company Company1\n"
         "INSERT INTO Customers VALUES (2);\n",
         "Customers|1",
         {{102, 1, "Incorrect syntax near ':'."}}},
        {"SqlcmdIncludeLineAfterAStatement",
         "INSERT INTO Customers VALUES (2)\n"
         ":r other.sql\n",
         "Customers|1",
         {{102, 2, "Incorrect syntax near ':'."}}},
        {"UndeclaredVariable",
         "INSERT INTO Customers VALUES (2);\n"
         "INSERT INTO Customers VALUES (@Next);\n",
         "Customers|1",
         {{137, 2, "Must declare the scalar variable \"@Next\"."}}},
    };
    return all;
}

class StandinRefusals : public DatabasePerCase<RefusalCase> {
protected:
    static void SetUpTestSuite() { startServer(cases(), QStringLiteral("Refusals"), kSetup); }
};

TEST_P(StandinRefusals, RefusesWithSqlServersNumberTextAndLine)
{
    const RefusalCase &c = GetParam();
    const QString database = databaseOf(cases(), c);
    OdbcClient client;
    ASSERT_TRUE(connect(client, database)) << client.messageText().toStdString();
    EXPECT_EQ(client.execute(c.batch), c.errors.isEmpty()) << client.messageText().toStdString();
    QStringList received, expected;
    for (const OdbcClient::Message &m : client.messages()) {
        if (m.state != QLatin1String("01000"))
            received << QStringLiteral("%1 line %2 %3").arg(m.native).arg(m.line).arg(m.text);
    }
    for (const Error &e : c.errors)
        expected << QStringLiteral("%1 line %2 [FreeTDS][SQL Server]%3")
                        .arg(e.number)
                        .arg(e.line)
                        .arg(e.text);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(server->queryDatabase(database, QString::fromLatin1(kState)), QStringList{c.state});
}

INSTANTIATE_TEST_SUITE_P(Batches, StandinRefusals, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
