#pragma once

#include "connection/fallbacklogin.h"

#include <QString>

#include <functional>
#include <memory>

namespace db {

class ConnectionAttempt;

// The login that BuildConnectionString found to open the server, as the form it hands out
// says: the set-up file's, the fallback login, integrated security, or none.
struct LoginUsed {
    enum class Kind { None, SetupFile, Fallback, Integrated };
    Kind kind = Kind::None;
    QString loginName; // empty for integrated security and for none
};

// What BuildConnectionString needs from its surroundings.
struct ServerConnectionEnv {
    // Makes the test connection: one per call, released before the call returns.
    std::function<std::unique_ptr<db::ConnectionAttempt>()> makeTestConnection;
    // Shows a plain modal message box with an OK button; returns once it is closed.
    std::function<void(const QString &)> showMessage;
    // The administrator login tried when the set-up login fails (read afresh per call).
    FallbackLogin fallback;
    // When set, told once per call which login worked (never its password).
    std::function<void(const LoginUsed &)> loginUsed;
};

// Finds a login that opens the server's master database and returns the connection
// string to use, ending in "Initial Catalog=" so that the caller appends a database;
// or, after telling the user once through env.showMessage, empty text when none works.
// Tries in turn: the set-up values, the fallback login (only when set), integrated
// security. The arguments are the caller's own copies; nothing is remembered between
// calls. A failed attempt never escapes as an exception; a failure to make the test
// connection itself does.
QString BuildConnectionString(QString ServerName, QString LoginName, QString Password,
                              QString IntegratedFlag, const ServerConnectionEnv &env);

// The text shown when no login works: three lines separated by a single CR.
QString connectionFailureMessage();

// What becomes of blanks at the ends of a value in a connection string. OLE DB parsing
// drops them from an unquoted value: the set-up file's values have always lost them that way
// (installed files may carry stray blanks that logins ignore), while the fallback login's
// values are quoted when they have such blanks, so that they reach the server.
enum class EndBlanks { Trimmed, Kept };

// A value as it is written into a connection string. A value holding ';', '"' or '\'' (or,
// with EndBlanks::Kept, blanks at its ends) is quoted as OLE DB reads it: in double quotes
// when it holds no '"'; otherwise in single quotes when it holds no '\''; otherwise in
// double quotes with each inner '"' doubled. Any other value is written as it is; blanks
// at its ends are then written too, and dropped when the string is parsed.
QString quoteConnectionValue(const QString &value, EndBlanks endBlanks = EndBlanks::Trimmed);

} // namespace db
