#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the real `sqlstandin` executable as a child process on a free loopback port, with
// its own temporary data folder, for integration tests that go through ODBC and FreeTDS.
//
//     StandinProcess server;
//     server.addLogin("sa", "secret", "Company1");
//     server.createDatabase("Company1", "CREATE TABLE t(a INTEGER);");
//     ASSERT_TRUE(server.start(&error)) << error.toStdString();
//     ... connect to server.host(), server.port() ...
//
// The server's log (one line per connection opened and closed) goes to
// <dataDir>/sqlstandin.log.
class StandinProcess {
public:
    StandinProcess();  // makes a temporary data folder
    ~StandinProcess(); // stops the server (SIGTERM, then SIGKILL), removes the folder
    StandinProcess(const StandinProcess &) = delete;
    StandinProcess &operator=(const StandinProcess &) = delete;

    QString dataDir() const;
    void addLogin(const QString &name, const QString &password,
                  const QString &defaultDb = QStringLiteral("master"));
    void enableJournal(); // --journal <dataDir>/journal.jsonl
    // Creates NAME.sqlite in the data folder and runs `sql` (SQLite syntax, may be empty)
    // on it directly. Throws toolkit::Failure when the SQL fails.
    void createDatabase(const QString &name, const QString &sql = {});
    // Runs `sql` on an existing NAME.sqlite directly (e.g. to check what a script did)
    // and returns the first column of every row as text ("NULL" for NULL).
    QStringList queryDatabase(const QString &name, const QString &sql) const;

    // Launches and waits (at most 10 s) for "listening on HOST:PORT".
    bool start(QString *error = nullptr);
    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    bool isRunning() const;
    qint64 processId() const { return m_process.processId(); } // 0 when not running

    void kill(); // SIGKILL, for "server vanishes" tests
    void stop(); // SIGTERM and wait
    // The exit code after stop(), or -1 while running or after a crash or kill().
    int exitCode() const;

    QString journalPath() const;
    QList<QJsonObject> journal() const { return journalLines(false); }   // the batches received
    QList<QJsonObject> attentions() const { return journalLines(true); } // the cancels answered
    int connectionCount() const; // connections the server has accepted so far
    QString log() const;         // the server's standard error so far
    // Makes the server misbehave for tests of a client's time-outs (see standin/README.md):
    // stop answering after the login or after `answeredBatches` batches (the socket stays
    // open), or send answers one byte every `trickleIntervalMs`. Call before start().
    enum class Hostile { SilentAfterLogin, SilentAfterBatch, Trickle, TrickleAfterLogin };
    void setHostile(Hostile mode, int answeredBatches = 1, int trickleIntervalMs = 2000);
    // Waits (at most `timeoutMs`) until the server's log holds `text`, e.g.
    // "stops answering"; true when it does.
    bool waitForLog(const QString &text, int timeoutMs = 10000) const;
    // Starts the server with at most `count` open descriptors (RLIMIT_NOFILE), for tests
    // of a server that runs out of them. Call before start().
    void setDescriptorLimit(int count) { m_descriptorLimit = count; }
    // Extra command-line arguments, e.g. {"--browser", "--instance", "NAME"}.
    void addArguments(const QStringList &arguments) { m_extraArguments += arguments; }

    static QString binaryPath();

private:
    QList<QJsonObject> journalLines(bool attentions) const;

    QTemporaryDir m_dir;
    QProcess m_process;
    QStringList m_logins;
    QStringList m_extraArguments;
    bool m_journal = false;
    int m_descriptorLimit = 0;
    quint16 m_port = 0;
};
