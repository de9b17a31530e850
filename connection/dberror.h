#pragma once

#include "toolkit/failure.h"

#include <QString>

namespace db {

// A failure of the database service. The message is what a person reads; the SQLSTATE and
// the server's (or driver's) native error number travel along for code that wants them.
class DbError : public toolkit::Failure {
public:
    explicit DbError(QString message, QString sqlState = {}, int nativeError = 0);

    const QString &sqlState() const noexcept { return m_sqlState; }
    int nativeError() const noexcept { return m_nativeError; }

    // A login or command time-out (SQLSTATE HYT00 or HYT01).
    bool isTimeout() const;

private:
    QString m_sqlState;
    int m_nativeError = 0;
};

} // namespace db
