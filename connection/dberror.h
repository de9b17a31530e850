#pragma once

#include "toolkit/failure.h"

#include <QString>

namespace db {

// A failure of the database service. The message is what a person reads; the SQLSTATE and
// the server's (or driver's) native error number travel along for code that wants them.
class DbError : public toolkit::Failure {
public:
    explicit DbError(QString message, QString sqlState = {}, int nativeError = 0,
                     int serverLine = 0);

    const QString &sqlState() const noexcept { return m_sqlState; }
    int nativeError() const noexcept { return m_nativeError; }
    // The line of the batch that the server's error names, 1-based, as the driver gives it:
    // cut to 16 bits, so that it repeats every 65,536 lines. 0 when the failure names no
    // line (a login, a time-out, a lost connection, the driver's own complaint).
    int serverLine() const noexcept { return m_serverLine; }

    // A login or command time-out (SQLSTATE HYT00 or HYT01).
    bool isTimeout() const;

private:
    QString m_sqlState;
    int m_nativeError = 0;
    int m_serverLine = 0;
};

} // namespace db
