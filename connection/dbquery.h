#pragma once

#include "connection/servermessage.h"

#include <QObject>
#include <QString>

#include <memory>

namespace db {

class OdbcSession;

// A command run once as one batch on a connection of its own (not a DbConnection's, nor
// its settings). Failures throw DbError.
class DbQuery : public QObject {
    Q_OBJECT
public:
    explicit DbQuery(QObject *parent = nullptr);
    ~DbQuery() override; // closes first

    // The command text: one batch, sent as it is (its line breaks included). Taken by value,
    // so that a caller that moves its text in leaves no second copy.
    void setCommandText(QString text) { m_commandText = std::move(text); }
    const QString &commandText() const { return m_commandText; }

    // An OLE DB style connection string; takes effect at the next execute.
    void setConnectionString(const QString &connectionString);
    QString connectionString() const { return m_connectionString; }

    // Seconds the command may run; 0 waits for good.
    int commandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }

    // Seconds the login may take; below 1 means the default 15.
    int connectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }

    // Connects if needed, sends the command text as one batch, reads no rows and walks every
    // result; throws the batch's first error. A text of nothing but blanks (codes 0 to 32) is
    // refused before anything is sent, and so is, through FreeTDS, a text holding U+0000 (the
    // failure's serverLine() is then the batch line that holds it).
    void execute();
    // Releases the connection; closing a closed query does nothing.
    void close();
    bool isConnected() const;

    // What the server sent for the last execute, also when it threw: every error and
    // informational message in order (each with its line and module), and the rows the
    // batch's results counted (-1 when none reported a count). Empty after a refusal or a
    // failed login.
    const BatchReport &report() const { return m_report; }

private:
    BatchReport m_report;
    QString m_commandText;
    QString m_connectionString;
    int m_commandTimeout = 30;
    int m_connectionTimeout = 15;
    std::unique_ptr<OdbcSession> m_session;
};

} // namespace db
