// The real ODBC path against servers that are not there: a closed port, a silent listener,
// a driver that is not installed. Only loopback traffic.

#include "dbservice_silentlistener.h"

#include "connection/dbconnection.h"
#include "connection/dberror.h"
#include "connection/dbquery.h"

#include "toolkit/inifile.h"
#include "toolkit/programfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <csignal>

namespace {

const QString password = QStringLiteral("Pw-NoServer-77");

QString oledbFor(int port)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=sa;Password=%2;"
                          "Initial Catalog=master")
        .arg(port)
        .arg(password);
}

class NoServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        toolkit::setProgramFolderForTesting(m_folder.path());
    }
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    QTemporaryDir m_folder;
};

TEST_F(NoServerTest, ClosedPortFailsAtOnceWithTheDriversText)
{
    db::DbConnection connection;
    connection.setConnectionTimeout(5);
    connection.setConnectionString(oledbFor(closedPort()));
    QElapsedTimer clock;
    clock.start();
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_TRUE(e.message().contains(QLatin1String("Unable to connect"))) << e.what();
        EXPECT_FALSE(e.message().contains(QLatin1String("[FreeTDS]"))) << e.what();
        EXPECT_FALSE(e.message().contains(password)) << e.what();
    }
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(NoServerTest, SilentListenerHonoursTheLoginTimeout)
{
    SilentListener listener;
    db::DbConnection connection;
    connection.setConnectionTimeout(2);
    connection.setConnectionString(oledbFor(listener.port()));
    QElapsedTimer clock;
    clock.start();
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        const qint64 elapsed = clock.elapsed();
        EXPECT_GE(elapsed, 1500);
        EXPECT_LT(elapsed, 5000);
        EXPECT_TRUE(e.isTimeout()) << e.sqlState().toStdString();
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Timeout expired"))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("2 seconds"))) << e.what();
        EXPECT_FALSE(e.message().contains(password)) << e.what();
    }
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(NoServerTest, QueryAgainstSilentListenerHonoursItsLoginTimeout)
{
    SilentListener listener;
    db::DbQuery query;
    query.setConnectionTimeout(1);
    query.setConnectionString(oledbFor(listener.port()));
    query.sql() << QStringLiteral("SELECT 1;");
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(query.execute(), db::DbError);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_FALSE(query.isConnected());
}

TEST_F(NoServerTest, ConfiguredDriverThatIsNotInstalledIsNamedInTheFailure)
{
    ASSERT_TRUE(QDir(toolkit::programFolderWithSeparator()).mkpath(QStringLiteral("Options")));
    toolkit::IniFile settings(toolkit::programFile(QStringLiteral("Options/ScriptRunner.ini")));
    settings.writeString(QStringLiteral("Connection"), QStringLiteral("OdbcDriver"),
                         QStringLiteral("No Such Driver 99"));
    db::DbConnection connection;
    connection.setConnectionString(oledbFor(closedPort()));
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("No Such Driver 99"))) << e.what();
        EXPECT_FALSE(e.message().contains(password)) << e.what();
    }
}

TEST_F(NoServerTest, MalformedStringIsRefusedBeforeAnyTraffic)
{
    SilentListener listener; // a connect attempt would hang for the whole login time-out
    db::DbConnection connection;
    connection.setConnectionTimeout(5);
    connection.setConnectionString(QStringLiteral("Zarvo12"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(connection.open(), db::DbError);
    EXPECT_LT(clock.elapsed(), 500);
}

TEST_F(NoServerTest, EmptyCommandTextFailsWithoutConnecting)
{
    db::DbQuery query;
    query.setConnectionString(oledbFor(closedPort()));
    query.sql() << QString() << QStringLiteral("   ") << QStringLiteral("\t");
    try {
        query.execute();
        FAIL() << "executed";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("empty"))) << e.what();
    }
    EXPECT_FALSE(query.isConnected());
}

TEST_F(NoServerTest, ClosingClosedObjectsDoesNothing)
{
    db::DbConnection connection;
    connection.close();
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    db::DbQuery query;
    query.close();
    EXPECT_FALSE(query.isConnected());
}

TEST(DbServiceDefaults, AreThoseOfTheComponentsReplaced)
{
    db::DbConnection connection;
    EXPECT_EQ(connection.provider(), QStringLiteral("SQLOLEDB.1"));
    EXPECT_FALSE(connection.loginPrompt());
    EXPECT_EQ(connection.commandTimeout(), 30);
    EXPECT_EQ(connection.connectionTimeout(), 15);
    EXPECT_EQ(connection.isolationLevel(), db::IsolationLevel::Unspecified);
    db::DbQuery query;
    EXPECT_EQ(query.commandTimeout(), 30);
    query.sql() << QStringLiteral("a") << QStringLiteral("b");
    EXPECT_EQ(query.commandText(), QStringLiteral("a\r\nb"));
}

TEST_F(NoServerTest, BrokenPipesCannotEndTheProcess)
{
    db::DbConnection connection;
    connection.setConnectionString(oledbFor(closedPort()));
    EXPECT_THROW(connection.open(), db::DbError);
    struct sigaction current {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
}

} // namespace
