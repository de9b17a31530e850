#pragma once

#include "connection/servermessage.h"
#include "connection/servicesettings.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace db {

class OdbcSession;

// A command run once as one batch on a connection of its own (not a DbConnection's, nor
// its settings). Failures throw DbError. Another thread may stop a running execute.
class DbQuery : public QObject {
    Q_OBJECT
public:
    // How a stop asked for with cancel() ended the last execute.
    enum class StopOutcome {
        // No stop reached it: the batch ran to its end, or failed on its own.
        None,
        // Asked for before the batch was sent: nothing reached the server.
        BeforeSending,
        // The server stopped the batch and said so. The statements it finished before the
        // stop stay done; the one it was running was stopped.
        Acknowledged,
        // The server did not acknowledge within the connection time-out, and the connection
        // was cut: the server may still finish the statement it was running.
        ConnectionCut,
    };

    explicit DbQuery(QObject *parent = nullptr);
    ~DbQuery() override; // closes first

    // The command text: one batch, sent as it is (its line breaks included). Taken by value,
    // so that a caller that moves its text in leaves no second copy.
    void setCommandText(QString text) { m_commandText = std::move(text); }
    const QString &commandText() const { return m_commandText; }

    // An OLE DB style connection string; takes effect at the next execute.
    void setConnectionString(const QString &connectionString);
    QString connectionString() const { return m_connectionString; }

    // The driver and the link's protection; unset, the settings file's, read at each execute.
    void setDriverSettings(const DriverSettings &settings) { m_driverSettings = settings; }

    // Seconds the command may run; 0 waits for good.
    int commandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }

    // Seconds the login may take; below 1 means the default 15.
    int connectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }

    // All or nothing: before the batch, SET XACT_ABORT ON and a transaction begun through
    // the driver (autocommit off); after it (also when it failed), @@TRANCOUNT is read and
    // the transaction is left for commit() or rollback(). Closing the query without either
    // rolls it back: the server does so as the connection closes.
    void setInTransaction(bool on) { m_inTransaction = on; }
    bool inTransaction() const { return m_inTransaction; }
    // @@TRANCOUNT after the last execute's batch: 1 when the transaction begun before it is
    // still the only one open, 0 when the script or the server ended it, more when the
    // script left its own open. Empty outside a transaction, after a stop, and when the
    // connection was lost or the count could not be read.
    std::optional<int> tranCountAfterBatch() const { return m_tranCountAfterBatch; }
    // Ends the transaction on the server; throws DbError when the server refuses or the
    // connection is gone (a transaction on a lost connection is rolled back by the server).
    void commit();
    void rollback();

    // Connects if needed, sends the command text as one batch, reads no rows and walks every
    // result; throws the batch's first error. A text of nothing but blanks (codes 0 to 32) is
    // refused before anything is sent, and so is, through FreeTDS, a text holding U+0000 (the
    // failure's serverLine() is then the batch line that holds it).
    void execute();
    // Asks the server to stop the batch that execute() sends or runs on another thread; when
    // no execute runs, the next one stops before it sends anything. Safe from any thread.
    // The stopped execute throws DbError (SQLSTATE HY008, or 08S01 when the connection had
    // to be cut) and closes the connection, so that the server rolls back a transaction the
    // batch left open; stopOutcome() says which stop it was. Returns at once, unless the
    // request lands between two of the driver's calls: the driver then reads the server's
    // acknowledgement itself, as long as the connection time-out at most.
    void cancel();
    // Valid once execute() has returned or thrown.
    StopOutcome stopOutcome() const { return m_stopOutcome; }

    // Releases the connection; closing a closed query does nothing.
    void close();
    bool isConnected() const;

    // What the server sent for the last execute, also when it threw: every error and
    // informational message in order (each with its line and module), and the rows the
    // batch's results counted (-1 when none reported a count). Empty after a refusal or a
    // failed login.
    const BatchReport &report() const { return m_report; }

private:
    bool cancelRequested();
    // After the batch has come back or thrown: whether a cancel stopped it, and how. A
    // cancel that came after its end is dropped.
    std::optional<StopOutcome> stopAfterBatch();
    // Ends an execute that a cancel reached: closes the connection, throws the stop.
    [[noreturn]] void endStopped(StopOutcome outcome);

    // Sends SET XACT_ABORT ON and begins the driver's transaction.
    void beginTransaction();
    void readTranCount();

    BatchReport m_report;
    bool m_inTransaction = false;
    std::optional<int> m_tranCountAfterBatch;
    QString m_commandText;
    QString m_connectionString;
    std::optional<DriverSettings> m_driverSettings;
    int m_commandTimeout = 30;
    int m_connectionTimeout = 15;
    std::unique_ptr<OdbcSession> m_session;
    // A cancel asked for and whether it reached a running statement; under m_cancelMutex,
    // so that execute() reads them after the session has done with a cancel.
    std::mutex m_cancelMutex;
    bool m_cancelRequested = false;
    bool m_cancelReachedStatement = false;
    StopOutcome m_stopOutcome = StopOutcome::None;
};

} // namespace db
