#pragma once

#include "connection/odbcapi.h"

#include <optional>

namespace db {

// The diagnostic functions a handle's records are read through: the driver manager's, or the
// driver's own (see DriverStatement).
struct DiagnosticCalls {
    SQLRETURN(SQL_API *getDiagRecW)
    (SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR *sqlState,
     SQLINTEGER *nativeError, SQLWCHAR *message, SQLSMALLINT bufferLength,
     SQLSMALLINT *textLength) = nullptr;
    SQLRETURN(SQL_API *getDiagFieldW)
    (SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
     SQLPOINTER value, SQLSMALLINT bufferLength, SQLSMALLINT *valueLength) = nullptr;
};

// The driver manager's own diagnostic functions.
DiagnosticCalls managerDiagnosticCalls();

// A statement as its driver knows it, with the driver's own functions for walking on through
// its results. Once SQLExecDirect has returned SQL_ERROR, the driver manager (unixODBC, as
// ODBC's state tables have it) takes the statement for one that has no results and answers
// SQLMoreResults with SQL_NO_DATA itself, and SQLRowCount with a sequence error, while the
// driver may still hold the rest of the batch: FreeTDS returns SQL_ERROR as soon as a batch's
// first statement that counts rows or fails has failed, so that after a statement without a
// row count (CREATE TABLE, SET, PRINT ...) every later message of the batch was never read.
// Only the walk's calls go to the driver; the statement is still freed through the manager.
struct DriverStatement {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    SQLRETURN(SQL_API *moreResults)(SQLHSTMT statement) = nullptr;
    SQLRETURN(SQL_API *rowCount)(SQLHSTMT statement, SQLLEN *rows) = nullptr;
    DiagnosticCalls diagnostics;
};

// The driver's statement behind the manager's `statement` of connection `dbc`; nothing where
// the manager or the system gives no way to reach it (then the manager's answers stand).
std::optional<DriverStatement> driverStatementOf(SQLHDBC dbc, SQLHSTMT statement);

} // namespace db
