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
    m_stopOutcome = StopOutcome::None;
    m_tranCountAfterBatch.reset();
    // Looked at in place: a script of hundreds of megabytes is not copied to be checked.
    if (holdsOnlyBlanks(m_commandText))
        throw DbError(QStringLiteral("The command text is empty: there is nothing to execute."));
    const DriverSettings settings =
        m_driverSettings ? *m_driverSettings : configuredDriverSettings();
    const QString &driver = settings.odbcDriver;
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
    if (cancelRequested())
        endStopped(StopOutcome::BeforeSending);
    if (!m_session->isConnected()) {
        const OdbcConnectionString odbc = buildOdbcConnectionString(
            m_connectionString, driver, QStringLiteral("SQLOLEDB.1"), settings.encryption);
        try {
            m_session->connect(odbc, m_connectionTimeout, 0, m_commandTimeout);
        } catch (const DbError &) {
            if (cancelRequested())
                endStopped(StopOutcome::BeforeSending);
            throw;
        }
    }
    // Asked for while the login ran.
    if (cancelRequested())
        endStopped(StopOutcome::BeforeSending);
    if (m_inTransaction) {
        try {
            beginTransaction();
        } catch (const DbError &) {
            // A stop that reached the set-up's statement kept the batch from being sent.
            if (cancelRequested())
                endStopped(StopOutcome::BeforeSending);
            throw;
        }
    }
    try {
        m_session->executeBatch(m_commandText, m_commandTimeout, &m_report);
    } catch (const DbError &) {
        if (const std::optional<StopOutcome> stop = stopAfterBatch())
            endStopped(*stop);
        readTranCount();
        throw;
    }
    if (const std::optional<StopOutcome> stop = stopAfterBatch())
        endStopped(*stop);
    readTranCount();
}

void DbQuery::beginTransaction()
{
    // Every run-time error then ends the batch and rolls the transaction back on the
    // server, so that nothing after a failure runs outside it; the program rolls back
    // whatever the server did not.
    m_session->executeBatch(QStringLiteral("SET XACT_ABORT ON"), m_commandTimeout);
    m_session->setAutocommit(false);
}

void DbQuery::readTranCount()
{
    if (!m_inTransaction || !m_session->isConnected())
        return;
    try {
        const RowSet rows =
            m_session->query(QStringLiteral("SELECT @@TRANCOUNT"), m_commandTimeout);
        bool ok = false;
        const int count = rows.rows.value(0).value(0).toInt(&ok);
        if (ok)
            m_tranCountAfterBatch = count;
    } catch (const DbError &) {
        // Not known; a lost connection has rolled the transaction back on the server.
    }
}

void DbQuery::commit()
{
    m_session->endTransaction(true);
}

void DbQuery::rollback()
{
    m_session->endTransaction(false);
}

void DbQuery::cancel()
{
    std::lock_guard<std::mutex> lock(m_cancelMutex);
    m_cancelRequested = true;
    if (m_session->cancel())
        m_cancelReachedStatement = true;
}

bool DbQuery::cancelRequested()
{
    std::lock_guard<std::mutex> lock(m_cancelMutex);
    return m_cancelRequested;
}

std::optional<DbQuery::StopOutcome> DbQuery::stopAfterBatch()
{
    std::lock_guard<std::mutex> lock(m_cancelMutex);
    if (!m_cancelRequested)
        return std::nullopt;
    const bool neverActed = m_session->forgetCancel();
    if (!m_cancelReachedStatement) {
        if (neverActed) {
            // It came after the batch had ended, and stopped nothing.
            m_cancelRequested = false;
            return std::nullopt;
        }
        return StopOutcome::BeforeSending; // the session refused to send the batch
    }
    // A cut connection is closed by then. Either way what the batch returned before the
    // stop is kept in the report.
    return m_session->isConnected() ? StopOutcome::Acknowledged : StopOutcome::ConnectionCut;
}

void DbQuery::endStopped(StopOutcome outcome)
{
    {
        std::lock_guard<std::mutex> lock(m_cancelMutex);
        m_cancelRequested = false;
        m_cancelReachedStatement = false;
    }
    m_stopOutcome = outcome;
    // Closed at once, so that the server rolls back a transaction the batch left open.
    m_session->disconnect();
    m_session->forgetCancel();
    switch (outcome) {
    case StopOutcome::BeforeSending:
        throw DbError(QStringLiteral("The command was stopped before it was sent: nothing "
                                     "reached the server."),
                      QStringLiteral("HY008"));
    case StopOutcome::ConnectionCut:
        throw DbError(QStringLiteral("The server did not acknowledge the request to stop in "
                                     "time, and the connection was cut. The server may still "
                                     "finish the statement it was running."),
                      QStringLiteral("08S01"));
    case StopOutcome::Acknowledged:
    case StopOutcome::None:
        break;
    }
    throw DbError(QStringLiteral("The server stopped the command as asked. The statements it "
                                 "finished before the stop stay done, except those in a "
                                 "transaction the command left open, which the server rolls "
                                 "back as the connection closes."),
                  QStringLiteral("HY008"));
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
