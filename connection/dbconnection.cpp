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
    : QObject(parent), m_session(std::make_shared<OdbcSession>())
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

void DbConnection::open(const Wait &wait)
{
    if (isOpen())
        return;
    const DriverSettings settings =
        m_driverSettings ? *m_driverSettings : configuredDriverSettings();
    const OdbcConnectionString odbc = buildOdbcConnectionString(
        m_connectionString, settings.odbcDriver, m_provider, settings.encryption);
    // The login works on a session of its own and the values it was given; the connection
    // takes the session once it is logged in.
    auto session = std::make_shared<OdbcSession>();
    wait([session, odbc, loginTimeout = m_connectionTimeout,
          isolation = odbcIsolation(m_isolationLevel), commandTimeout = m_commandTimeout] {
        session->connect(odbc, loginTimeout, isolation, commandTimeout);
    });
    m_session = std::move(session);
    Q_EMIT opened();
}

void DbConnection::close()
{
    if (!isOpen())
        return;
    Q_EMIT aboutToClose();
    // A session still held by a query left running (the program quits) is not cut from
    // under it: it disconnects when that query lets go of it.
    if (m_session.use_count() == 1)
        m_session->disconnect();
    m_session = std::make_shared<OdbcSession>();
}

bool DbConnection::isOpen() const
{
    return m_session->isConnected();
}

RowSet DbConnection::query(const QString &sql, const Wait &wait)
{
    if (!isOpen())
        throw DbError(QStringLiteral("The connection is not open."));
    const std::shared_ptr<OdbcSession> session = m_session;
    auto rows = std::make_shared<RowSet>();
    try {
        wait([session, sql, commandTimeout = m_commandTimeout, rows] {
            *rows = session->query(sql, commandTimeout);
        });
    } catch (const DbError &) {
        // A link that broke has closed the session: the tables on it close too.
        if (session == m_session && !session->isConnected())
            Q_EMIT aboutToClose();
        throw;
    }
    return std::move(*rows);
}

} // namespace db
