#include "connection/dbquery.h"

#include "connection/connectionstring.h"
#include "connection/dberror.h"
#include "connection/odbcsession.h"
#include "connection/servicesettings.h"

namespace db {

DbQuery::DbQuery(QObject *parent) : QObject(parent), m_session(std::make_unique<OdbcSession>()) {}

DbQuery::~DbQuery()
{
    close();
}

void DbQuery::setConnectionString(const QString &connectionString)
{
    // A connection made for another string must not run this one's commands.
    if (connectionString != m_connectionString)
        m_session->disconnect();
    m_connectionString = connectionString;
}

QString DbQuery::commandText() const
{
    return m_sql.join(QStringLiteral("\r\n"));
}

void DbQuery::execute()
{
    const QString text = commandText();
    if (text.trimmed().isEmpty())
        throw DbError(QStringLiteral("The command text is empty: there is nothing to execute."));
    if (!m_session->isConnected()) {
        const OdbcConnectionString odbc =
            buildOdbcConnectionString(m_connectionString, configuredOdbcDriver());
        m_session->connect(odbc, m_connectionTimeout, 0, m_commandTimeout);
    }
    m_session->executeBatch(text, m_commandTimeout);
}

void DbQuery::close()
{
    m_session->disconnect();
}

bool DbQuery::isConnected() const
{
    return m_session->isConnected();
}

} // namespace db
