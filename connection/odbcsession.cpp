#include "connection/odbcsession.h"

#include "connection/dberror.h"
#include "connection/odbcdiagnostics.h"
#include "connection/odbcenvironment.h"

#include <sqlext.h>
#include <sqlucode.h>

#include <optional>
#include <vector>

namespace db {

namespace {

constexpr int defaultLoginTimeout = 15;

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

// Frees a statement handle however the code leaves.
class OdbcSession::Statement {
public:
    explicit Statement(SQLHSTMT handle) : m_handle(handle) {}
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, m_handle); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    SQLHSTMT handle() const { return m_handle; }

private:
    SQLHSTMT m_handle;
};

OdbcSession::~OdbcSession()
{
    disconnect();
}

void OdbcSession::connect(const OdbcConnectionString &connection, int loginTimeoutSeconds,
                          SQLULEN isolation)
{
    disconnect();
    m_password = connection.password;
    const int loginTimeout = loginTimeoutSeconds > 0 ? loginTimeoutSeconds : defaultLoginTimeout;

    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, odbcEnvironment(), &dbc)))
        throw DbError(QStringLiteral("The ODBC driver manager could not make a connection."));
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)), 0);

    const SQLRETURN rc =
        SQLDriverConnectW(dbc, nullptr, const_cast<SQLWCHAR *>(toSqlWChar(connection.text)),
                          SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const QList<OdbcDiagnostic> records = readDiagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        const OdbcDiagnostic chosen =
            records.isEmpty() ? OdbcDiagnostic{} : pickConnectFailure(records);
        throw DbError(hideSecret(connectMessage(records, loginTimeout), m_password),
                      chosen.sqlState, chosen.nativeError);
    }
    m_dbc = dbc;

    if (isolation != 0) {
        const SQLRETURN set = SQLSetConnectAttr(m_dbc, SQL_ATTR_TXN_ISOLATION,
                                                reinterpret_cast<SQLPOINTER>(isolation), 0);
        if (!SQL_SUCCEEDED(set)) {
            const QList<OdbcDiagnostic> records = readDiagnostics(SQL_HANDLE_DBC, m_dbc);
            disconnect();
            const OdbcDiagnostic *error = firstError(records);
            throw DbError(
                hideSecret(error ? error->message
                                 : QStringLiteral("The server refused the isolation level."),
                           connection.password),
                error ? error->sqlState : QString(), error ? error->nativeError : 0);
        }
    }
}

void OdbcSession::disconnect()
{
    if (m_dbc == SQL_NULL_HDBC)
        return;
    SQLDisconnect(m_dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = SQL_NULL_HDBC;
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

void OdbcSession::failStatement(const OdbcDiagnostic &diagnostic, int timeoutSeconds)
{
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
    }
    throw DbError(hideSecret(message, m_password), diagnostic.sqlState, diagnostic.nativeError,
                  diagnostic.line);
}

void OdbcSession::executeBatch(const QString &sql, int commandTimeoutSeconds)
{
    Statement statement(newStatement(commandTimeoutSeconds));
    const SQLHSTMT stmt = statement.handle();
    std::optional<OdbcDiagnostic> failure;

    // Looks at what one call left behind; returns whether walking on makes sense. Errors
    // are looked for in the records whatever the call returned: FreeTDS may report a
    // batch's last error alongside SQL_NO_DATA or SQL_SUCCESS_WITH_INFO. After SQL_SUCCESS
    // there are none to read (the driver manager keeps no records for it).
    const auto inspect = [&](SQLRETURN rc) {
        if (rc == SQL_SUCCESS)
            return true;
        const QList<OdbcDiagnostic> records = readDiagnostics(SQL_HANDLE_STMT, stmt);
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

    SQLRETURN rc = SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(toSqlWChar(sql)), SQL_NTS);
    if (inspect(rc)) {
        for (;;) {
            rc = SQLMoreResults(stmt);
            if (!inspect(rc) || rc == SQL_NO_DATA)
                break;
        }
    }
    if (failure)
        failStatement(*failure, commandTimeoutSeconds);
}

RowSet OdbcSession::query(const QString &sql, int commandTimeoutSeconds)
{
    Statement statement(newStatement(commandTimeoutSeconds));
    const SQLHSTMT stmt = statement.handle();
    const auto check = [&](SQLRETURN rc) {
        if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) {
            if (rc == SQL_SUCCESS)
                return;
            const QList<OdbcDiagnostic> records = readDiagnostics(SQL_HANDLE_STMT, stmt);
            if (const OdbcDiagnostic *error = firstError(records))
                failStatement(*error, commandTimeoutSeconds);
            return;
        }
        const QList<OdbcDiagnostic> records = readDiagnostics(SQL_HANDLE_STMT, stmt);
        const OdbcDiagnostic *error = firstError(records);
        failStatement(error ? *error
                            : OdbcDiagnostic{QStringLiteral("HY000"), 0,
                                             QStringLiteral("The driver reported an error "
                                                            "without a message.")},
                      commandTimeoutSeconds);
    };

    check(SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(toSqlWChar(sql)), SQL_NTS));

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
