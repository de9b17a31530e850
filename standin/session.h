#pragma once

#include "serveroptions.h"
#include "tdschannel.h"
#include "transactions.h"

#include <chrono>
#include <cstdint>
#include <string>

struct sqlite3;

namespace standin {

class Journal;

// One client connection from its first packet to its end: PRELOGIN, LOGIN7 and the
// login checks, then batches until the client leaves. Runs on its own thread; whatever
// the client sends, it ends only this connection.
class Session {
public:
    // `budget` (may be null) counts the bytes of batches in flight on all connections.
    Session(int socketFd, int number, const ServerOptions &options, Journal *journal, int stopFd,
            MessageBytesBudget *budget = nullptr);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Never throws; returns why the connection ended.
    std::string run();

    // Used while a batch runs.
    TdsChannel &channel() { return m_channel; }
    sqlite3 *database() const { return m_db; }
    const std::string &databaseName() const { return m_databaseName; }
    const std::string &serverName() const { return m_serverName; }
    uint16_t spid() const { return m_spid; }
    // Cheap enough to call after every statement: looks at the socket at most every few ms.
    bool stopRequested();
    // Switches to another database; false (and the current one kept) when it is missing.
    // The current database's own name keeps the connection (and its transaction) as it is.
    bool switchDatabase(const std::string &name, std::string *error);
    bool isCurrentDatabase(const std::string &name) const;
    // SET XACT_ABORT: holds for the rest of the connection, as on SQL Server.
    bool xactAbort() const { return m_xactAbort; }
    void setXactAbort(bool on) { m_xactAbort = on; }
    // @@TRANCOUNT and the nesting of BEGIN TRAN over SQLite's one level.
    TransactionCount &transactions() { return m_transactions; }
    // Writes "connection N <what>" to the server's log, so a test can wait for the moment.
    void logEvent(const std::string &what) const;
    const ServerOptions &options() const { return m_options; }
    // The statement beginning on `line` starts now; one that runs long says so in the log
    // ("still runs line N"), once.
    void beginStatement(unsigned line);
    void noteLongStatement();
    // An ATTENTION answered: into the journal and the log (see Journal::recordAttention).
    void recordAttention(const std::string &where, unsigned line, long long statementsEnded);

private:
    bool serveLogin();
    void refuseLogin(int32_t number, uint8_t severity, const std::string &text);
    void serveBatch(const TdsMessage &message);
    // A transaction-manager request (transactions.cpp), its bytes after ALL_HEADERS.
    void serveTransactionRequest(const std::vector<uint8_t> &bytes);
    // The length of the ALL_HEADERS that begins a batch or a transaction-manager request,
    // checked (throws ProtocolError).
    size_t allHeadersLength(const TdsMessage &message) const;
    void refuseRequest(const std::string &text);
    sqlite3 *openDatabase(const std::string &name, std::string *canonicalName, std::string *error);

    TdsChannel m_channel;
    int m_number;
    const ServerOptions &m_options;
    Journal *m_journal;
    MessageBytesBudget *m_budget;
    std::string m_serverName;
    uint16_t m_spid;
    std::string m_loginName;
    std::string m_databaseName;
    sqlite3 *m_db = nullptr;
    std::chrono::steady_clock::time_point m_lastStopCheck;
    unsigned m_statementLine = 0;
    std::chrono::steady_clock::time_point m_statementStart;
    bool m_longStatementLogged = false;
    bool m_xactAbort = false;
    TransactionCount m_transactions;
};

} // namespace standin
