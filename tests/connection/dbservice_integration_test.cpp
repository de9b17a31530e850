// The database service through unixODBC and FreeTDS against the stand-in server, started on
// a free loopback port by the test itself.

#include "connection/dbconnection.h"
#include "connection/dberror.h"
#include "connection/dbquery.h"
#include "connection/dbtable.h"

#include "tests/support/programfolderoverride.h"
#include "tests/support/standinprocess.h"
#include "toolkit/failure.h"
#include "toolkit/programfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <thread>

namespace {

// Holds ";", "}", "=" and a blank: each could end or add an attribute if not quoted.
const QString adminPassword = QStringLiteral("Zx;}pw=1 ok");
const QString clerkPassword = QStringLiteral("Clerk-Pw-4821");

const QString persianDesc =
    QString::fromUtf16(u"\u0634\u0631\u06A9\u062A \u0646\u0645\u0648\u0646\u0647");
const QString persianText =
    QString::fromUtf16(u"\u0633\u0644\u0627\u0645 \u062F\u0646\u06CC\u0627 \u06F1\u06F2\u06F3");

QString oledb(quint16 port, const QString &user, const QString &password, const QString &database)
{
    return QStringLiteral(
               "Provider=SQLOLEDB.1;User ID=%1;Password=\"%2\";Persist Security Info=True;"
               " Data Source=127.0.0.1,%3;Initial Catalog=%4")
        .arg(user, password)
        .arg(port)
        .arg(database);
}

std::string text(const QString &s)
{
    return s.toStdString();
}

// Fails the test when a failure text shows either password.
void expectNoPassword(const db::DbError &e)
{
    EXPECT_FALSE(e.message().contains(adminPassword)) << e.what();
    EXPECT_FALSE(e.message().contains(clerkPassword)) << e.what();
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains(adminPassword));
}

class DbServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new StandinProcess;
        s_server->addLogin(QStringLiteral("sa"), adminPassword, QStringLiteral("master"));
        s_server->addLogin(QStringLiteral("clerk"), clerkPassword, QStringLiteral("Company1"));
        s_server->addLogin(QStringLiteral("main"), clerkPassword, QStringLiteral("master"));
        s_server->enableJournal();
        s_server->createDatabase(
            QStringLiteral("Company1"),
            QStringLiteral("CREATE TABLE Alias_Zarvo(AliasID INTEGER, DatabaseDesc NVARCHAR(100),"
                           " DatabaseNames NVARCHAR(100));"
                           "INSERT INTO Alias_Zarvo VALUES (3, 'third', 'Zarvo3');"
                           "INSERT INTO Alias_Zarvo VALUES (1, '%1', 'Zarvo1');"
                           "INSERT INTO Alias_Zarvo VALUES (2, 'Second', 'Zarvo2');"
                           "INSERT INTO Alias_Zarvo VALUES (2, 'second again', 'Zarvo2b');"
                           "INSERT INTO Alias_Zarvo VALUES (4, NULL, 'Zarvo4');"
                           "CREATE TABLE Codes(Code NVARCHAR(10), Amount DECIMAL(10,2));"
                           "INSERT INTO Codes VALUES ('A1', 12.5);"
                           "INSERT INTO Codes VALUES ('a1', 7);"
                           "INSERT INTO Codes VALUES ('7', 3);"
                           "CREATE TABLE Empty(Id INTEGER, Name NVARCHAR(10));"
                           "CREATE TABLE Marks(Label NVARCHAR(100));")
                .arg(persianDesc));
        QString error;
        if (!s_server->start(&error)) {
            s_startError = error;
            delete s_server;
            s_server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr) << text(s_startError);
        ASSERT_TRUE(m_folder.isValid());
        toolkit::setProgramFolderForTesting(m_folder.path()); // no settings file: FreeTDS
    }
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    static quint16 port() { return s_server->port(); }
    static QString adminString(const QString &database = QString())
    {
        return oledb(port(), QStringLiteral("sa"), adminPassword, database);
    }
    static QStringList marks(const QString &like)
    {
        return s_server->queryDatabase(
            QStringLiteral("Company1"),
            QStringLiteral("SELECT Label FROM Marks WHERE Label LIKE '%1' ORDER BY rowid")
                .arg(like));
    }

    // Runs `lines` as one batch in Company1 and returns the failure (or nullopt).
    static std::optional<db::DbError> run(const QStringList &lines, int timeout = 30)
    {
        db::DbQuery query;
        query.setConnectionString(adminString(QStringLiteral("Company1")));
        query.setCommandTimeout(timeout);
        query.sql() = lines;
        try {
            query.execute();
        } catch (const db::DbError &e) {
            return e;
        }
        return std::nullopt;
    }

    static StandinProcess *s_server;
    static QString s_startError;
    QTemporaryDir m_folder;
};

StandinProcess *DbServiceTest::s_server = nullptr;
QString DbServiceTest::s_startError;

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
    query.sql() << QStringLiteral("INSERT INTO Marks VALUES ('switch-a');");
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

// --- table ------------------------------------------------------------------------------

class DbTableTest : public DbServiceTest {
protected:
    void SetUp() override
    {
        DbServiceTest::SetUp();
        m_connection.setConnectionString(
            oledb(port(), QStringLiteral("clerk"), clerkPassword, QString())); // default Company1
        m_connection.open();
        m_table.setConnection(&m_connection);
        m_table.setTableName(QStringLiteral("Alias_Zarvo"));
    }

    db::DbConnection m_connection;
    db::DbTable m_table;
};

TEST_F(DbTableTest, OpenReadsEveryRowInTheServersOrder)
{
    QSignalSpy active(&m_table, &toolkit::DataSet::activeChanged);
    m_table.open();
    EXPECT_TRUE(m_table.isActive());
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(m_table.fieldNames(), QStringList({"AliasID", "DatabaseDesc", "DatabaseNames"}));
    ASSERT_EQ(m_table.rowCount(), 5);
    EXPECT_EQ(m_table.valueText(0, 0), QStringLiteral("3"));
    EXPECT_EQ(m_table.valueText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(m_table.valueText(4, 1), QString()); // NULL reads as empty text
    EXPECT_EQ(m_table.currentRow(), 0);
    EXPECT_EQ(m_table.fieldText(QStringLiteral("DatabaseNames")), QStringLiteral("Zarvo3"));
}

TEST_F(DbTableTest, PersianValuesArriveIntact)
{
    m_table.open();
    EXPECT_EQ(text(m_table.valueText(1, 1)), text(persianDesc));
    EXPECT_TRUE(m_table.locate(QStringLiteral("DatabaseDesc"), persianDesc));
    EXPECT_EQ(m_table.currentRow(), 1);
}

TEST_F(DbTableTest, LocateMakesTheFirstMatchCurrentAndTellsListeners)
{
    m_table.open();
    QSignalSpy moved(&m_table, &toolkit::DataSet::currentRowChanged);
    EXPECT_TRUE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral("2")));
    EXPECT_EQ(m_table.currentRow(), 2);
    EXPECT_EQ(m_table.fieldText(QStringLiteral("databasenames")), QStringLiteral("Zarvo2"));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 2);
}

TEST_F(DbTableTest, LocateMissLeavesTheCurrentRowAndRaisesNothing)
{
    m_table.open();
    ASSERT_TRUE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral("1")));
    QSignalSpy moved(&m_table, &toolkit::DataSet::currentRowChanged);
    EXPECT_FALSE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral("99")));
    EXPECT_FALSE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral("abc")));
    EXPECT_FALSE(m_table.locate(QStringLiteral("AliasID"), QString()));
    EXPECT_FALSE(m_table.locate(QStringLiteral("DatabaseDesc"), QStringLiteral("SECOND")));
    EXPECT_FALSE(m_table.locate(QStringLiteral("DatabaseDesc"), QStringLiteral("Sec")));
    EXPECT_EQ(m_table.currentRow(), 1);
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(DbTableTest, FieldNamesMatchWithoutRegardToCase)
{
    m_table.open();
    EXPECT_TRUE(m_table.locate(QStringLiteral("ALIASID"), QStringLiteral("4")));
    EXPECT_EQ(m_table.fieldText(QStringLiteral("DATABASENAMES")), QStringLiteral("Zarvo4"));
    EXPECT_THROW(m_table.locate(QStringLiteral("NoSuchField"), QStringLiteral("1")),
                 toolkit::Failure);
}

TEST_F(DbTableTest, NumericKeysCompareAsNumbersTextKeysExactly)
{
    m_table.open();
    EXPECT_TRUE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral(" 2 ")));
    EXPECT_EQ(m_table.currentRow(), 2);
    EXPECT_TRUE(m_table.locate(QStringLiteral("AliasID"), QStringLiteral("1.0")));
    EXPECT_EQ(m_table.currentRow(), 1);

    db::DbTable codes;
    codes.setConnection(&m_connection);
    codes.setTableName(QStringLiteral("Codes"));
    codes.open();
    EXPECT_TRUE(codes.locate(QStringLiteral("Code"), QStringLiteral("a1")));
    EXPECT_EQ(codes.currentRow(), 1);
    EXPECT_FALSE(codes.locate(QStringLiteral("Code"), QStringLiteral(" 7")));
    EXPECT_TRUE(codes.locate(QStringLiteral("Amount"), QStringLiteral("12.50")));
    EXPECT_EQ(codes.currentRow(), 0);
}

TEST_F(DbTableTest, EmptyTableHasNoCurrentRow)
{
    m_table.setTableName(QStringLiteral("Empty"));
    m_table.open();
    EXPECT_TRUE(m_table.isActive());
    EXPECT_EQ(m_table.rowCount(), 0);
    EXPECT_EQ(m_table.currentRow(), -1);
    EXPECT_EQ(m_table.fieldNames(), QStringList({"Id", "Name"}));
    EXPECT_FALSE(m_table.locate(QStringLiteral("Id"), QStringLiteral("1")));
    EXPECT_THROW(m_table.fieldText(QStringLiteral("Name")), toolkit::Failure);
}

TEST_F(DbTableTest, ClosesWithItsConnection)
{
    m_table.open();
    QSignalSpy active(&m_table, &toolkit::DataSet::activeChanged);
    m_connection.close();
    EXPECT_FALSE(m_table.isActive());
    ASSERT_EQ(active.count(), 1);
    EXPECT_FALSE(active.at(0).at(0).toBool());
    EXPECT_EQ(m_table.currentRow(), -1);
    EXPECT_THROW(m_table.fieldText(QStringLiteral("AliasID")), toolkit::Failure);
}

TEST_F(DbTableTest, MissingTableFailsWithTheServersText)
{
    m_table.setTableName(QStringLiteral("NoSuchTable"));
    try {
        m_table.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("NoSuchTable"))) << e.what();
        EXPECT_FALSE(e.message().contains(QLatin1String("[FreeTDS]"))) << e.what();
    }
    EXPECT_FALSE(m_table.isActive());
}

TEST_F(DbTableTest, TableNameCannotAddSql)
{
    m_table.setTableName(QStringLiteral("Empty]; DELETE FROM Alias_Zarvo; --"));
    EXPECT_THROW(m_table.open(), db::DbError);
    m_table.setTableName(QStringLiteral("Alias_Zarvo"));
    m_table.open();
    EXPECT_EQ(m_table.rowCount(), 5);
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
    query.sql() << QStringLiteral("PRINT 'x';");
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
    query.sql() << QStringLiteral("WAITFOR DELAY '00:00:03';")
                << QStringLiteral("INSERT INTO Marks VALUES ('late-after-wait');");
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
    query.sql() = QStringList{QStringLiteral("INSERT INTO Marks VALUES ('late-next');")};
    query.setCommandTimeout(30);
    query.execute();
    EXPECT_EQ(marks(QStringLiteral("late-%")), QStringList({"late-next"}));
}

TEST_F(DbServiceTest, ExecuteTwiceRunsTwice)
{
    db::DbQuery query;
    query.setConnectionString(adminString(QStringLiteral("Company1")));
    query.sql() << QStringLiteral("INSERT INTO Marks VALUES ('twice');");
    query.execute();
    query.execute();
    query.close();
    EXPECT_FALSE(query.isConnected());
    EXPECT_EQ(marks(QStringLiteral("twice")).size(), 2);
}

TEST(DbServicePersianLogin, PersianLoginPasswordAndDatabaseNamesLogIn)
{
    QTemporaryDir folder;
    const ProgramFolderOverride programFolder(folder.path());
    const QString name = QString::fromUtf16(u"\u06A9\u0627\u0631\u0628\u0631");
    const QString secret = QString::fromUtf16(u"\u0631\u0645\u0632;}\u06F1\u06F2");
    const QString database = QString::fromUtf16(u"\u062F\u0627\u062F\u0647");
    StandinProcess server;
    server.addLogin(name, secret, database);
    server.createDatabase(database, QStringLiteral("CREATE TABLE Marks(Label NVARCHAR(100));"));
    QString error;
    ASSERT_TRUE(server.start(&error)) << text(error);

    db::DbQuery query;
    query.setConnectionString(oledb(server.port(), name, secret, database));
    query.sql() << QStringLiteral("INSERT INTO Marks VALUES ('%1');").arg(persianText);
    query.execute();
    EXPECT_EQ(server.queryDatabase(database, QStringLiteral("SELECT Label FROM Marks")),
              QStringList{persianText});

    db::DbConnection wrong;
    wrong.setConnectionString(oledb(server.port(), name, secret + QLatin1Char('x'), database));
    try {
        wrong.open();
        ADD_FAILURE() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_EQ(text(e.message()), text(QStringLiteral("Login failed for user '%1'.").arg(name)));
        EXPECT_FALSE(e.message().contains(secret));
    }
}

// The SQL Server Browser answers on UDP 1434, one port for the whole machine: CTest runs
// this executable's tests apart from every other test on that port (RESOURCE_LOCK udp1434).
TEST(DbServiceNamedInstance, HostBackslashInstanceIsFoundThroughTheBrowser)
{
    QTemporaryDir folder;
    const ProgramFolderOverride programFolder(folder.path());
    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), adminPassword);
    server.addArguments(
        {QStringLiteral("--browser"), QStringLiteral("--instance"), QStringLiteral("ZARVO")});
    QString error;
    ASSERT_TRUE(server.start(&error)) << text(error);

    db::DbConnection connection;
    connection.setConnectionTimeout(5);
    connection.setConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;Data Source=(local)\\zarvo;User ID=sa;Password=\"%1\"")
            .arg(adminPassword));
    QElapsedTimer clock;
    clock.start();
    connection.open();
    EXPECT_TRUE(connection.isOpen());
    EXPECT_LT(clock.elapsed(), 5000);
}

// --- a server that vanishes -------------------------------------------------------------

TEST(DbServiceVanishingServer, KilledMidBatchFailsClearlyAndTheProcessSurvives)
{
    QTemporaryDir folder;
    const ProgramFolderOverride programFolder(folder.path());
    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), adminPassword);
    server.createDatabase(QStringLiteral("Company1"),
                          QStringLiteral("CREATE TABLE Marks(Label NVARCHAR(100));"));
    QString error;
    ASSERT_TRUE(server.start(&error)) << text(error);
    const pid_t pid = pid_t(server.processId());
    ASSERT_GT(pid, 0);

    db::DbQuery query;
    query.setConnectionString(
        oledb(server.port(), QStringLiteral("sa"), adminPassword, QStringLiteral("Company1")));
    query.sql() << QStringLiteral("INSERT INTO Marks VALUES ('before');")
                << QStringLiteral("WAITFOR DELAY '00:00:05';")
                << QStringLiteral("INSERT INTO Marks VALUES ('after');");
    // Killed once the first statement has run, while the batch waits.
    std::thread killer([pid, &server] {
        const auto firstStatementRan = [&server] {
            try {
                return !server
                            .queryDatabase(QStringLiteral("Company1"),
                                           QStringLiteral("SELECT Label FROM Marks"))
                            .isEmpty();
            } catch (const toolkit::Failure &) {
                return false; // the server holds the file for a moment
            }
        };
        while (!firstStatementRan())
            QThread::msleep(5);
        ::kill(pid, SIGKILL);
    });
    try {
        query.execute();
        ADD_FAILURE() << "executed";
    } catch (const db::DbError &e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_TRUE(e.message().contains(QLatin1String("connection"), Qt::CaseInsensitive))
            << e.what() << " " << text(e.sqlState()) << " " << e.nativeError();
        expectNoPassword(e);
    }
    killer.join();
    // The batch stopped where the server vanished.
    EXPECT_EQ(
        server.queryDatabase(QStringLiteral("Company1"), QStringLiteral("SELECT Label FROM Marks")),
        QStringList{QStringLiteral("before")});
    EXPECT_FALSE(query.isConnected());
    // A second attempt meets a closed port and fails cleanly too.
    EXPECT_THROW(query.execute(), db::DbError);
}

TEST(DbServiceVanishingServer, ServerGoneBeforeTheNextCommandFailsClearly)
{
    QTemporaryDir folder;
    const ProgramFolderOverride programFolder(folder.path());
    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), adminPassword, QStringLiteral("Company1"));
    server.createDatabase(QStringLiteral("Company1"),
                          QStringLiteral("CREATE TABLE Alias_Zarvo(AliasID INTEGER);"));
    QString error;
    ASSERT_TRUE(server.start(&error)) << text(error);

    db::DbConnection connection;
    connection.setConnectionString(
        oledb(server.port(), QStringLiteral("sa"), adminPassword, QString()));
    connection.open();
    db::DbTable first;
    first.setConnection(&connection);
    first.setTableName(QStringLiteral("Alias_Zarvo"));
    first.open();
    server.kill(); // the next write goes to a socket nobody reads

    db::DbTable second;
    second.setConnection(&connection);
    second.setTableName(QStringLiteral("Alias_Zarvo"));
    try {
        second.open();
        ADD_FAILURE() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("connection"), Qt::CaseInsensitive))
            << e.what() << " " << text(e.sqlState()) << " " << e.nativeError();
        expectNoPassword(e);
    }
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(first.isActive()); // closed with its connection
}

} // namespace
