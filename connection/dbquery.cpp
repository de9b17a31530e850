#include "connection/dbquery.h"

#include "connection/blanktext.h"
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

void DbQuery::execute()
{
    m_report = BatchReport();
    // Looked at in place: a script of hundreds of megabytes is not copied to be checked.
    if (holdsOnlyBlanks(m_commandText))
        throw DbError(QStringLiteral("The command text is empty: there is nothing to execute."));
    const QString driver = configuredOdbcDriver();
    // FreeTDS cuts the text at a U+0000, whatever length it is given: the server would run
    // the script's first part only.
    if (isFreeTdsDriver(driver)) {
        const qsizetype nul = m_commandText.indexOf(QChar(0));
        if (nul >= 0) {
            const int line = int(QStringView(m_commandText).left(nul).count(QLatin1Char('\n'))) + 1;
            throw DbError(QStringLiteral("The script holds a NUL character (code 0), which the "
                                         "ODBC driver would cut the script at. Nothing was sent."),
                          QString(), 0, line);
        }
    }
    if (!m_session->isConnected()) {
        const OdbcConnectionString odbc = buildOdbcConnectionString(
            m_connectionString, driver, QStringLiteral("SQLOLEDB.1"), configuredEncryption());
        m_session->connect(odbc, m_connectionTimeout, 0, m_commandTimeout);
    }
    m_session->executeBatch(m_commandText, m_commandTimeout, &m_report);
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
