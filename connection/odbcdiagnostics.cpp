#include "connection/odbcdiagnostics.h"

#include "connection/drivercalls.h"
#include "connection/odbcapi.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace db {

namespace {

// SQL Server's driver-specific diagnostic fields (from Microsoft's msodbcsql.h; FreeTDS gives
// them too): the message's state and severity, the module it arose in and its line (a
// SQLUSMALLINT).
constexpr SQLSMALLINT kDiagServerState = -1150;
constexpr SQLSMALLINT kDiagServerSeverity = -1151;
constexpr SQLSMALLINT kDiagServerProcedure = -1153;
constexpr SQLSMALLINT kDiagServerLine = -1154;

// Every field is read with the wide call: on a connection made with the wide calls, unixODBC
// passes a narrow SQLGetDiagField of a driver's own field through its text conversion, which
// keeps only the low byte of a number (line 300 arrives as 44).
std::optional<qint64> readNumberField(const DiagnosticCalls &calls, SQLSMALLINT handleType,
                                      SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                      int bytes)
{
    // Zeroed and wider than any field, so that a driver writing fewer bytes leaves the rest 0.
    unsigned char buffer[16] = {};
    const SQLRETURN rc = calls.getDiagFieldW(handleType, handle, record, field, buffer,
                                             SQLSMALLINT(sizeof buffer), nullptr);
    if (!SQL_SUCCEEDED(rc))
        return std::nullopt;
    if (bytes == 2) {
        SQLUSMALLINT value = 0;
        std::memcpy(&value, buffer, sizeof value);
        return value;
    }
    SQLINTEGER value = 0;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

QString readTextField(const DiagnosticCalls &calls, SQLSMALLINT handleType, SQLHANDLE handle,
                      SQLSMALLINT record, SQLSMALLINT field)
{
    // Zeroed, with room for a terminator past the length given: the text ends at the first
    // U+0000, whatever unit the driver counts its length in.
    SQLWCHAR buffer[260] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc =
        calls.getDiagFieldW(handleType, handle, record, field, buffer,
                            SQLSMALLINT((std::size(buffer) - 4) * sizeof(SQLWCHAR)), &length);
    if (!SQL_SUCCEEDED(rc))
        return {};
    qsizetype size = 0;
    while (size < qsizetype(std::size(buffer)) && buffer[size] != 0)
        ++size;
    return fromSqlWChar(buffer, size);
}

// The server's own messages: numbered by the server (FreeTDS numbers its library's own from
// 20000 to 20999), or a PRINT, which the server sends as number 0 in class "01".
bool isServerMessage(const OdbcDiagnostic &diagnostic)
{
    if (diagnostic.nativeError == 0)
        return diagnostic.sqlState == QLatin1String("01000");
    return !isClientMessage(diagnostic);
}

} // namespace

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16");

QString fromSqlWChar(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

const SQLWCHAR *toSqlWChar(const QString &text)
{
    return reinterpret_cast<const SQLWCHAR *>(text.utf16());
}

QString stripDriverPrefixes(const QString &message)
{
    qsizetype pos = 0;
    while (pos < message.size() && message.at(pos) == QLatin1Char('[')) {
        const qsizetype close = message.indexOf(QLatin1Char(']'), pos);
        if (close < 0)
            break;
        pos = close + 1;
    }
    return message.mid(pos).trimmed();
}

QList<OdbcDiagnostic> readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    return readDiagnostics(managerDiagnosticCalls(), handleType, handle);
}

QList<OdbcDiagnostic> readDiagnostics(const DiagnosticCalls &calls, SQLSMALLINT handleType,
                                      SQLHANDLE handle)
{
    QList<OdbcDiagnostic> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    std::vector<SQLWCHAR> text(1024);
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = calls.getDiagRecW(handleType, handle, record, state, &native, text.data(),
                                         static_cast<SQLSMALLINT>(text.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(std::min<size_t>(static_cast<size_t>(length) + 1, 32767));
            rc = calls.getDiagRecW(handleType, handle, record, state, &native, text.data(),
                                   static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        OdbcDiagnostic diagnostic;
        diagnostic.sqlState = fromSqlWChar(state, 5);
        diagnostic.nativeError = static_cast<int>(native);
        const qsizetype kept = std::min<qsizetype>(length, qsizetype(text.size()) - 1);
        diagnostic.message = stripDriverPrefixes(fromSqlWChar(text.data(), kept));
        diagnostic.fromServer = isServerMessage(diagnostic);
        // Only the server's own messages name a line and a module.
        if (diagnostic.fromServer) {
            diagnostic.line = int(
                readNumberField(calls, handleType, handle, record, kDiagServerLine, 2).value_or(0));
            diagnostic.procedure =
                readTextField(calls, handleType, handle, record, kDiagServerProcedure);
            const std::optional<qint64> severity =
                readNumberField(calls, handleType, handle, record, kDiagServerSeverity, 4);
            const int stateField =
                int(readNumberField(calls, handleType, handle, record, kDiagServerState, 4)
                        .value_or(0));
            if (severity) {
                diagnostic.severity = int(*severity);
                diagnostic.state = stateField;
            } else {
                // FreeTDS (1.3) has no severity field and answers the state's field with the
                // severity (seen against the stand-in: RAISERROR('x', 16, 1) gives 16); it
                // gives no state.
                diagnostic.severity = stateField;
            }
        }
        records.append(diagnostic);
    }
    return records;
}

namespace {

// FreeTDS's library numbers for a link that broke: read failed, write failed, unexpected end
// of data, and a token stream that makes no sense. It reports some of them in class "01".
bool isBrokenLink(int nativeError)
{
    return nativeError == 20004 || nativeError == 20006 || nativeError == 20017 ||
           nativeError == 20020;
}

} // namespace

bool isInformational(const OdbcDiagnostic &diagnostic)
{
    return diagnostic.sqlState.startsWith(QLatin1String("01")) &&
           !isBrokenLink(diagnostic.nativeError);
}

bool isClientMessage(const OdbcDiagnostic &diagnostic)
{
    return diagnostic.nativeError == 0 ||
           (diagnostic.nativeError >= 20000 && diagnostic.nativeError <= 20999);
}

bool isTimeout(const OdbcDiagnostic &diagnostic)
{
    return diagnostic.sqlState == QLatin1String("HYT00") ||
           diagnostic.sqlState == QLatin1String("HYT01");
}

bool isConnectionLost(const OdbcDiagnostic &diagnostic)
{
    return diagnostic.sqlState.startsWith(QLatin1String("08")) ||
           isBrokenLink(diagnostic.nativeError);
}

OdbcDiagnostic pickConnectFailure(const QList<OdbcDiagnostic> &records)
{
    for (const OdbcDiagnostic &d : records) {
        if (!isClientMessage(d) && !isInformational(d))
            return d;
    }
    for (const OdbcDiagnostic &d : records) {
        if (isTimeout(d))
            return d;
    }
    // FreeTDS puts a generic "Unable to connect to data source" first and the reason
    // (numbered by its library) after it.
    for (const OdbcDiagnostic &d : records) {
        if (d.nativeError >= 20000 && d.nativeError <= 20999 && !isInformational(d))
            return d;
    }
    for (const OdbcDiagnostic &d : records) {
        if (!isInformational(d))
            return d;
    }
    return records.first();
}

const OdbcDiagnostic *firstError(const QList<OdbcDiagnostic> &records)
{
    for (const OdbcDiagnostic &d : records) {
        if (!isInformational(d))
            return &d;
    }
    return nullptr;
}

} // namespace db
