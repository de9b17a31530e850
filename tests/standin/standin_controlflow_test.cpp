// IF ... ELSE, BEGIN ... END and RETURN in a batch, with the existence checks patch scripts
// guard their statements with (OBJECT_ID, COL_LENGTH, EXISTS over sys.objects, sys.columns
// and INFORMATION_SCHEMA): which statements run, what they print, and the errors, through
// unixODBC and FreeTDS, each batch on a database of its own.
#include "databasepercase.h"
#include "odbcclient.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"

#include <gtest/gtest.h>

namespace {

const QString kSetup = QStringLiteral("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, "
                                      "Name NVARCHAR(20) NOT NULL);\n"
                                      "INSERT INTO Customers VALUES (1, 'Ali');\n");

struct FlowCase {
    const char *name;
    QString batch;
    QStringList printed; // PRINT's messages, in order
    QStringList errors;  // "number line text"
    QString columns;     // the columns of Customers after the batch
};

void PrintTo(const FlowCase &c, std::ostream *out)
{
    *out << c.name;
}

const QList<FlowCase> &cases()
{
    static const QList<FlowCase> all = {
        {"GuardedAddRunsOnce",
         "IF NOT EXISTS (SELECT * FROM sys.columns\n"
         "  WHERE object_id = OBJECT_ID(N'[dbo].[Customers]') AND name = 'Phone')\n"
         "BEGIN\n"
         "  ALTER TABLE [dbo].[Customers] ADD Phone nvarchar(20) NULL\n"
         "  PRINT 'added'\n"
         "END\n"
         "ELSE\n"
         "  PRINT 'there'\n"
         "IF COL_LENGTH('dbo.Customers', 'Phone') IS NULL PRINT 'still missing'\n"
         "ELSE PRINT COL_LENGTH('dbo.Customers', 'Phone')\n",
         {"added", "40"},
         {},
         "Id,Name,Phone"},
        {"ObjectIdByTypeAndInformationSchema",
         "IF OBJECT_ID('dbo.Customers', 'U') IS NOT NULL PRINT 'table'\n"
         "IF OBJECT_ID('dbo.Customers', 'V') IS NULL PRINT 'no view'\n"
         "IF OBJECT_ID('sales.Customers') IS NULL PRINT 'no other schema'\n"
         "IF EXISTS (SELECT 1 FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'Customers')\n"
         "  AND EXISTS (SELECT 1 FROM sys.tables WHERE name = 'Customers') PRINT 'listed'\n"
         "IF EXISTS (SELECT 1 FROM INFORMATION_SCHEMA.COLUMNS WHERE COLUMN_NAME = 'Nope')\n"
         "  DROP TABLE Nope\n"
         "if exists (select * from dbo.sysobjects where id = object_id('dbo.Customers')\n"
         "  and sysstat & 0xf = 3) print 'old catalog'\n",
         {"table", "no view", "no other schema", "listed", "old catalog"},
         {},
         "Id,Name"},
        {"NestedIfTakesTheNearestElse",
         "IF 1 = 0\n"
         "  IF 1 = 1 PRINT 'a' ELSE PRINT 'b'\n"
         "ELSE BEGIN PRINT 'c' IF 2 > 1 BEGIN PRINT 'd' END END\n"
         "PRINT 'e'\n",
         {"c", "d", "e"},
         {},
         "Id,Name"},
        {"ReturnEndsTheBatchWithoutAnError",
         "PRINT 'before'\n"
         "IF EXISTS (SELECT 1 FROM Customers) RETURN\n"
         "PRINT 'after'\n",
         {"before"},
         {},
         "Id,Name"},
        {"EveryBranchIsCompiledBeforeAnythingRuns",
         "PRINT 'first'\n"
         "IF 1 = 0\n"
         "BEGIN\n"
         "  UPDATE Customers SET Phone = '1'\n"
         "END\n",
         {},
         {"207 4 Invalid column name 'Phone'."},
         "Id,Name"},
        {"ErrorInAConditionAtRunTime",
         "PRINT 'first'\n"
         "IF EXISTS (SELECT 1 FROM Suppliers) PRINT 'never'\n"
         "PRINT 'never either'\n",
         {"first"},
         {"208 2 Invalid object name 'Suppliers'."},
         "Id,Name"},
        {"UndeclaredVariableInACondition",
         "IF @Done = 1 PRINT 'x'\n",
         {},
         {"137 1 Must declare the scalar variable \"@Done\"."},
         "Id,Name"},
        {"BlockNeverClosed",
         "BEGIN\n"
         "  PRINT 'inside'\n",
         {},
         {"102 3 Incorrect syntax near 'inside'."},
         "Id,Name"},
        {"EndWithoutBegin",
         "PRINT 'x'\n"
         "END\n",
         {},
         {"156 2 Incorrect syntax near the keyword 'END'."},
         "Id,Name"},
    };
    return all;
}

class StandinControlFlow : public DatabasePerCase<FlowCase> {
protected:
    static void SetUpTestSuite() { startServer(cases(), QStringLiteral("Flow"), kSetup); }
};

TEST_P(StandinControlFlow, RunsTheBranchesSqlServerWould)
{
    const FlowCase &c = GetParam();
    const QString database = databaseOf(cases(), c);
    OdbcClient client;
    ASSERT_TRUE(connect(client, database));
    EXPECT_EQ(client.execute(c.batch), c.errors.isEmpty()) << client.messageText().toStdString();
    QStringList printed, errors;
    const QString prefix = QStringLiteral("[FreeTDS][SQL Server]");
    for (const OdbcClient::Message &m : client.messages()) {
        const QString text = QString(m.text).remove(prefix);
        if (m.state == QLatin1String("01000"))
            printed << text;
        else
            errors << QStringLiteral("%1 %2 %3").arg(m.native).arg(m.line).arg(text);
    }
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(server->queryDatabase(database, QStringLiteral("SELECT group_concat(name) FROM "
                                                             "pragma_table_info('Customers')")),
              QStringList{c.columns});
}

INSTANTIATE_TEST_SUITE_P(Batches, StandinControlFlow, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
