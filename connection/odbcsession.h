#pragma once

#include "connection/connectionstring.h"
#include "connection/rowset.h"
#include "connection/servermessage.h"
#include "connection/tcpsockets.h"

#include <QString>

#include <functional>
#include <mutex>
#include <optional>

#include "connection/odbcapi.h"

namespace db {

// One ODBC connection to the server and the statements run on it. Every failure becomes a
// DbError whose text is the server's message where there is one, else the driver's, and
// never holds the connection's password. The driver is never allowed to prompt.
//
// No wait on the server lasts for good: the login is bounded by the login time-out, every
// wait for a statement's answer (the driver's own statements for connection attributes
// too) by the command time-out, and a cancel the server does not acknowledge within the
// login time-out cuts the connection, which then counts as lost. The driver's own bounds
// act first; where it has none (a server that trickles a byte now and then restarts its
// clock) a watchdog cuts the socket.
class OdbcSession {
public:
    OdbcSession() = default;
    ~OdbcSession();
    OdbcSession(const OdbcSession &) = delete;
    OdbcSession &operator=(const OdbcSession &) = delete;

    // Connects, waiting at most `loginTimeoutSeconds` (values below 1 mean the default 15:
    // a driver without a login time-out waits for good on a silent server). `isolation` is an
    // SQL_TXN_* value, 0 to leave the server's default. `commandTimeoutSeconds` bounds the
    // statements sent while the connection is set up (0 waits without limit).
    void connect(const OdbcConnectionString &connection, int loginTimeoutSeconds,
                 SQLULEN isolation = 0, int commandTimeoutSeconds = 0);
    // Disconnects; does nothing when not connected.
    void disconnect();
    bool isConnected() const { return m_dbc != SQL_NULL_HDBC; }

    // Sends `sql` as one batch and walks every result it yields; throws the first error of
    // the batch, even after statements that succeeded. Informational messages are not
    // failures. `commandTimeoutSeconds` 0 waits without limit. When `report` is given, every
    // message the server sent and the rows the results counted are added to it as they
    // arrive, so that it holds them also when this throws.
    void executeBatch(const QString &sql, int commandTimeoutSeconds, BatchReport *report = nullptr);

    // Runs `sql` and reads every row of its first result set as text.
    RowSet query(const QString &sql, int commandTimeoutSeconds);

    // Autocommit off: the driver begins a transaction on the server (FreeTDS with a
    // transaction-manager request) and, after each commit or rollback, the next one. On: it
    // ends the open one (FreeTDS rolls it back). endTransaction commits or rolls back the
    // open transaction. Bounded as the set-up's requests are; a refusal throws the server's
    // error, a request that got no answer closes the connection and throws it as lost.
    void setAutocommit(bool on);
    void endTransaction(bool commit);

    // Asks the server to stop the statement that another thread is running on this session,
    // and returns true. When the server has not acknowledged within the login time-out, the
    // connection is cut and the running call fails as a lost connection. When no statement
    // runs, returns false and the session's next statement is not sent: it fails with
    // SQLSTATE HY008 (a request made while connecting must not let the batch go out after
    // all). disconnect() and forgetCancel() drop such a request.
    bool cancel();
    // Drops a cancel that came while no statement ran; returns whether there was one.
    bool forgetCancel();

private:
    class Statement;

    // A driver call on the connection that waits for the server (an attribute, a commit):
    // bounded by the set-up time-out under the watchdog; a failure throws as above.
    void connectionRequest(const std::function<SQLRETURN()> &call, const QString &refusal);

    [[noreturn]] void failStatement(const struct OdbcDiagnostic &diagnostic, int timeoutSeconds,
                                    bool cut = false);
    // A statement whose cancel the server never acknowledged, or whose connection the
    // watchdog cut: the connection is closed and counts as lost.
    [[noreturn]] void failLostConnection(const struct OdbcDiagnostic &diagnostic);
    SQLHSTMT newStatement(int commandTimeoutSeconds);
    // SQLExecDirectW with the text's length; throws instead when a cancel came before it.
    SQLRETURN execDirect(SQLHSTMT stmt, const QString &sql);
    // Whether the driver knows the link to the server is gone.
    bool isLinkDead() const;

    SQLHDBC m_dbc = SQL_NULL_HDBC;
    QString m_password;
    // The socket the driver opened for this session, when it could be told apart.
    std::optional<TcpSocket> m_socket;
    // Seconds the server has to let go of a cancelled statement: the login time-out.
    int m_graceSeconds = 15;
    // Seconds the connection's own requests may wait for the server (0: no bound).
    int m_setupTimeout = 0;
    // The statement running now, for cancel() on another thread.
    std::mutex m_runningMutex;
    Statement *m_running = nullptr;
    // A cancel that came while no statement ran: the next one is not sent.
    bool m_cancelPending = false;
};

} // namespace db
