#include "connection/dbconnection.h"

#include "connection/connectionstring.h"
#include "connection/dberror.h"
#include "connection/odbcsession.h"
#include "connection/servicesettings.h"

#include "connection/odbcapi.h"

namespace db {

namespace {

SQLULEN odbcIsolation(IsolationLevel level)
{
    switch (level) {
    case IsolationLevel::ReadUncommitted:
        return SQL_TXN_READ_UNCOMMITTED;
    case IsolationLevel::ReadCommitted:
        return SQL_TXN_READ_COMMITTED;
    case IsolationLevel::RepeatableRead:
        return SQL_TXN_REPEATABLE_READ;
    case IsolationLevel::Serializable:
        return SQL_TXN_SERIALIZABLE;
    case IsolationLevel::Unspecified:
        break;
    }
    return 0;
}

} // namespace

DbConnection::DbConnection(QObject *parent)
    : QObject(parent), m_session(std::make_unique<OdbcSession>())
{
}

DbConnection::~DbConnection()
{
    close();
}

void DbConnection::setConnectionString(const QString &connectionString)
{
    m_connectionString = connectionString;
}

void DbConnection::open()
{
    if (isOpen())
        return;
    const OdbcConnectionString odbc = buildOdbcConnectionString(
        m_connectionString, configuredOdbcDriver(), m_provider, configuredEncryption());
    m_session->connect(odbc, m_connectionTimeout, odbcIsolation(m_isolationLevel),
                       m_commandTimeout);
    Q_EMIT opened();
}

void DbConnection::close()
{
    if (!isOpen())
        return;
    Q_EMIT aboutToClose();
    m_session->disconnect();
}

bool DbConnection::isOpen() const
{
    return m_session->isConnected();
}

RowSet DbConnection::query(const QString &sql)
{
    if (!isOpen())
        throw DbError(QStringLiteral("The connection is not open."));
    try {
        return m_session->query(sql, m_commandTimeout);
    } catch (const DbError &) {
        // A link that broke has closed the session: the tables on it close too.
        if (!m_session->isConnected())
            Q_EMIT aboutToClose();
        throw;
    }
}

} // namespace db
