// The database service's connection and query against the stand-in server.
#include "dbservicefixture.h"

namespace {

// --- connection -------------------------------------------------------------------------

TEST_F(DbServiceTest, OpensWithAPasswordHoldingSemicolonBraceAndEquals)
{
    db::DbConnection connection;
    QSignalSpy opened(&connection, &db::DbConnection::opened);
    connection.setConnectionString(adminString());
    connection.open();
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(opened.count(), 1);
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    connection.open(); // again after closing
    EXPECT_TRUE(connection.isOpen());
}

TEST_F(DbServiceTest, APasswordThatDiffersOnlyAfterTheSemicolonIsRefused)
{
    db::DbConnection connection;
    connection.setConnectionString(
        oledb(port(), QStringLiteral("sa"), QStringLiteral("Zx;}pw=1 o"), QString()));
    EXPECT_THROW(connection.open(), db::DbError);
}

TEST_F(DbServiceTest, RefusedLoginGivesTheServersText)
{
    db::DbConnection connection;
    connection.setConnectionString(
        oledb(port(), QStringLiteral("sa"), QStringLiteral("Wrong;}Pw"), QString()));
    const int before = s_server->connectionCount();
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_EQ(text(e.message()), "Login failed for user 'sa'.");
        EXPECT_EQ(e.nativeError(), 18456);
        EXPECT_EQ(e.serverLine(), 0); // a login names no line of a batch
        EXPECT_FALSE(e.message().contains(QLatin1String("Wrong;}Pw")));
        expectNoPassword(e);
    }
    // One attempt: no retry with another protocol version.
    EXPECT_EQ(s_server->connectionCount(), before + 1);
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(DbServiceTest, UnknownDatabaseGivesTheServersText)
{
    db::DbConnection connection;
    connection.setConnectionString(adminString(QStringLiteral("NoSuchDb")));
    const int before = s_server->connectionCount();
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Cannot open database \"NoSuchDb\"")))
            << e.what();
        expectNoPassword(e);
    }
    // One attempt: no retry with another protocol version.
    EXPECT_EQ(s_server->connectionCount(), before + 1);
}

TEST_F(DbServiceTest, MainWindowSettingsOpen)
{
    db::DbConnection connection;
    connection.setCommandTimeout(300);
    connection.setIsolationLevel(db::IsolationLevel::RepeatableRead);
    connection.setKeepConnection(false);
    connection.setLoginPrompt(true); // never shows anything
    connection.setConnectionString(oledb(port(), QStringLiteral("main"), clerkPassword, QString()));
    connection.open();
    EXPECT_TRUE(connection.isOpen());
    // The isolation level reached the server as the session's first batch.
    bool sawIsolation = false;
    for (const QJsonObject &line : s_server->journal()) {
        if (line.value(QStringLiteral("login")).toString() == QLatin1String("main") &&
            line.value(QStringLiteral("text"))
                .toString()
                .contains(QLatin1String("REPEATABLE READ"), Qt::CaseInsensitive))
            sawIsolation = true;
    }
    EXPECT_TRUE(sawIsolation);
}

TEST_F(DbServiceTest, QueryFollowsANewConnectionString)
{
    db::DbQuery query;
    query.setConnectionString(adminString(QStringLiteral("Company1")));
    query.setCommandText(QStringLiteral("INSERT INTO Marks VALUES ('switch-a');"));
    query.execute();
    query.setConnectionString(adminString(QStringLiteral("NoSuchDb")));
    EXPECT_THROW(query.execute(), db::DbError); // not run on the old connection
    EXPECT_EQ(marks(QStringLiteral("switch-%")), QStringList({"switch-a"}));
}

TEST_F(DbServiceTest, ReleasingAnOpenConnectionClosesIt)
{
    const int before = s_server->connectionCount();
    {
        db::DbConnection connection;
        connection.setConnectionString(adminString());
        connection.open();
    }
    EXPECT_EQ(s_server->connectionCount(), before + 1);
    // The server's log names every connection it saw closed.
    EXPECT_TRUE(s_server->waitForLog(QStringLiteral("connection %1 closed").arg(before + 1), 5000))
        << text(s_server->log());
}

// --- query ------------------------------------------------------------------------------

TEST_F(DbServiceTest, QueryRunsTheLinesAsOneBatch)
{
    const auto failure =
        run({QStringLiteral("INSERT INTO Marks VALUES ('ok-1');"),
             QStringLiteral("INSERT INTO Marks"), QStringLiteral("  VALUES ('ok-2');")});
    ASSERT_FALSE(failure) << failure->what();
    EXPECT_EQ(marks(QStringLiteral("ok-%")), QStringList({"ok-1", "ok-2"}));
}

TEST_F(DbServiceTest, QueryCarriesPersianTextBothWays)
{
    auto failure = run({QStringLiteral("INSERT INTO Marks VALUES ('fa-%1');").arg(persianText)});
    ASSERT_FALSE(failure) << failure->what();
    EXPECT_EQ(marks(QStringLiteral("fa-%")), QStringList({QStringLiteral("fa-") + persianText}));

    failure = run({QStringLiteral("RAISERROR('%1', 16, 1);").arg(persianText)});
    ASSERT_TRUE(failure);
    EXPECT_EQ(text(failure->message()), text(persianText));
}

struct BatchError {
    const char *name;
    QStringList lines;
    const char *markPattern; // rows of Marks the batch leaves behind
    QStringList marksLeft;
    int line; // the batch line the server names
};

void PrintTo(const BatchError &b, std::ostream *os)
{
    *os << b.name;
}

class BatchErrorTest : public DbServiceTest, public ::testing::WithParamInterface<BatchError> {};

TEST_P(BatchErrorTest, IsReportedWithTheServersText)
{
    const BatchError &b = GetParam();
    const auto failure = run(b.lines);
    ASSERT_TRUE(failure) << "the batch succeeded";
    EXPECT_TRUE(failure->message().contains(QLatin1String("NoSuchTable"))) << failure->what();
    EXPECT_FALSE(failure->message().contains(QLatin1String("[FreeTDS]"))) << failure->what();
    expectNoPassword(*failure);
    EXPECT_EQ(marks(QString::fromLatin1(b.markPattern)), b.marksLeft);
    EXPECT_EQ(failure->serverLine(), b.line);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, BatchErrorTest,
    ::testing::Values(
        BatchError{"First",
                   {"INSERT INTO NoSuchTable VALUES (1);", "INSERT INTO Marks VALUES ('first-b');"},
                   "first-%",
                   {},
                   1},
        BatchError{"Middle",
                   {"INSERT INTO Marks VALUES ('middle-a');", "SELECT * FROM NoSuchTable;",
                    "INSERT INTO Marks VALUES ('middle-c');"},
                   "middle-%",
                   {"middle-a"},
                   2},
        BatchError{"Last",
                   {"INSERT INTO Marks VALUES ('last-a');", "PRINT 'half way';",
                    "INSERT INTO Marks VALUES ('last-b');", "DELETE FROM NoSuchTable;"},
                   "last-%",
                   {"last-a", "last-b"},
                   4}),
    [](const ::testing::TestParamInfo<BatchError> &info) { return std::string(info.param.name); });

TEST_F(DbServiceTest, FirstOfSeveralErrorsIsReported)
{
    const auto failure = run({QStringLiteral("INSERT INTO Marks VALUES ('two-a');"),
                              QStringLiteral("RAISERROR('first problem', 16, 1);"),
                              QStringLiteral("RAISERROR('second problem', 16, 1);")});
    ASSERT_TRUE(failure);
    EXPECT_EQ(text(failure->message()), "first problem");
    EXPECT_EQ(failure->nativeError(), 50000);
}

TEST_F(DbServiceTest, RaiserrorAfterASuccessfulStatementIsReported)
{
    const auto failure = run({QStringLiteral("INSERT INTO Marks VALUES ('raise-a');"),
                              QStringLiteral("RAISERROR('Stopped by the script', 16, 1);")});
    ASSERT_TRUE(failure) << "trailing RAISERROR lost";
    EXPECT_EQ(text(failure->message()), "Stopped by the script");
    EXPECT_EQ(marks(QStringLiteral("raise-%")), QStringList({"raise-a"}));
}

TEST_F(DbServiceTest, RaiserrorAfterRowsIsReported)
{
    const auto failure = run({QStringLiteral("SELECT * FROM Alias_Zarvo;"),
                              QStringLiteral("RAISERROR('after rows', 16, 1);")});
    ASSERT_TRUE(failure) << "RAISERROR after a result set lost";
    EXPECT_EQ(text(failure->message()), "after rows");
}

TEST_F(DbServiceTest, PrintAndLowSeverityMessagesAreNotFailures)
{
    EXPECT_FALSE(run({QStringLiteral("PRINT 'hello';")}));
    EXPECT_FALSE(run({QStringLiteral("PRINT '%1';").arg(persianText)}));
    EXPECT_FALSE(run({QStringLiteral("INSERT INTO Marks VALUES ('info-a');"),
                      QStringLiteral("RAISERROR('just so you know', 10, 1);"),
                      QStringLiteral("PRINT 'done';")}));
    EXPECT_EQ(marks(QStringLiteral("info-%")), QStringList({"info-a"}));
}

TEST_F(DbServiceTest, QuestionMarksAndBracesAreNotParameters)
{
    const auto failure =
        run({QStringLiteral("INSERT INTO Marks VALUES ('qm-what? {fn now()}'); -- why?")});
    ASSERT_FALSE(failure) << failure->what();
    EXPECT_EQ(marks(QStringLiteral("qm-%")), QStringList({"qm-what? {fn now()}"}));
}

TEST_F(DbServiceTest, QueryUsesItsOwnConnectionStringsDatabase)
{
    db::DbQuery query;
    query.setConnectionString(adminString(QStringLiteral("NoSuchDb")));
    query.setCommandText(QStringLiteral("PRINT 'x';"));
    try {
        query.execute();
        FAIL() << "executed";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("NoSuchDb"))) << e.what();
        expectNoPassword(e);
    }
}

TEST_F(DbServiceTest, CommandTimeoutStopsTheServerAndKeepsTheConnectionUsable)
{
    db::DbQuery query;
    query.setConnectionString(adminString(QStringLiteral("Company1")));
    query.setCommandTimeout(1);
    query.setCommandText(QStringLiteral("WAITFOR DELAY '00:00:03';\r\n"
                                        "INSERT INTO Marks VALUES ('late-after-wait');"));
    try {
        query.execute();
        FAIL() << "executed";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isTimeout()) << text(e.sqlState());
        EXPECT_EQ(e.serverLine(), 0);
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Timeout expired"))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("1 second"))) << e.what();
        expectNoPassword(e);
    }
    // The server was told to stop: the same connection takes the next batch at once, and the
    // statement after the wait never ran.
    query.setCommandText(QStringLiteral("INSERT INTO Marks VALUES ('late-next');"));
    query.setCommandTimeout(30);
    query.execute();
    EXPECT_EQ(marks(QStringLiteral("late-%")), QStringList({"late-next"}));
}

TEST_F(DbServiceTest, ExecuteTwiceRunsTwice)
{
    db::DbQuery query;
    query.setConnectionString(adminString(QStringLiteral("Company1")));
    query.setCommandText(QStringLiteral("INSERT INTO Marks VALUES ('twice');"));
    query.execute();
    query.execute();
    query.close();
    EXPECT_FALSE(query.isConnected());
    EXPECT_EQ(marks(QStringLiteral("twice")).size(), 2);
}

} // namespace
