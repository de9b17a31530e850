#include "odbcclient.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <vector>

namespace {

constexpr SQLSMALLINT kDiagLine = -1154; // SQL_DIAG_SS_LINE

std::vector<SQLWCHAR> toWide(const QString &text)
{
    std::vector<SQLWCHAR> out(text.utf16(), text.utf16() + text.size());
    out.push_back(0);
    return out;
}

QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

bool failed(SQLRETURN rc)
{
    return rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO;
}

} // namespace

OdbcClient::OdbcClient()
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

OdbcClient::~OdbcClient()
{
    disconnect();
    SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

QString OdbcClient::connectionString(quint16 port, const QString &user, const QString &password,
                                     const QString &database)
{
    QString text =
        QStringLiteral("Driver={FreeTDS};Server=127.0.0.1;Port=%1;UID=%2;PWD=%3;TDS_Version=7.4;")
            .arg(port)
            .arg(user, password);
    if (!database.isEmpty())
        text += QStringLiteral("Database=%1;").arg(database);
    return text;
}

bool OdbcClient::connect(const QString &connectionString, int loginTimeoutSeconds)
{
    disconnect();
    m_messages.clear();
    SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    std::vector<SQLWCHAR> text = toWide(connectionString);
    // The length, not SQL_NTS: the driver would stop at a U+0000 inside the text.
    const SQLRETURN rc =
        SQLDriverConnectW(m_dbc, nullptr, text.data(), static_cast<SQLSMALLINT>(text.size() - 1),
                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    collectMessages(SQL_HANDLE_DBC, m_dbc);
    if (failed(rc)) {
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
        return false;
    }
    return true;
}

void OdbcClient::disconnect()
{
    if (m_stmt) {
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        m_stmt = nullptr;
    }
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = nullptr;
    }
}

bool OdbcClient::setAutocommit(bool on)
{
    m_messages.clear();
    if (!m_dbc)
        return false;
    const SQLRETURN rc = SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                               on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                           0);
    collectMessages(SQL_HANDLE_DBC, m_dbc);
    return !failed(rc);
}

bool OdbcClient::endTransaction(bool commit)
{
    m_messages.clear();
    if (!m_dbc)
        return false;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    collectMessages(SQL_HANDLE_DBC, m_dbc);
    return !failed(rc);
}

bool OdbcClient::execute(const QString &sql)
{
    m_results.clear();
    m_messages.clear();
    m_rowCounts.clear();
    if (!m_dbc)
        return false;
    if (m_stmt)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);
    SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_queryTimeout)), 0);
    std::vector<SQLWCHAR> text = toWide(sql);
    SQLRETURN rc = SQLExecDirectW(m_stmt, text.data(), static_cast<SQLINTEGER>(text.size() - 1));
    bool ok = true;
    int guard = 0;
    for (;;) {
        if (rc == SQL_NO_DATA)
            break;
        collectMessages(SQL_HANDLE_STMT, m_stmt);
        if (failed(rc)) {
            ok = false;
            if (rc == SQL_INVALID_HANDLE)
                break;
        } else {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(m_stmt, &columns);
            if (columns > 0) {
                ok = readResultSet() && ok;
            } else {
                SQLLEN count = -1;
                SQLRowCount(m_stmt, &count);
                m_rowCounts << count;
            }
        }
        rc = SQLMoreResults(m_stmt);
        if (++guard > 1000000) // a driver that never says SQL_NO_DATA must not hang the test
            return false;
    }
    return ok;
}

bool OdbcClient::readResultSet()
{
    ResultSet set;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(m_stmt, &columns);
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(m_stmt, c, name, 256, &nameLength, &type, &size, &digits, &nullable);
        set.columns << fromWide(name, qMin<qsizetype>(nameLength, 255));
        set.types << type;
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (failed(rc)) { // an error after some rows: they stay, the batch failed
            collectMessages(SQL_HANDLE_STMT, m_stmt);
            m_results << set;
            return false;
        }
        QStringList row;
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            QString value;
            bool isNull = false;
            std::vector<SQLWCHAR> chunk(65536);
            for (;;) {
                SQLLEN indicator = 0;
                const SQLRETURN got =
                    SQLGetData(m_stmt, c, SQL_C_WCHAR, chunk.data(),
                               static_cast<SQLLEN>(chunk.size() * sizeof(SQLWCHAR)), &indicator);
                if (got == SQL_NO_DATA || failed(got))
                    break;
                if (indicator == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                qsizetype units = 0;
                while (units < qsizetype(chunk.size()) - 1 && chunk[size_t(units)] != 0)
                    ++units;
                if (indicator != SQL_NO_TOTAL && indicator >= 0)
                    units = qMin<qsizetype>(units, indicator / qsizetype(sizeof(SQLWCHAR)));
                value += fromWide(chunk.data(), units);
                if (got == SQL_SUCCESS)
                    break;
            }
            row << (isNull ? QString() : (value.isNull() ? QStringLiteral("") : value));
        }
        set.rows << row;
    }
    m_results << set;
    return true;
}

void OdbcClient::collectMessages(short handleType, void *handle)
{
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(4096);
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, text.data(),
                                            static_cast<SQLSMALLINT>(text.size()), &length);
        if (failed(rc))
            return;
        Message message;
        message.state = fromWide(state, 5);
        message.native = native;
        message.text = fromWide(text.data(), qMin<qsizetype>(length, qsizetype(text.size()) - 1));
        // The wide call: through unixODBC the narrow one hands back the line's low byte only.
        SQLUSMALLINT line = 0; // SQL_DIAG_SS_LINE is two bytes wide
        if (handleType == SQL_HANDLE_STMT &&
            !failed(SQLGetDiagFieldW(handleType, handle, record, kDiagLine, &line, sizeof line,
                                     nullptr)))
            message.line = line;

        m_messages << message;
    }
}

QString OdbcClient::messageText() const
{
    QStringList lines;
    for (const Message &m : m_messages)
        lines << QStringLiteral("%1 %2 line %3: %4")
                     .arg(m.state)
                     .arg(m.native)
                     .arg(m.line)
                     .arg(m.text);
    return lines.join('\n');
}
