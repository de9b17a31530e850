// The database service against servers of other kinds: a Persian login, a named instance
// found through the Browser, a server that vanishes.
#include "dbservicefixture.h"

namespace {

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
    query.setCommandText(QStringLiteral("INSERT INTO Marks VALUES ('%1');").arg(persianText));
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
    // Opens only if the browser answered with the instance's port.
    connection.open();
    EXPECT_TRUE(connection.isOpen());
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
    query.setCommandText(QStringLiteral("INSERT INTO Marks VALUES ('before');\r\n"
                                        "WAITFOR DELAY '00:00:05';\r\n"
                                        "INSERT INTO Marks VALUES ('after');"));
    // The batch runs on a thread of its own; the server is killed once it says the batch
    // waits, after its first statement has run.
    std::optional<db::DbError> failure;
    bool executed = false;
    std::thread runner([&] {
        try {
            query.execute();
            executed = true;
        } catch (const db::DbError &e) {
            failure = e;
        }
    });
    const bool waiting = server.waitForLog(QStringLiteral("connection 1 waits"), 10000);
    ::kill(pid, SIGKILL);
    runner.join();
    EXPECT_TRUE(waiting) << text(server.log());
    EXPECT_FALSE(executed);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->message().isEmpty());
    EXPECT_TRUE(failure->message().contains(QLatin1String("connection"), Qt::CaseInsensitive))
        << failure->what() << " " << text(failure->sqlState()) << " " << failure->nativeError();
    expectNoPassword(*failure);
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
