#include "connection/dberror.h"

namespace db {

DbError::DbError(QString message, QString sqlState, int nativeError, int serverLine)
    : toolkit::Failure(std::move(message)), m_sqlState(std::move(sqlState)),
      m_nativeError(nativeError), m_serverLine(serverLine)
{
}

bool DbError::isTimeout() const
{
    return m_sqlState == QLatin1String("HYT00") || m_sqlState == QLatin1String("HYT01");
}

} // namespace db
