// Choosing and cleaning the driver's diagnostic records. No server.

#include "connection/dbtable.h"
#include "connection/odbcdiagnostics.h"

#include <gtest/gtest.h>

using db::OdbcDiagnostic;

namespace {

// Builds a record in the order state, native error code, text.
OdbcDiagnostic diag(const char *state, int native, const char *text)
{
    return {QString::fromLatin1(state), native, QString::fromUtf8(text)};
}

TEST(Diagnostics, DriverPrefixesAreStripped)
{
    // Every leading bracketed tag is removed, two or three in a row alike, up to the first text
    // outside brackets.
    EXPECT_EQ(
        db::stripDriverPrefixes(QStringLiteral("[FreeTDS][SQL Server]Login failed for user 'x'.")),
        QStringLiteral("Login failed for user 'x'."));
    EXPECT_EQ(
        db::stripDriverPrefixes(QStringLiteral(
            "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]Invalid object name 'X'.")),
        QStringLiteral("Invalid object name 'X'."));
    // Brackets after the first text stay, and an unclosed leading bracket leaves the message as it
    // was.
    EXPECT_EQ(db::stripDriverPrefixes(QStringLiteral("No prefix [here]")),
              QStringLiteral("No prefix [here]"));
    EXPECT_EQ(db::stripDriverPrefixes(QStringLiteral("[unclosed")), QStringLiteral("[unclosed"));
}

TEST(Diagnostics, ConnectFailurePrefersTheServersMessage)
{
    const QList<OdbcDiagnostic> records = {
        diag("08001", 0, "Unable to connect to data source"),
        diag("01000", 20002, "Adaptive Server connection failed"),
        diag("42000", 18456, "Login failed for user 'x'.")};
    // Of a generic 08001, a library record and the server's 18456, the server's record wins.
    EXPECT_EQ(db::pickConnectFailure(records).nativeError, 18456);
}

TEST(Diagnostics, ConnectFailureShowsATimeoutBeforeGenericText)
{
    const QList<OdbcDiagnostic> records = {diag("08001", 0, "Unable to connect to data source"),
                                           diag("HYT00", 0, "Timeout expired")};
    // With no server record, the HYT00 time-out wins over the generic 08001.
    EXPECT_EQ(db::pickConnectFailure(records).sqlState, QStringLiteral("HYT00"));
}

TEST(Diagnostics, ConnectFailurePrefersTheLibrarysReasonToTheGenericText)
{
    const QList<OdbcDiagnostic> records = {
        diag("08001", 0, "Unable to connect to data source"),
        diag("08S01", 20009,
             "Unable to connect: Adaptive Server is unavailable or does not exist")};
    // The library's 08S01 reason (native 20009) wins over the generic 08001 text.
    EXPECT_EQ(db::pickConnectFailure(records).nativeError, 20009);
}

TEST(Diagnostics, InformationalRecordsAreNotErrors)
{
    const QList<OdbcDiagnostic> infoOnly = {diag("01000", 0, "hello"), diag("01004", 0, "cut")};
    // firstError returns a pointer into the list, and null when every state is in class 01.
    EXPECT_EQ(db::firstError(infoOnly), nullptr);
    const QList<OdbcDiagnostic> mixed = {diag("01000", 0, "hello"),
                                         diag("42S02", 208, "Invalid object name 'X'."),
                                         diag("42000", 50000, "later")};
    ASSERT_NE(db::firstError(mixed), nullptr);
    // The first record outside class 01 wins, in list order: 208, not the later 50000.
    EXPECT_EQ(db::firstError(mixed)->nativeError, 208);
}

TEST(Diagnostics, ABrokenLinkIsAnErrorEvenInClass01)
{
    // What FreeTDS reports when the server dies in the middle of a batch.
    const QList<OdbcDiagnostic> records = {diag("01000", 20017, "Unexpected EOF from the server")};
    ASSERT_NE(db::firstError(records), nullptr);
    // Native 20017 makes this class-01 record both an error and a lost connection; 08S01 counts as
    // lost by its state alone.
    EXPECT_TRUE(db::isConnectionLost(*db::firstError(records)));
    EXPECT_FALSE(db::isConnectionLost(diag("42000", 50000, "raised")));
    EXPECT_TRUE(db::isConnectionLost(diag("08S01", 0, "Communication link failure")));
}

TEST(Identifier, TableNamesAreBracketQuoted)
{
    EXPECT_EQ(db::quoteIdentifier(QStringLiteral("Alias_Zarvo")), QStringLiteral("[Alias_Zarvo]"));
    // A ']' inside the name is doubled, so the rest of the text stays inside one bracketed
    // identifier.
    EXPECT_EQ(db::quoteIdentifier(QStringLiteral("a]b; DROP TABLE t --")),
              QStringLiteral("[a]]b; DROP TABLE t --]"));
}

} // namespace
