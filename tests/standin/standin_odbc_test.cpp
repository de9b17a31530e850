// The stand-in as a client of the program sees it: the real `sqlstandin` process, reached
// through unixODBC and FreeTDS on a loopback socket.
#include "odbcclient.h"
#include "tests/support/standinprocess.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <thread>

namespace {

// Copied from the program's own success message: Persian text with Arabic-block letters.
const QString kPersian = QString::fromUtf8(u8"عمليات با موفقيت انجام شد");

class StandinOdbcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.addLogin(QStringLiteral("sa"), QStringLiteral("Secret#1"));
        server.addLogin(QStringLiteral("clerk"), QStringLiteral("pw"), QStringLiteral("Company1"));
        server.addLogin(QStringLiteral("lost"), QStringLiteral("pw"), QStringLiteral("Gone"));
        server.createDatabase(QStringLiteral("Company1"));
        server.enableJournal();
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    QString connectionString(const QString &user = QStringLiteral("sa"),
                             const QString &password = QStringLiteral("Secret#1"),
                             const QString &database = {}) const
    {
        return OdbcClient::connectionString(server.port(), user, password, database);
    }

    void connect(OdbcClient &client, const QString &database = {})
    {
        ASSERT_TRUE(client.connect(
            connectionString(QStringLiteral("sa"), QStringLiteral("Secret#1"), database)))
            << client.messageText().toStdString();
    }

    StandinProcess server;
};

TEST_F(StandinOdbcTest, RoundTripsIntegersRealsPersianTextAndNulls)
{
    OdbcClient client;
    connect(client, QStringLiteral("Company1"));
    const QString longText(20000, QChar(0x0698));
    ASSERT_TRUE(client.execute(
        QStringLiteral("CREATE TABLE Alias_Zarvo (AliasID INTEGER, Rate REAL, DatabaseDesc TEXT);\n"
                       "INSERT INTO Alias_Zarvo VALUES (1, 2.5, '%1');\n"
                       "INSERT INTO Alias_Zarvo VALUES (-2147483648, -0.125, 'plain');\n"
                       "INSERT INTO Alias_Zarvo VALUES (NULL, NULL, NULL);\n")
            .arg(kPersian)))
        << client.messageText().toStdString();
    EXPECT_EQ(client.rowCounts(), (QList<long long>{1, 1, 1}));

    ASSERT_TRUE(client.execute(
        QStringLiteral("SELECT AliasID, Rate, DatabaseDesc FROM Alias_Zarvo ORDER BY rowid;")))
        << client.messageText().toStdString();
    ASSERT_EQ(client.results().size(), 1);
    const OdbcClient::ResultSet &set = client.results().first();
    EXPECT_EQ(set.columns, (QStringList{"AliasID", "Rate", "DatabaseDesc"}));
    EXPECT_EQ(set.types, (QList<short>{SQL_INTEGER, SQL_DOUBLE, SQL_WVARCHAR}));
    ASSERT_EQ(set.rows.size(), 3);
    EXPECT_EQ(set.rows[0], (QStringList{"1", "2.5", kPersian}));
    EXPECT_EQ(set.rows[1], (QStringList{"-2147483648", "-0.125", "plain"}));
    EXPECT_TRUE(set.rows[2][0].isNull());
    EXPECT_TRUE(set.rows[2][1].isNull());
    EXPECT_TRUE(set.rows[2][2].isNull());

    // Long text and 64-bit integers come back whole.
    ASSERT_TRUE(client.execute(QStringLiteral("SELECT '%1', 9007199254740993;").arg(longText)))
        << client.messageText().toStdString();
    ASSERT_EQ(client.results().size(), 1);
    ASSERT_EQ(client.results()[0].rows.size(), 1);
    EXPECT_EQ(client.results()[0].rows[0][0], longText);
    EXPECT_EQ(client.results()[0].rows[0][1], QStringLiteral("9007199254740993"));
    EXPECT_EQ(
        server.queryDatabase("Company1", "SELECT DatabaseDesc FROM Alias_Zarvo WHERE AliasID = 1;"),
        QStringList{kPersian});
}

TEST_F(StandinOdbcTest, PrintTextAndErrorsReachTheClientWithNumberAndText)
{
    OdbcClient client;
    connect(client);
    EXPECT_TRUE(client.execute(QStringLiteral("PRINT N'%1';").arg(kPersian)));
    ASSERT_EQ(client.messages().size(), 1) << client.messageText().toStdString();
    EXPECT_TRUE(client.messages()[0].text.endsWith(kPersian)) << client.messageText().toStdString();

    EXPECT_FALSE(client.execute(QStringLiteral("SELECT * FROM Missing;")));
    ASSERT_FALSE(client.messages().isEmpty());
    EXPECT_EQ(client.messages()[0].native, 208);
    EXPECT_EQ(client.messages()[0].text,
              QStringLiteral("[FreeTDS][SQL Server]Invalid object name 'Missing'."));

    EXPECT_FALSE(
        client.execute(QStringLiteral("RAISERROR('Stock %s is short by %d', 16, 1, 'A-7', 12);")));
    ASSERT_FALSE(client.messages().isEmpty());
    EXPECT_EQ(client.messages()[0].native, 50000);
    EXPECT_EQ(client.messages()[0].text,
              QStringLiteral("[FreeTDS][SQL Server]Stock A-7 is short by 12"));
}

TEST_F(StandinOdbcTest, DuplicateKeyInTheThirdStatementEndsOnlyThatStatement)
{
    OdbcClient client;
    connect(client, QStringLiteral("Company1"));
    const bool ok = client.execute(QStringLiteral("CREATE TABLE t (a INTEGER PRIMARY KEY);\n"
                                                  "INSERT INTO t VALUES (1);\n"
                                                  "\n"
                                                  "  INSERT INTO t VALUES (1);\n"
                                                  "INSERT INTO t VALUES (2);\n"));
    EXPECT_FALSE(ok);
    ASSERT_EQ(client.messages().size(), 1) << client.messageText().toStdString();
    EXPECT_EQ(client.messages()[0].native, 2627);
    EXPECT_EQ(client.messages()[0].line, 4);
    EXPECT_EQ(client.messages()[0].text,
              QStringLiteral("[FreeTDS][SQL Server]Violation of PRIMARY KEY constraint. Cannot "
                             "insert duplicate key in object 'dbo.t'."));
    // As on SQL Server, a duplicate key ends its statement only: the fourth ran.
    EXPECT_EQ(server.queryDatabase("Company1", "SELECT a FROM t ORDER BY a;"),
              (QStringList{"1", "2"}));
}

TEST_F(StandinOdbcTest, RaiserrorBelowSeverityElevenIsInformationAndTheBatchGoesOn)
{
    OdbcClient client;
    connect(client, QStringLiteral("Company1"));
    EXPECT_FALSE(client.execute(QStringLiteral("CREATE TABLE t (a INTEGER);\n"
                                               "RAISERROR('just saying', 10, 1);\n"
                                               "RAISERROR('this is bad', 16, 1);\n"
                                               "INSERT INTO t VALUES (7);\n")));
    EXPECT_TRUE(client.messageText().contains(QStringLiteral("just saying")));
    EXPECT_TRUE(client.messageText().contains(QStringLiteral("this is bad")));
    EXPECT_EQ(server.queryDatabase("Company1", "SELECT a FROM t;"), QStringList{"7"});
}

TEST_F(StandinOdbcTest, UseSwitchesDatabaseAndDbNameFollows)
{
    OdbcClient client;
    connect(client);
    ASSERT_TRUE(client.execute(QStringLiteral("SELECT DB_NAME();")))
        << client.messageText().toStdString();
    ASSERT_EQ(client.results().size(), 1);
    EXPECT_EQ(client.results()[0].rows, (QList<QStringList>{{"master"}}));
    ASSERT_TRUE(client.execute(QStringLiteral("USE [company1];\nSELECT DB_NAME(), @@SPID > 50;")))
        << client.messageText().toStdString();
    ASSERT_EQ(client.results().size(), 1);
    EXPECT_EQ(client.results()[0].rows, (QList<QStringList>{{"Company1", "1"}}));

    EXPECT_FALSE(client.execute(QStringLiteral("USE Nowhere;")));
    ASSERT_FALSE(client.messages().isEmpty());
    EXPECT_EQ(client.messages()[0].native, 911);
    EXPECT_TRUE(
        client.messages()[0].text.contains(QStringLiteral("Database 'Nowhere' does not exist.")));
}

TEST_F(StandinOdbcTest, TransactionsMapToSqlite)
{
    OdbcClient client;
    connect(client, QStringLiteral("Company1"));
    ASSERT_TRUE(client.execute(QStringLiteral(
        "CREATE TABLE t (a INTEGER);\n"
        "BEGIN TRAN;\nINSERT INTO t VALUES (1);\nROLLBACK TRANSACTION;\n"
        "BEGIN TRANSACTION Work1;\nINSERT INTO t VALUES (2);\nCOMMIT TRAN Work1;\n")))
        << client.messageText().toStdString();
    EXPECT_EQ(server.queryDatabase("Company1", "SELECT a FROM t;"), QStringList{"2"});
    EXPECT_FALSE(client.execute(QStringLiteral("COMMIT;")));
    ASSERT_FALSE(client.messages().isEmpty());
    EXPECT_EQ(client.messages()[0].native, 3902);
}

struct RefusedLogin {
    const char *name;
    const char *user;
    const char *password;
    const char *database;
    int native;
    const char *text;
};

class StandinLoginTest : public StandinOdbcTest,
                         public ::testing::WithParamInterface<RefusedLogin> {};

TEST_P(StandinLoginTest, IsRefusedWithSqlServersText)
{
    const RefusedLogin &c = GetParam();
    OdbcClient client;
    EXPECT_FALSE(client.connect(connectionString(c.user, c.password, c.database)));
    const QString expected = QStringLiteral("[FreeTDS][SQL Server]") + QString::fromUtf8(c.text);
    bool found = false;
    for (const OdbcClient::Message &m : client.messages())
        found = found || (m.native == c.native && m.text == expected);
    EXPECT_TRUE(found) << client.messageText().toStdString();
    // The server keeps serving others.
    OdbcClient other;
    EXPECT_TRUE(other.connect(connectionString()));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, StandinLoginTest,
    ::testing::Values(
        RefusedLogin{"WrongPassword", "sa", "secret#1", "", 18456, "Login failed for user 'sa'."},
        RefusedLogin{"UnknownLogin", "nobody", "Secret#1", "", 18456,
                     "Login failed for user 'nobody'."},
        RefusedLogin{"UnknownDatabase", "sa", "Secret#1", "Nowhere", 4060,
                     "Cannot open database \"Nowhere\" requested by the login. The login failed."},
        RefusedLogin{"UnknownDefaultDatabase", "lost", "pw", "", 4060,
                     "Cannot open database \"Gone\" requested by the login. The login failed."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StandinOdbcTest, DefaultDatabaseOfTheLoginIsUsed)
{
    OdbcClient client;
    ASSERT_TRUE(client.connect(connectionString(QStringLiteral("clerk"), QStringLiteral("pw"))))
        << client.messageText().toStdString();
    ASSERT_TRUE(client.execute(QStringLiteral("SELECT DB_NAME();")));
    EXPECT_EQ(client.results().value(0).rows, (QList<QStringList>{{"Company1"}}));
}

TEST_F(StandinOdbcTest, QueryTimeOutStopsWaitforAndTheConnectionGoesOn)
{
    OdbcClient client;
    connect(client);
    client.setQueryTimeout(1);
    EXPECT_FALSE(client.execute(QStringLiteral("WAITFOR DELAY '00:00:30';")));
    bool timedOut = false;
    for (const OdbcClient::Message &m : client.messages())
        timedOut = timedOut || m.state == QStringLiteral("HYT00");
    EXPECT_TRUE(timedOut) << client.messageText().toStdString();

    // Were the server still waiting, this would time out too.
    client.setQueryTimeout(5);
    ASSERT_TRUE(client.execute(QStringLiteral("SELECT 41 + 1;")))
        << client.messageText().toStdString();
    EXPECT_EQ(client.results().value(0).rows, (QList<QStringList>{{"42"}}));
}

TEST_F(StandinOdbcTest, QueryTimeOutInterruptsALongSqliteStatement)
{
    OdbcClient client;
    connect(client);
    client.setQueryTimeout(1);
    EXPECT_FALSE(client.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                               "i + 1 FROM n) SELECT count(*) FROM n;")));
    client.setQueryTimeout(5); // the endless statement was stopped, not left running
    ASSERT_TRUE(client.execute(QStringLiteral("SELECT 'still here';")))
        << client.messageText().toStdString();
    EXPECT_EQ(client.results().value(0).rows, (QList<QStringList>{{"still here"}}));
}

TEST_F(StandinOdbcTest, LargeResultsComeInWideTypesAndWhole)
{
    OdbcClient client;
    connect(client);
    // More rows than the server holds to choose the types: sent as produced.
    ASSERT_TRUE(client.execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 5000) "
                       "SELECT i, 'row ' || i FROM n;")))
        << client.messageText().toStdString();
    ASSERT_EQ(client.results().size(), 1);
    const OdbcClient::ResultSet &set = client.results().first();
    EXPECT_EQ(set.types, (QList<short>{SQL_BIGINT, SQL_WVARCHAR})); // NVARCHAR(MAX)
    ASSERT_EQ(set.rows.size(), 5000);
    EXPECT_EQ(set.rows.last(), (QStringList{"5000", "row 5000"}));

    // A later value that the chosen type cannot carry fails the statement with a reason.
    EXPECT_FALSE(client.execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT "
                       "3000) SELECT CASE WHEN i < 2000 THEN i ELSE 'text' END FROM n;")));
    ASSERT_FALSE(client.messages().isEmpty());
    EXPECT_EQ(client.messages().last().native, 50000);
    EXPECT_TRUE(client.messages().last().text.contains(
        QStringLiteral("does not fit the column's type, which was chosen from the first 1000 "
                       "rows of the result.")))
        << client.messageText().toStdString();
}

TEST_F(StandinOdbcTest, ThreeConnectionsWorkAtOnce)
{
    {
        OdbcClient setup;
        connect(setup, QStringLiteral("Company1"));
        ASSERT_TRUE(setup.execute(QStringLiteral("CREATE TABLE t (worker INTEGER, n INTEGER);")));
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            OdbcClient client;
            if (!client.connect(connectionString(QStringLiteral("sa"), QStringLiteral("Secret#1"),
                                                 QStringLiteral("Company1")))) {
                ++failures;
                return;
            }
            for (int i = 0; i < 20; ++i) {
                if (!client.execute(
                        QStringLiteral(
                            "INSERT INTO t VALUES (%1, %2); WAITFOR DELAY '00:00:00.010';")
                            .arg(w)
                            .arg(i)))
                    ++failures;
            }
        });
    }
    for (std::thread &t : workers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(server.queryDatabase("Company1",
                                   "SELECT count(*) || '/' || count(DISTINCT worker) FROM t;"),
              QStringList{"60/3"});
    EXPECT_GE(server.connectionCount(), 4);
}

TEST_F(StandinOdbcTest, SixtyFourMegabyteBatchRuns)
{
    OdbcClient client;
    connect(client, QStringLiteral("Company1"));
    const qsizetype size = 64 * 1024 * 1024;
    QString batch = QStringLiteral("CREATE TABLE big (v TEXT);\nINSERT INTO big VALUES ('");
    batch.reserve(size + 200);
    batch += QString(size - 100, QLatin1Char('x'));
    batch += QStringLiteral("');\nSELECT length(v) FROM big;\n");
    ASSERT_TRUE(client.execute(batch)) << client.messageText().toStdString();
    EXPECT_EQ(client.results().value(0).rows, (QList<QStringList>{{QString::number(size - 100)}}));
}

TEST_F(StandinOdbcTest, JournalHoldsExactlyTheTextEachClientSent)
{
    const QString first =
        QStringLiteral("SELECT 1; -- \"quoted\" \\ back\r\n\tPRINT N'%1';").arg(kPersian);
    const QString second = QStringLiteral("SELECT 2;");
    OdbcClient a, b;
    connect(a);
    ASSERT_TRUE(b.connect(connectionString(QStringLiteral("clerk"), QStringLiteral("pw"))));
    ASSERT_TRUE(a.execute(first)) << a.messageText().toStdString();
    ASSERT_TRUE(b.execute(second)) << b.messageText().toStdString();
    QList<QJsonObject> batches;
    for (const QJsonObject &line : server.journal()) {
        const QString text = line.value("text").toString();
        if (text == first || text == second)
            batches << line;
    }
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].value("login").toString(), QStringLiteral("sa"));
    EXPECT_EQ(batches[0].value("database").toString(), QStringLiteral("master"));
    EXPECT_EQ(batches[1].value("login").toString(), QStringLiteral("clerk"));
    EXPECT_EQ(batches[1].value("database").toString(), QStringLiteral("Company1"));
    EXPECT_NE(batches[0].value("conn").toInt(), batches[1].value("conn").toInt());
    EXPECT_GT(batches[0].value("conn").toInt(), 0);
}

TEST_F(StandinOdbcTest, SigtermEndsTheServerCleanlyWithClientsConnected)
{
    OdbcClient client;
    connect(client);
    server.stop();
    EXPECT_EQ(server.exitCode(), 0) << server.log().toStdString();
    EXPECT_FALSE(client.execute(QStringLiteral("SELECT 1;")));
}

TEST_F(StandinOdbcTest, KilledServerFailsTheNextBatchWithAMessage)
{
    OdbcClient client;
    connect(client);
    server.kill();
    EXPECT_EQ(server.exitCode(), -1);
    EXPECT_FALSE(client.execute(QStringLiteral("SELECT 1;")));
    EXPECT_FALSE(client.messages().isEmpty());
}

} // namespace
