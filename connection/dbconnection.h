#pragma once

#include "connection/connectionattempt.h"
#include "connection/rowset.h"
#include "connection/servicesettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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
//
// The waits on the server (the login, a query) can be handed to a worker thread through a
// Wait; the connection and its listeners hear of the outcome on the calling thread only.
class DbConnection : public QObject, public ConnectionAttempt {
    Q_OBJECT
public:
    // Runs `work` and returns when it has ended, passing on what it throws: in place, or on
    // a worker thread while the caller's windows repaint. The work touches no QObject and
    // holds what it uses, so it may outlive the call when the program quits meanwhile
    // (the Wait then throws).
    using Wait = std::function<void(const std::function<void()> &work)>;
    static void waitInPlace(const std::function<void()> &work) { work(); }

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

    // The driver and the link's protection; unset, the settings file's, read at each open.
    void setDriverSettings(const DriverSettings &settings) { m_driverSettings = settings; }

    // Takes effect at the next open.
    void setConnectionString(const QString &connectionString) override;
    QString connectionString() const { return m_connectionString; }

    // Translates the string for the configured ODBC driver and logs in, the login's wait
    // handed to `wait`; `opened` is emitted on the calling thread. Opening an open
    // connection does nothing.
    void open() override { open(waitInPlace); }
    void open(const Wait &wait);
    // Closes the tables on this connection, then the connection; closing a closed one does
    // nothing. A query left running by a quitting program keeps its session until it ends.
    void close() override;
    bool isOpen() const;

    // Runs `sql` on this connection and reads every row of its first result set, the wait
    // handed to `wait`. A link found broken closes the connection (and its tables) here, on
    // the calling thread.
    RowSet query(const QString &sql) { return query(sql, waitInPlace); }
    RowSet query(const QString &sql, const Wait &wait);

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
    std::optional<DriverSettings> m_driverSettings;
    // Shared with the work of a wait, which may outlive a call when the program quits.
    std::shared_ptr<OdbcSession> m_session;
};

} // namespace db
