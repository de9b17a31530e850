#pragma once

#include "connection/servermessage.h"
#include "toolkit/failure.h"

#include <QString>

namespace db {

// A failure of the database service. The message is what a person reads; the SQLSTATE, the
// server's (or driver's) native error number and where the server placed the error travel
// along for code that wants them.
class DbError : public toolkit::Failure {
public:
    explicit DbError(QString message, QString sqlState = {}, int nativeError = 0,
                     int serverLine = 0, QString procedureName = {});

    const QString &sqlState() const noexcept { return m_sqlState; }
    int nativeError() const noexcept { return m_nativeError; }
    // The line the server's error names, 1-based, as the driver gives it: cut to 16 bits, so
    // that it repeats every 65,536 lines. A line of the batch when procedureName() is empty,
    // else a line of that module. The batch line of the text the service refused to send
    // (see DbQuery::execute). 0 when the failure names no line (a login, a time-out, a lost
    // connection, the driver's own complaint).
    int serverLine() const noexcept { return m_serverLine; }
    // The procedure, trigger or function the server's error arose in; empty when none.
    const QString &procedureName() const noexcept { return m_procedureName; }
    // Whether serverLine() is a line of the batch (and not of a module, nor none at all).
    bool namesBatchLine() const { return db::namesBatchLine(m_serverLine, m_procedureName); }

    // A login or command time-out (SQLSTATE HYT00 or HYT01).
    bool isTimeout() const;

private:
    QString m_sqlState;
    int m_nativeError = 0;
    int m_serverLine = 0;
    QString m_procedureName;
};

// The text a person reads for a server's error: the server's own text, and for an error
// raised inside a procedure, trigger or function, the module and its line before it as SQL
// Server's own tools put them ("Procedure X, Line N: text").
QString serverErrorText(const QString &text, const QString &procedureName, int line);

} // namespace db
