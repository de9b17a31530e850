// What a logged-in client can reach of SQLite through the stand-in: only what SQL Server
// has. SQLite's own statements (VACUUM INTO, ATTACH), pragmas and functions are refused as
// SQL Server refuses syntax and functions it does not know, before anything of the batch
// runs; a value or a result set past its limit ends its statement with an error; an empty
// batch runs nothing and is no error. Each batch goes through unixODBC and FreeTDS.
#include "odbcclient.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct Refusal {
    const char *name;
    QString statement; // line 2 of the batch; %1: the data folder
    int number;
    QString text;
    int line;
    int marksLeft; // rows of the batch's line-1 INSERT that stayed: 0 when nothing ran
};

void PrintTo(const Refusal &c, std::ostream *out)
{
    *out << c.name;
}

const QList<Refusal> &refusals()
{
    static const QList<Refusal> all = {
        {"VacuumInto", "VACUUM INTO '%1/copy.sqlite';", 102, "Incorrect syntax near 'VACUUM'.", 2,
         0},
        {"AttachAnotherFile", "ATTACH DATABASE '%1/other.sqlite' AS other;", 102,
         "Incorrect syntax near 'ATTACH'.", 2, 0},
        {"Detach", "DETACH DATABASE main;", 102, "Incorrect syntax near 'DETACH'.", 2, 0},
        {"Pragma", "PRAGMA journal_mode = DELETE;", 102, "Incorrect syntax near 'PRAGMA'.", 2, 0},
        {"PragmaAfterAStatementWithoutSemicolon", "PRAGMA writable_schema = ON", 102,
         "Incorrect syntax near 'PRAGMA'.", 2, 0},
        {"Zeroblob", "SELECT zeroblob(1000000000);", 195,
         "'zeroblob' is not a recognized built-in function name.", 2, 0},
        {"Randomblob", "SELECT length(randomblob(1000000000));", 195,
         "'randomblob' is not a recognized built-in function name.", 2, 0},
        // (refused when they run: SQLite's own ALTER TABLE needs them)
        {"PrintfWidth", "SELECT printf('%.*c', 1000000000, 'x');", 195,
         "'printf' is not a recognized built-in function name.", 2, 1},
        {"FormatWidth", "SELECT format('%1000000000d', 1);", 195,
         "'format' is not a recognized built-in function name.", 2, 1},
        {"LoadExtension", "SELECT load_extension('%1/evil.so');", 195,
         "'load_extension' is not a recognized built-in function name.", 2, 0},
        {"ValueDoubledPastTheLimit",
         "WITH RECURSIVE r(n, s) AS (SELECT 1, 'abcdefgh' UNION ALL\n"
         "  SELECT n + 1, s || s FROM r WHERE n < 30) SELECT max(length(s)) FROM r;",
         7119, "Attempting to grow LOB beyond maximum allowed size of 1048576 bytes.", 2, 1},
        {"UnclosedNestedComment", "/* one /* two */ still inside\nSELECT 1;", 113,
         "Missing end comment mark '*/'.", 2, 0},
        {"DatabaseNameOutsideTheFolder", "USE [../Marks];", 911,
         "Database '../Marks' does not exist. Make sure that the name is entered correctly.", 2, 1},
    };
    return all;
}

class StandinSandbox : public ::testing::TestWithParam<Refusal> {
protected:
    static void SetUpTestSuite()
    {
        server = new StandinProcess;
        server->addLogin(QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("Company1"));
        server->createDatabase(QStringLiteral("Company1"),
                               QStringLiteral("CREATE TABLE Marks (Id INTEGER);"));
        server->addArguments({QStringLiteral("--max-value-bytes"), QStringLiteral("1048576")});
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static StandinProcess *server;
};

StandinProcess *StandinSandbox::server = nullptr;

TEST_P(StandinSandbox, RefusesWhatSqlServerLacksAndRunsNothingBeforeIt)
{
    const Refusal &c = GetParam();
    server->queryDatabase(QStringLiteral("Company1"), QStringLiteral("SELECT 1"));
    OdbcClient client;
    ASSERT_TRUE(client.connect(
        OdbcClient::connectionString(server->port(), QStringLiteral("sa"), QStringLiteral("pw"))))
        << client.messageText().toStdString();
    ASSERT_TRUE(client.execute(QStringLiteral("DELETE FROM Marks")));
    const QString batch = QStringLiteral("INSERT INTO Marks VALUES (1);\n") +
                          QString(c.statement).replace(QLatin1String("%1"), server->dataDir());
    EXPECT_FALSE(client.execute(batch));
    QStringList received;
    for (const OdbcClient::Message &m : client.messages())
        received << QStringLiteral("%1 line %2 %3").arg(m.native).arg(m.line).arg(m.text);
    EXPECT_EQ(received, QStringList{QStringLiteral("%1 line %2 [FreeTDS][SQL Server]%3")
                                        .arg(c.number)
                                        .arg(c.line)
                                        .arg(c.text)});
    EXPECT_EQ(server->queryDatabase(QStringLiteral("Company1"),
                                    QStringLiteral("SELECT count(*) FROM Marks")),
              QStringList{QString::number(c.marksLeft)});
    // Nothing was written beside the databases.
    EXPECT_FALSE(QFileInfo::exists(server->dataDir() + QStringLiteral("/copy.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(server->dataDir() + QStringLiteral("/other.sqlite")));
}

INSTANTIATE_TEST_SUITE_P(Batches, StandinSandbox, ::testing::ValuesIn(refusals()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StandinSandbox, SqlitesOwnStatementsStillWorkForItsAlterTable)
{
    OdbcClient client;
    ASSERT_TRUE(client.connect(
        OdbcClient::connectionString(server->port(), QStringLiteral("sa"), QStringLiteral("pw"))));
    EXPECT_TRUE(client.execute(QStringLiteral("CREATE TABLE Notes (Id int);\n"
                                              "ALTER TABLE Notes ADD Body nvarchar(20);\n"
                                              "INSERT INTO Notes VALUES (1, N'x');\n"
                                              "DROP TABLE Notes;\n")))
        << client.messageText().toStdString();
}

TEST_F(StandinSandbox, EmptyBlankOrCommentOnlyBatchRunsNothingAndIsNoError)
{
    OdbcClient client;
    ASSERT_TRUE(client.connect(
        OdbcClient::connectionString(server->port(), QStringLiteral("sa"), QStringLiteral("pw"))));
    for (const QString &batch : {QStringLiteral(" "), QStringLiteral(" \r\n\t\n"),
                                 QStringLiteral("-- nothing\n/* at /* all */ */\n;\n")}) {
        EXPECT_TRUE(client.execute(batch)) << client.messageText().toStdString();
        EXPECT_TRUE(client.messages().isEmpty()) << client.messageText().toStdString();
        EXPECT_TRUE(client.results().isEmpty());
    }
}

TEST(StandinSandboxLimits, ResultSetPastItsLimitEndsItsStatementAfterTheRowsBeforeIt)
{
    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("Company1"));
    server.createDatabase(QStringLiteral("Company1"),
                          QStringLiteral("CREATE TABLE Marks (Id INTEGER);"));
    server.addArguments({QStringLiteral("--max-result-bytes"), QStringLiteral("100000")});
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    OdbcClient client;
    ASSERT_TRUE(client.connect(
        OdbcClient::connectionString(server.port(), QStringLiteral("sa"), QStringLiteral("pw"))));
    // 5,000 rows of 100 characters each: about a megabyte in UTF-16.
    EXPECT_FALSE(client.execute(
        QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r\n"
                       "  WHERE n < 5000) SELECT n, substr(hex(n * 1e90) || '%1', 1, 100) FROM r;\n"
                       "INSERT INTO Marks VALUES (1);\n")
            .arg(QString(100, QLatin1Char('x')))));
    ASSERT_EQ(client.messages().size(), 1) << client.messageText().toStdString();
    EXPECT_EQ(client.messages()[0].native, 50000);
    EXPECT_EQ(client.messages()[0].line, 1);
    EXPECT_EQ(client.messages()[0].text,
              QStringLiteral("[FreeTDS][SQL Server]The result set passes the stand-in's limit "
                             "of 100000 bytes."));
    EXPECT_EQ(server.queryDatabase(QStringLiteral("Company1"),
                                   QStringLiteral("SELECT count(*) FROM Marks")),
              QStringList{QStringLiteral("0")});
}

} // namespace
