#pragma once

#include "connection/connectionstring.h"
#include "connection/rowset.h"

#include <QString>

#include <sql.h>

namespace db {

// One ODBC connection to the server and the statements run on it. Every failure becomes a
// DbError whose text is the server's message where there is one, else the driver's, and
// never holds the connection's password. The driver is never allowed to prompt.
class OdbcSession {
public:
    OdbcSession() = default;
    ~OdbcSession();
    OdbcSession(const OdbcSession &) = delete;
    OdbcSession &operator=(const OdbcSession &) = delete;

    // Connects, waiting at most `loginTimeoutSeconds` (values below 1 mean the default 15:
    // a driver without a login time-out waits for good on a silent server). `isolation` is an
    // SQL_TXN_* value, 0 to leave the server's default.
    void connect(const OdbcConnectionString &connection, int loginTimeoutSeconds,
                 SQLULEN isolation = 0);
    // Disconnects; does nothing when not connected.
    void disconnect();
    bool isConnected() const { return m_dbc != SQL_NULL_HDBC; }

    // Sends `sql` as one batch and walks every result it yields; throws the first error of
    // the batch, even after statements that succeeded. Informational messages are not
    // failures. `commandTimeoutSeconds` 0 waits without limit.
    void executeBatch(const QString &sql, int commandTimeoutSeconds);

    // Runs `sql` and reads every row of its first result set as text.
    RowSet query(const QString &sql, int commandTimeoutSeconds);

private:
    class Statement;

    [[noreturn]] void failStatement(const struct OdbcDiagnostic &diagnostic, int timeoutSeconds);
    SQLHSTMT newStatement(int commandTimeoutSeconds);
    // Whether the driver knows the link to the server is gone.
    bool isLinkDead() const;

    SQLHDBC m_dbc = SQL_NULL_HDBC;
    QString m_password;
};

} // namespace db
