#include "connection/dberror.h"

namespace db {

DbError::DbError(QString message, QString sqlState, int nativeError, int serverLine,
                 QString procedureName)
    : toolkit::Failure(std::move(message)), m_sqlState(std::move(sqlState)),
      m_nativeError(nativeError), m_serverLine(serverLine),
      m_procedureName(std::move(procedureName))
{
}

bool DbError::isTimeout() const
{
    return m_sqlState == QLatin1String("HYT00") || m_sqlState == QLatin1String("HYT01");
}

QString serverErrorText(const QString &text, const QString &procedureName, int line)
{
    if (procedureName.isEmpty())
        return text;
    return QStringLiteral("Procedure %1, Line %2: %3")
        .arg(procedureName, QString::number(line), text);
}

} // namespace db
