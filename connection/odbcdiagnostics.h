#pragma once

#include <QList>
#include <QString>

#include "connection/odbcapi.h"

namespace db {

// One diagnostic record of an ODBC handle, its text without the driver's "[vendor][...]"
// prefixes.
struct OdbcDiagnostic {
    QString sqlState;
    int nativeError = 0;
    QString message;
    // The line a server's message names (SQL Server's driver field, 16 bits): within the
    // batch, or within the module `procedure` names. 0 when there is none.
    int line = 0;
    // The procedure, trigger or function the server's message arose in; empty when none.
    QString procedure = {};
    int severity = 0; // the server's severity (class); 0 when the driver gives none
    int state = 0;    // the server's state of the message; 0 when the driver gives none
    // Whether the server sent the message (as opposed to the driver or its library).
    bool fromServer = false;
};

// Converts between QString and ODBC's 16-bit wide characters (UTF-16 on every platform the
// program supports).
QString fromSqlWChar(const SQLWCHAR *text, qsizetype length);
const SQLWCHAR *toSqlWChar(const QString &text);

// Removes the bracketed component names that drivers put before a message
// ("[FreeTDS][SQL Server]Login failed..." -> "Login failed...").
QString stripDriverPrefixes(const QString &message);

struct DiagnosticCalls;

// Every diagnostic record of the handle, in the order the driver gives them: through the
// driver manager, or through `calls` (the driver's own for a handle of the driver's).
QList<OdbcDiagnostic> readDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);
QList<OdbcDiagnostic> readDiagnostics(const DiagnosticCalls &calls, SQLSMALLINT handleType,
                                      SQLHANDLE handle);

// Warnings and informational messages (PRINT, RAISERROR up to severity 10) are class "01";
// a broken link is never informational, whatever class the driver gives it.
bool isInformational(const OdbcDiagnostic &diagnostic);
// Messages that the client library makes itself (FreeTDS numbers them 20000-20999) or that
// the driver makes without a number, as opposed to messages the server sent.
bool isClientMessage(const OdbcDiagnostic &diagnostic);
// A login or command time-out.
bool isTimeout(const OdbcDiagnostic &diagnostic);
// The link to the server is gone (class "08", or FreeTDS's read, write or end-of-data
// failures).
bool isConnectionLost(const OdbcDiagnostic &diagnostic);

// The record a person should read about a failed connect: the server's own message when
// there is one, else a time-out, else the most specific client message. `records` must
// not be empty.
OdbcDiagnostic pickConnectFailure(const QList<OdbcDiagnostic> &records);

// The first record that is an error (not informational); nullptr when there is none.
const OdbcDiagnostic *firstError(const QList<OdbcDiagnostic> &records);

} // namespace db
