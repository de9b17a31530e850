#pragma once

#include "connection/connectionattempt.h"
#include "connection/rowset.h"

#include <QObject>
#include <QString>

#include <memory>

namespace db {

class OdbcSession;

enum class IsolationLevel {
    Unspecified,
    ReadUncommitted,
    ReadCommitted,
    RepeatableRead,
    Serializable
};

// A connection to SQL Server through ODBC, configured like the OLE DB connection it
// replaces: set an OLE DB style connection string, then open. No login dialog is ever
// shown, whatever loginPrompt says. Failures throw DbError.
class DbConnection : public QObject, public ConnectionAttempt {
    Q_OBJECT
public:
    explicit DbConnection(QObject *parent = nullptr);
    ~DbConnection() override; // closes first

    // Used when the connection string names no provider; only SQLOLEDB.1 (or SQLOLEDB) is
    // accepted.
    QString provider() const { return m_provider; }
    void setProvider(const QString &provider) { m_provider = provider; }

    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool prompt) override { m_loginPrompt = prompt; }

    // Kept for the callers that set it; the connection stays open until closed either way.
    bool keepConnection() const { return m_keepConnection; }
    void setKeepConnection(bool keep) { m_keepConnection = keep; }

    // Seconds a command on this connection (such as a table's read) may run; 0 waits for good.
    int commandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }

    // Applied to the server session when the connection opens.
    IsolationLevel isolationLevel() const { return m_isolationLevel; }
    void setIsolationLevel(IsolationLevel level) { m_isolationLevel = level; }

    // Seconds the login may take; below 1 means the default 15.
    int connectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }

    // Takes effect at the next open.
    void setConnectionString(const QString &connectionString) override;
    QString connectionString() const { return m_connectionString; }

    // Translates the string for the configured ODBC driver and logs in. Opening an open
    // connection does nothing.
    void open() override;
    // Closes the tables on this connection, then the connection; closing a closed one does
    // nothing.
    void close() override;
    bool isOpen() const;

    // Runs `sql` on this connection and reads every row of its first result set.
    RowSet query(const QString &sql);

Q_SIGNALS:
    void opened();
    void aboutToClose();

private:
    QString m_provider = QStringLiteral("SQLOLEDB.1");
    bool m_loginPrompt = false;
    bool m_keepConnection = true;
    int m_commandTimeout = 30;
    IsolationLevel m_isolationLevel = IsolationLevel::Unspecified;
    int m_connectionTimeout = 15;
    QString m_connectionString;
    std::unique_ptr<OdbcSession> m_session;
};

} // namespace db
