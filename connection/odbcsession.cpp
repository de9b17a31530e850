#include "connection/odbcsession.h"

#include "connection/dberror.h"
#include "connection/drivercalls.h"
#include "connection/odbcdiagnostics.h"
#include "connection/odbcenvironment.h"
#include "connection/odbcstatement.h"
#include "connection/waitceiling.h"
#include "connection/watchdog.h"

#include "connection/odbcapi.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace db {

namespace {

constexpr int defaultLoginTimeout = 15;
// SQLDriverConnectW takes the connection string's length as a SQLSMALLINT.
constexpr qsizetype kMaxConnectionStringLength = 32767;
// SQLExecDirectW takes the statement's length as a SQLINTEGER.
constexpr qsizetype kMaxStatementLength = 0x7fffffff;
// How long past its login time-out the watchdog lets the driver time the login out itself.
constexpr int loginSlackSeconds = 1;

QString connectionLostMessage()
{
    return QStringLiteral("The connection to the server was lost.");
}

OdbcDiagnostic timeoutDiagnostic()
{
    return {QStringLiteral("HYT00"), 0, QStringLiteral("Timeout expired")};
}

// The value of the connection string's leading "Driver={...};" attribute.
QString driverOf(const QString &odbcText)
{
    static const QLatin1String prefix("Driver={");
    if (!odbcText.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    const qsizetype end = odbcText.indexOf(QLatin1String("};"), prefix.size());
    return end < 0 ? QString() : odbcText.mid(prefix.size(), end - prefix.size());
}

// The sockets in `now` that are not in `before`.
QList<TcpSocket> socketsOpenedSince(const QList<TcpSocket> &before, const QList<TcpSocket> &now)
{
    QList<TcpSocket> opened;
    for (const TcpSocket &socket : now) {
        if (!before.contains(socket))
            opened.append(socket);
    }
    return opened;
}

QString seconds(int count)
{
    return count == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(count);
}

bool isNumericType(SQLSMALLINT type)
{
    switch (type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_BIT:
        return true;
    default:
        return false;
    }
}

// The message for a failed connect: the chosen record, and when that is the driver's
// generic text, the reasons its library gave alongside.
QString connectMessage(const QList<OdbcDiagnostic> &records, int loginTimeout)
{
    if (records.isEmpty())
        return QStringLiteral(
            "The connection to the server failed, and the driver gave no reason.");
    const OdbcDiagnostic chosen = pickConnectFailure(records);
    if (isTimeout(chosen))
        return QStringLiteral("%1: the server did not answer the login within %2.")
            .arg(chosen.message, seconds(loginTimeout));
    QString message = chosen.message;
    if (isClientMessage(chosen)) {
        QStringList reasons;
        for (const OdbcDiagnostic &d : records) {
            if (d.message != chosen.message && d.nativeError >= 20000 && d.nativeError <= 20999 &&
                !reasons.contains(d.message))
                reasons.append(d.message);
        }
        if (!reasons.isEmpty())
            message += QStringLiteral(" (%1)").arg(reasons.join(QStringLiteral("; ")));
    }
    return message;
}

} // namespace
OdbcSession::~OdbcSession()
{
    disconnect();
}

void OdbcSession::connect(const OdbcConnectionString &connection, int loginTimeoutSeconds,
                          SQLULEN isolation, int commandTimeoutSeconds)
{
    disconnect();
    m_password = connection.password;
    const int loginTimeout =
        ceiledWait(loginTimeoutSeconds > 0 ? loginTimeoutSeconds : defaultLoginTimeout);
    const int setupTimeout = ceiledWait(commandTimeoutSeconds);
    m_graceSeconds = loginTimeout;

    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, odbcEnvironment(), &dbc)))
        throw DbError(QStringLiteral("The ODBC driver manager could not make a connection."));
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)), 0);
    QString text = connection.text;
    if (setupTimeout > 0) {
        // Drivers that follow ODBC bound their requests other than statements by this.
        SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(setupTimeout)), 0);
        // FreeTDS ignores that, and sends the statements for connection attributes (such as
        // the isolation level) with its own default time-out, which this sets.
        if (isFreeTdsDriver(driverOf(text)))
            text += QStringLiteral("Timeout=%1;").arg(setupTimeout);
    }

    if (text.size() > kMaxConnectionStringLength) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        throw DbError(QStringLiteral("The connection string is too long for the ODBC driver "
                                     "manager, which takes at most %1 characters.")
                          .arg(kMaxConnectionStringLength));
    }

    SQLRETURN rc = SQL_ERROR;
    bool cut = false;
    {
        // One connect at a time, so that the socket that appears during it is this one's.
        static std::mutex connecting;
        std::lock_guard<std::mutex> lock(connecting);
        const QList<TcpSocket> before = connectedTcpSockets();
        // A server that trickles bytes keeps the driver's login clock from running out.
        std::atomic<bool> cutAny{false};
        Watchdog watchdog([&cutAny, before] {
            for (const TcpSocket &socket : socketsOpenedSince(before, connectedTcpSockets())) {
                if (shutDownTcpSocket(socket))
                    cutAny = true;
            }
        });
        watchdog.armBy(secondsFromNow(loginTimeout + loginSlackSeconds));
        // With its length, never SQL_NTS: the driver would stop at a U+0000 in a value.
        rc = SQLDriverConnectW(dbc, nullptr, const_cast<SQLWCHAR *>(toSqlWChar(text)),
                               SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        watchdog.disarm();
        cut = cutAny;
        const QList<TcpSocket> opened = socketsOpenedSince(before, connectedTcpSockets());
        m_socket.reset();
        if (opened.size() == 1)
            m_socket = opened.first();
    }
    if (!SQL_SUCCEEDED(rc) || cut) {
        QList<OdbcDiagnostic> records = readDiagnostics(SQL_HANDLE_DBC, dbc);
        if (SQL_SUCCEEDED(rc))
            SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        m_socket.reset();
        if (cut)
            records = {timeoutDiagnostic()};
        const OdbcDiagnostic chosen =
            records.isEmpty() ? OdbcDiagnostic{} : pickConnectFailure(records);
        throw DbError(hideSecret(connectMessage(records, loginTimeout), m_password),
                      chosen.sqlState, chosen.nativeError);
    }
    m_dbc = dbc;

    m_setupTimeout = setupTimeout;
    if (isolation != 0) {
        try {
            connectionRequest(
                [&] {
                    return SQLSetConnectAttr(m_dbc, SQL_ATTR_TXN_ISOLATION,
                                             reinterpret_cast<SQLPOINTER>(isolation), 0);
                },
                QStringLiteral("The server refused the isolation level."));
        } catch (const DbError &) {
            // A connection whose set-up failed is no connection to use.
            disconnect();
            throw;
        }
    }
}

void OdbcSession::connectionRequest(const std::function<SQLRETURN()> &call, const QString &refusal)
{
    if (m_dbc == SQL_NULL_HDBC)
        throw DbError(QStringLiteral("The connection is not open."));
    const std::optional<TcpSocket> socket = m_socket;
    Watchdog watchdog([socket] {
        if (socket)
            shutDownTcpSocket(*socket);
    });
    if (m_setupTimeout > 0 && socket)
        watchdog.armBy(secondsFromNow(m_setupTimeout + m_graceSeconds));
    const SQLRETURN rc = call();
    watchdog.disarm();
    if (SQL_SUCCEEDED(rc) && !watchdog.fired())
        return;
    const QList<OdbcDiagnostic> records = readDiagnostics(SQL_HANDLE_DBC, m_dbc);
    const OdbcDiagnostic *error = firstError(records);
    // A request that got no answer leaves no usable connection.
    const bool lost = watchdog.fired() || isLinkDead() ||
                      (error && (isTimeout(*error) || isConnectionLost(*error)));
    if (lost) {
        disconnect();
        throw DbError(connectionLostMessage(), QStringLiteral("08S01"),
                      error ? error->nativeError : 0);
    }
    // The server's own reason comes first; the driver adds its generic one after it.
    const OdbcDiagnostic *reason = error;
    for (const OdbcDiagnostic &d : records) {
        if (!isClientMessage(d)) {
            reason = &d;
            break;
        }
    }
    throw DbError(hideSecret(reason ? reason->message : refusal, m_password),
                  reason ? reason->sqlState : QString(), reason ? reason->nativeError : 0);
}

void OdbcSession::setAutocommit(bool on)
{
    connectionRequest(
        [&] {
            return SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                         on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                     0);
        },
        on ? QStringLiteral("The server refused to end the transaction.")
           : QStringLiteral("The server refused to begin a transaction."));
}

void OdbcSession::endTransaction(bool commit)
{
    connectionRequest(
        [&] { return SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK); },
        commit ? QStringLiteral("The server refused to commit the transaction.")
               : QStringLiteral("The server refused to roll back the transaction."));
}

void OdbcSession::disconnect()
{
    if (m_dbc == SQL_NULL_HDBC)
        return;
    Statement *running = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_runningMutex);
        running = m_running;
    }
    if (running)
        running->release();
    forgetCancel();
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = SQL_NULL_HDBC;
    m_socket.reset();
}

bool OdbcSession::cancel()
{
    std::lock_guard<std::mutex> lock(m_runningMutex);
    if (!m_running) {
        m_cancelPending = true;
        return false;
    }
    m_running->cancelFromElsewhere();
    return true;
}

bool OdbcSession::forgetCancel()
{
    std::lock_guard<std::mutex> lock(m_runningMutex);
    return std::exchange(m_cancelPending, false);
}

SQLHSTMT OdbcSession::newStatement(int commandTimeoutSeconds)
{
    if (m_dbc == SQL_NULL_HDBC)
        throw DbError(QStringLiteral("The connection is not open."));
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
        const QList<OdbcDiagnostic> records = readDiagnostics(SQL_HANDLE_DBC, m_dbc);
        const OdbcDiagnostic *error = firstError(records);
        throw DbError(hideSecret(error ? error->message
                                       : QStringLiteral("The driver could not make a statement."),
                                 m_password));
    }
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(
                       static_cast<SQLULEN>(commandTimeoutSeconds > 0 ? commandTimeoutSeconds : 0)),
                   0);
    // The script goes to the server as written: no ODBC escape or parameter processing.
    SQLSetStmtAttr(stmt, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0);
    return stmt;
}

bool OdbcSession::isLinkDead() const
{
    if (m_dbc == SQL_NULL_HDBC)
        return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc = SQLGetConnectAttr(m_dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

void OdbcSession::failStatement(const OdbcDiagnostic &diagnostic, int timeoutSeconds, bool cut)
{
    if (cut || (isTimeout(diagnostic) && isLinkDead()))
        failLostConnection(diagnostic);
    QString message = diagnostic.message;
    if (isTimeout(diagnostic)) {
        message = QStringLiteral("%1: the command did not finish within %2, and the server was "
                                 "told to stop it.")
                      .arg(diagnostic.message, seconds(timeoutSeconds));
    } else if (isConnectionLost(diagnostic) || isLinkDead()) {
        // FreeTDS's first failed write to a server that has gone says only "Unknown error".
        const bool vague =
            diagnostic.message.isEmpty() || diagnostic.message == QLatin1String("Unknown error");
        message = vague ? QStringLiteral("The connection to the server was lost.")
                        : QStringLiteral("The connection to the server was lost: %1")
                              .arg(diagnostic.message);
        disconnect();
    } else {
        message = serverErrorText(message, diagnostic.procedure, diagnostic.line);
    }
    throw DbError(hideSecret(message, m_password), diagnostic.sqlState, diagnostic.nativeError,
                  diagnostic.line, diagnostic.procedure);
}

void OdbcSession::failLostConnection(const OdbcDiagnostic &diagnostic)
{
    // The server never let go of the cancelled statement: the link is of no more use.
    disconnect();
    throw DbError(connectionLostMessage(), QStringLiteral("08S01"), diagnostic.nativeError);
}

SQLRETURN OdbcSession::execDirect(SQLHSTMT stmt, const QString &sql)
{
    {
        std::lock_guard<std::mutex> lock(m_runningMutex);
        if (m_cancelPending) {
            m_cancelPending = false;
            throw DbError(QStringLiteral("The command was stopped before it was sent."),
                          QStringLiteral("HY008"));
        }
    }
    if (sql.size() > kMaxStatementLength)
        throw DbError(QStringLiteral("The command text is too long for the ODBC driver, which "
                                     "takes at most %1 characters.")
                          .arg(kMaxStatementLength));
    // With its length, never SQL_NTS: the driver would stop at the first U+0000 and send
    // only the text before it.
    return SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(toSqlWChar(sql)), SQLINTEGER(sql.size()));
}

void OdbcSession::executeBatch(const QString &sql, int commandTimeoutSeconds, BatchReport *report)
{
    const int timeout = ceiledWait(commandTimeoutSeconds);
    Statement statement(*this, newStatement(timeout), timeout);
    const SQLHSTMT stmt = statement.handle();
    std::optional<OdbcDiagnostic> failure;
    // The calls the results are walked with: the driver manager's, until it would end the
    // walk early after a failed first result (see DriverStatement).
    DriverStatement walk{stmt, &SQLMoreResults, &SQLRowCount, managerDiagnosticCalls()};

    // The rows of every result that reports a count, and every message of the server.
    const auto countRows = [&](SQLRETURN rc) {
        if (!report || !SQL_SUCCEEDED(rc))
            return;
        SQLLEN rows = -1;
        if (SQL_SUCCEEDED(walk.rowCount(walk.handle, &rows)) && rows >= 0)
            report->rowsAffected = std::max<qint64>(report->rowsAffected, 0) + qint64(rows);
    };
    const auto keep = [&](const QList<OdbcDiagnostic> &records) {
        if (!report)
            return;
        for (const OdbcDiagnostic &d : records) {
            if (!d.fromServer)
                continue;
            ServerMessage message;
            message.isError = !isInformational(d);
            message.number = d.nativeError;
            message.severity = d.severity;
            message.state = d.state;
            message.line = d.line;
            message.procedure = d.procedure;
            message.text = d.message;
            report->messages.append(message);
        }
    };

    // Looks at what one call left behind; returns whether walking on makes sense. Errors
    // are looked for in the records whatever the call returned: FreeTDS may report a
    // batch's last error alongside SQL_NO_DATA or SQL_SUCCESS_WITH_INFO. After SQL_SUCCESS
    // there are none to read (the driver manager keeps no records for it).
    const auto inspect = [&](SQLRETURN rc) {
        if (rc == SQL_SUCCESS) {
            countRows(rc);
            return true;
        }
        const QList<OdbcDiagnostic> records =
            readDiagnostics(walk.diagnostics, SQL_HANDLE_STMT, walk.handle);
        keep(records);
        // After the records: any call on the statement clears them.
        countRows(rc);
        const OdbcDiagnostic *error = firstError(records);
        if (error) {
            if (!failure)
                failure = *error;
            // A dead link, a time-out or the driver's own complaint ends the walk; a
            // server's error does not, the server goes on with the batch.
            if (isTimeout(*error) || isConnectionLost(*error) || isClientMessage(*error))
                return false;
        } else if (rc == SQL_ERROR) {
            if (!failure)
                failure = records.isEmpty()
                              ? OdbcDiagnostic{QStringLiteral("HY000"), 0,
                                               QStringLiteral("The driver reported an error "
                                                              "without a message.")}
                              : records.first();
            return false;
        }
        return rc != SQL_INVALID_HANDLE;
    };

    SQLRETURN rc = execDirect(stmt, sql);
    if (inspect(rc)) {
        // The server's error in the first result: the rest of the batch is read from the
        // driver itself, which the manager no longer lets the walk reach.
        if (rc == SQL_ERROR) {
            if (const std::optional<DriverStatement> driver = driverStatementOf(m_dbc, stmt))
                walk = *driver;
        }
        for (;;) {
            rc = walk.moreResults(walk.handle);
            if (!inspect(rc) || rc == SQL_NO_DATA)
                break;
        }
    }
    if (statement.cut())
        failStatement(failure.value_or(timeoutDiagnostic()), timeout, true);
    if (failure)
        failStatement(*failure, timeout);
}

RowSet OdbcSession::query(const QString &sql, int commandTimeoutSeconds)
{
    const int timeout = ceiledWait(commandTimeoutSeconds);
    Statement statement(*this, newStatement(timeout), timeout);
    const SQLHSTMT stmt = statement.handle();
    const auto check = [&](SQLRETURN rc) {
        if (statement.cut())
            failStatement(timeoutDiagnostic(), timeout, true);
        if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) {
            if (rc == SQL_SUCCESS)
                return;
            const QList<OdbcDiagnostic> records = readDiagnostics(SQL_HANDLE_STMT, stmt);
            if (const OdbcDiagnostic *error = firstError(records))
                failStatement(*error, timeout);
            return;
        }
        const QList<OdbcDiagnostic> records = readDiagnostics(SQL_HANDLE_STMT, stmt);
        const OdbcDiagnostic *error = firstError(records);
        failStatement(error ? *error
                            : OdbcDiagnostic{QStringLiteral("HY000"), 0,
                                             QStringLiteral("The driver reported an error "
                                                            "without a message.")},
                      timeout);
    };

    check(execDirect(stmt, sql));

    RowSet result;
    SQLSMALLINT columns = 0;
    check(SQLNumResultCols(stmt, &columns));
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        check(SQLDescribeColW(stmt, c, name, 256, &nameLength, &type, &size, &digits, &nullable));
        result.fieldNames.append(fromSqlWChar(name, std::min<SQLSMALLINT>(nameLength, 255)));
        result.numericFields.append(isNumericType(type));
    }

    std::vector<SQLWCHAR> buffer(4096);
    const SQLLEN bufferBytes = static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR));
    for (;;) {
        const SQLRETURN fetched = SQLFetch(stmt);
        if (fetched == SQL_NO_DATA)
            break;
        check(fetched);
        QStringList row;
        row.reserve(columns);
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            QString value; // a NULL stays a null QString
            for (;;) {
                SQLLEN indicator = 0;
                const SQLRETURN got =
                    SQLGetData(stmt, c, SQL_C_WCHAR, buffer.data(), bufferBytes, &indicator);
                if (got == SQL_NO_DATA)
                    break;
                if (!SQL_SUCCEEDED(got))
                    check(got);
                if (indicator == SQL_NULL_DATA)
                    break;
                const bool partial = got == SQL_SUCCESS_WITH_INFO &&
                                     (indicator == SQL_NO_TOTAL || indicator >= bufferBytes);
                const qsizetype chars = partial ? qsizetype(buffer.size()) - 1
                                                : qsizetype(indicator / SQLLEN(sizeof(SQLWCHAR)));
                value += fromSqlWChar(buffer.data(), chars);
                if (!partial)
                    break;
            }
            row.append(value);
        }
        result.rows.append(row);
    }
    // Errors that follow the rows (a later statement, a trailing RAISERROR) still count.
    for (;;) {
        const SQLRETURN more = SQLMoreResults(stmt);
        check(more);
        if (more == SQL_NO_DATA)
            break;
    }
    return result;
}

} // namespace db
