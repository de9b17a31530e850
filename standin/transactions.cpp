// Transactions as SQL Server keeps them: the nesting count over SQLite's one level, the
// ENVCHANGE tokens that tell the client, and the transaction-manager requests with which
// an ODBC driver begins, commits and rolls back when autocommit is off.
#include "transactions.h"

#include "session.h"
#include "tdschannel.h"

#include <algorithm>
#include <sqlite3.h>

namespace standin {

namespace {

enum TransactionEnvChange : uint8_t {
    BeginTransaction = 8,
    CommitTransaction = 9,
    RollbackTransaction = 10
};

// ENVCHANGE with B_VARBYTE values: the transaction's 8-byte descriptor as the new value
// when one begins, as the old value when one ends.
void writeTransactionEnvChange(TokenBuffer &out, TransactionEnvChange type, uint64_t descriptor)
{
    const bool begins = type == BeginTransaction;
    out.u8(0xE3);
    out.u16(1 + 1 + 8 + 1);
    out.u8(type);
    if (!begins)
        out.u8(0);
    out.u8(8);
    out.u64(descriptor);
    if (begins)
        out.u8(0);
}

} // namespace

int TransactionCount::count(sqlite3 *db) const
{
    if (!db || sqlite3_get_autocommit(db))
        return 0;
    return std::max(m_nested, 1);
}

void TransactionCount::tellChange(sqlite3 *db, bool committed, TokenBuffer &out)
{
    const bool open = count(db) > 0;
    if (m_toldDescriptor != 0 && !open) {
        writeTransactionEnvChange(out, committed ? CommitTransaction : RollbackTransaction,
                                  m_toldDescriptor);
        m_toldDescriptor = 0;
    } else if (m_toldDescriptor == 0 && open) {
        m_toldDescriptor = ++m_lastDescriptor;
        writeTransactionEnvChange(out, BeginTransaction, m_toldDescriptor);
    }
}

TransactionRequest parseTransactionRequest(const std::vector<uint8_t> &bytes)
{
    size_t at = 0;
    auto byte = [&]() -> uint8_t {
        if (at >= bytes.size())
            throw ProtocolError("transaction manager request is cut short");
        return bytes[at++];
    };
    auto skipName = [&] { // B_VARCHAR: a count of UTF-16 units, then the units
        const size_t units = byte();
        for (size_t i = 0; i < units * 2; ++i)
            byte();
    };
    TransactionRequest request;
    request.type = byte();
    request.type |= static_cast<uint16_t>(byte() << 8);
    switch (request.type) {
    case TransactionRequest::Begin:
        byte(); // isolation level
        skipName();
        break;
    case TransactionRequest::Commit:
    case TransactionRequest::Rollback:
        skipName();
        // fBeginXact and what follows it are optional.
        if (at < bytes.size())
            request.beginAnother = byte() & 1;
        break;
    default:
        break;
    }
    return request;
}

void Session::serveTransactionRequest(const std::vector<uint8_t> &bytes)
{
    const TransactionRequest request = parseTransactionRequest(bytes);
    if (!request.isKnown()) {
        refuseRequest("The SQL stand-in runs local transactions only; distributed transactions "
                      "and savepoints through the transaction manager are not supported.");
        return;
    }
    TokenBuffer tokens;
    std::string failure;
    int32_t failureNumber = 0;
    auto sqlite = [&](const char *sql) {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK && failure.empty()) {
            failureNumber = 50000;
            failure = message ? message : "SQLite failed";
        }
        sqlite3_free(message);
    };
    auto begin = [&] {
        if (m_transactions.count(m_db) > 0) {
            m_transactions.nest(m_db);
        } else {
            sqlite("BEGIN");
            if (failure.empty())
                m_transactions.began();
        }
        m_transactions.tellChange(m_db, false, tokens);
    };
    const int count = m_transactions.count(m_db);
    if (request.type == TransactionRequest::Begin) {
        begin();
    } else if (count == 0) {
        // As the T-SQL statements without a transaction.
        const bool commit = request.type == TransactionRequest::Commit;
        failureNumber = commit ? 3902 : 3903;
        failure = std::string("The ") + (commit ? "COMMIT" : "ROLLBACK") +
                  " TRANSACTION request has no corresponding BEGIN TRANSACTION.";
    } else {
        const bool commit = request.type == TransactionRequest::Commit;
        if (commit && count > 1)
            m_transactions.unnest(m_db);
        else
            sqlite(commit ? "COMMIT" : "ROLLBACK");
        m_transactions.tellChange(m_db, commit, tokens);
        if (request.beginAnother && failure.empty())
            begin();
    }
    if (!failure.empty())
        writeMessage(tokens, true, {failureNumber, 1, 16, failure, m_serverName, 1, {}});
    writeDone(tokens, failure.empty() ? DoneFinal : DoneError, 0, 0);
    m_channel.write(tokens);
    m_channel.endMessage();
    logEvent(std::string(request.type == TransactionRequest::Begin    ? "began"
                         : request.type == TransactionRequest::Commit ? "committed"
                                                                      : "rolled back") +
             " a transaction at the client's request" +
             (failure.empty() ? "" : " (refused: " + failure + ")"));
}

} // namespace standin
