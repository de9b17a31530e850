/*
 * DbServiceTest starts one StandinProcess per test suite in SetUpTestSuite and keeps it in static
 * members, so every test of a suite shares the same logins and the Company1 database. Each test's
 * SetUp first asserts that the server started, reporting the saved start error otherwise, then
 * points the program folder at a fresh empty folder. Helpers build OLE DB style connection strings
 * against the server's local port, read the Marks table directly, and run a batch through
 * db::DbQuery as the admin login. TearDownTestSuite deletes the server again.
 */
#pragma once

// What the service's integration tests share: the logins, the connection strings and a
// stand-in server with a company database, started once per test program.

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

#include <optional>

// Holds ";", "}", "=" and a blank: each could end or add an attribute if not quoted.
inline const QString adminPassword = QStringLiteral("Zx;}pw=1 ok");
// Shared by the clerk and main logins, so expectNoPassword covers both with one check.
inline const QString clerkPassword = QStringLiteral("Clerk-Pw-4821");

// Filled into row AliasID 1's DatabaseDesc through the %1 at the end of the Company1 script; tests
// read it back at row 1, column 1.
inline const QString persianDesc =
    QString::fromUtf16(u"\u0634\u0631\u06A9\u062A \u0646\u0645\u0648\u0646\u0647");
inline const QString persianText =
    QString::fromUtf16(u"\u0633\u0644\u0627\u0645 \u062F\u0646\u06CC\u0627 \u06F1\u06F2\u06F3");

// The password sits inside double quotes, so the separators in adminPassword stay part of its
// value. With an empty database the Initial Catalog is left empty, and the login's own default
// database applies.
inline QString oledb(quint16 port, const QString &user, const QString &password,
                     const QString &database)
{
    return QStringLiteral(
               "Provider=SQLOLEDB.1;User ID=%1;Password=\"%2\";Persist Security Info=True;"
               " Data Source=127.0.0.1,%3;Initial Catalog=%4")
        .arg(user, password)
        .arg(port)
        .arg(database);
}

// Gives gtest a std::string it can compare and print in readable UTF-8.
inline std::string text(const QString &s)
{
    return s.toStdString();
}

// Fails the test when a failure text shows either password.
inline void expectNoPassword(const db::DbError &e)
{
    // Both message() and the UTF-8 text of what() are searched, since either one may reach the
    // test's output.
    EXPECT_FALSE(e.message().contains(adminPassword)) << e.what();
    EXPECT_FALSE(e.message().contains(clerkPassword)) << e.what();
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains(adminPassword));
}

class DbServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // If start fails, the server is deleted and nulled and its error kept, so each test fails
        // in SetUp with that text and does not touch a dead server.
        s_server = new StandinProcess;
        s_server->addLogin(QStringLiteral("sa"), adminPassword, QStringLiteral("master"));
        s_server->addLogin(QStringLiteral("clerk"), clerkPassword, QStringLiteral("Company1"));
        s_server->addLogin(QStringLiteral("main"), clerkPassword, QStringLiteral("master"));
        s_server->enableJournal();
        // Rows go in as AliasID 3, 1, 2, 2, 4, so row indexes differ from the key order. AliasID 2
        // appears twice to test first-match lookup, and row 4 has a NULL description. Codes holds
        // 'A1' and 'a1' to test case-sensitive matching, and Empty has columns but no rows.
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
        // Deleting a null pointer does nothing, which covers a failed start.
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        // The saved start error is printed only when the server is missing.
        ASSERT_NE(s_server, nullptr) << text(s_startError);
        ASSERT_TRUE(m_folder.isValid());
        // The QTemporaryDir is new for every test, so a file one test writes there never reaches
        // the next.
        toolkit::setProgramFolderForTesting(m_folder.path()); // no settings file: FreeTDS
    }
    // An empty path clears the override set in SetUp.
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    static quint16 port() { return s_server->port(); }
    static QString adminString(const QString &database = QString())
    {
        return oledb(port(), QStringLiteral("sa"), adminPassword, database);
    }
    // The pattern is placed between single quotes without escaping, so callers must pass one that
    // holds no quote.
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
        // The lines travel as a single command text joined by CRLF, not as separate executions.
        query.setCommandText(lines.join(QStringLiteral("\r\n")));
        try {
            query.execute();
        } catch (const db::DbError &e) {
            return e;
        }
        return std::nullopt;
    }

    // These statics belong to DbServiceTest, so every derived suite reads the same pointer and
    // error.
    inline static StandinProcess *s_server = nullptr;
    inline static QString s_startError;
    QTemporaryDir m_folder;
};
