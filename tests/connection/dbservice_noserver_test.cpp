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
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        // Refused, not waited out.
        EXPECT_FALSE(e.isTimeout()) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("Unable to connect"))) << e.what();
        EXPECT_FALSE(e.message().contains(QLatin1String("[FreeTDS]"))) << e.what();
        EXPECT_FALSE(e.message().contains(password)) << e.what();
    }
    EXPECT_FALSE(connection.isOpen());
}

// The call returns (a login without a time-out would wait for good), as the login time-out,
// after its one connection reached the listener.
TEST_F(NoServerTest, SilentListenerHonoursTheLoginTimeout)
{
    SilentListener listener;
    db::DbConnection connection;
    connection.setConnectionTimeout(2);
    connection.setConnectionString(oledbFor(listener.port()));
    try {
        connection.open();
        FAIL() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isTimeout()) << e.sqlState().toStdString();
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Timeout expired"))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("2 seconds"))) << e.what();
        EXPECT_FALSE(e.message().contains(password)) << e.what();
    }
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(listener.takeConnections(), 1);
}

TEST_F(NoServerTest, QueryAgainstSilentListenerHonoursItsLoginTimeout)
{
    SilentListener listener;
    db::DbQuery query;
    query.setConnectionTimeout(1);
    query.setConnectionString(oledbFor(listener.port()));
    query.setCommandText(QStringLiteral("SELECT 1;"));
    try {
        query.execute();
        FAIL() << "executed";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isTimeout()) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("1 second"))) << e.what();
    }
    EXPECT_FALSE(query.isConnected());
    EXPECT_EQ(listener.takeConnections(), 1);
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

// Strings that name a listening server but cannot be read whole: nothing reaches it.
TEST_F(NoServerTest, MalformedStringIsRefusedBeforeAnyTraffic)
{
    SilentListener listener;
    const QString server = QStringLiteral("Data Source=127.0.0.1,%1").arg(listener.port());
    const QString cases[] = {
        QStringLiteral("Zarvo12"),
        server + QStringLiteral(";User ID=sa;Password=\"unclosed"),
        server + QStringLiteral(";User ID=sa;NoSuchKeyword=1"),
        server + QStringLiteral(";Provider=MSDASQL;User ID=sa"),
        server + QStringLiteral(";User ID=sa;Use Encryption for Data=perhaps"),
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        db::DbConnection connection;
        connection.setConnectionTimeout(5);
        connection.setConnectionString(text);
        EXPECT_THROW(connection.open(), db::DbError);
        EXPECT_FALSE(connection.isOpen());
    }
    EXPECT_EQ(listener.takeConnections(), 0);
}

// Text of nothing but codes 0 to 32 is refused before a connection is made; the blanks of
// Unicode beyond them (a no-break space) are text, which the server gets to judge.
TEST_F(NoServerTest, BlankCommandTextFailsWithoutConnecting)
{
    SilentListener listener;
    for (const QString &text :
         {QString(), QStringLiteral("\r\n   \r\n\t"), QString(QChar(0)) + QChar(31)}) {
        db::DbQuery query;
        query.setConnectionString(oledbFor(listener.port()));
        query.setCommandText(text);
        try {
            query.execute();
            FAIL() << "executed";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("empty"))) << e.what();
        }
        EXPECT_FALSE(query.isConnected());
        EXPECT_TRUE(query.report().messages.isEmpty());
    }
    EXPECT_EQ(listener.takeConnections(), 0);

    db::DbQuery query;
    query.setConnectionTimeout(1);
    query.setConnectionString(oledbFor(listener.port()));
    query.setCommandText(QString(2, QChar(0x00A0)));
    EXPECT_THROW(query.execute(), db::DbError); // the silent listener times the login out
    EXPECT_EQ(listener.takeConnections(), 1);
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
    EXPECT_TRUE(query.commandText().isEmpty());
    EXPECT_TRUE(query.report().messages.isEmpty());
    EXPECT_EQ(query.report().rowsAffected, -1);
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
