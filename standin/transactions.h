#pragma once

#include "tdstokens.h"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace standin {

// SQL Server's transaction count (@@TRANCOUNT) over one SQLite connection. SQL Server
// nests BEGIN TRAN: only the outermost one begins the transaction, only the COMMIT that
// brings the count back to 0 commits it, and any ROLLBACK rolls the whole of it back.
// SQLite has one level, so the count is kept here beside SQLite's own state; SQLite may end
// the transaction on its own (XACT_ABORT's rollback, a trigger's RAISE(ROLLBACK), a
// ROLLBACK), and the count is then 0 whatever it was.
class TransactionCount {
public:
    // 0 when SQLite has no transaction open. A transaction begun with SQLite's own `BEGIN`
    // counts 1.
    int count(sqlite3 *db) const;
    // After SQLite's transaction was begun: the count is 1.
    void began() { m_nested = 1; }
    // An inner BEGIN TRAN, an inner COMMIT: only the count changes.
    void nest(sqlite3 *db) { m_nested = count(db) + 1; }
    void unnest(sqlite3 *db) { m_nested = count(db) - 1; }

    // What the client was last told (ENVCHANGE begin, commit, rollback), so that it learns of
    // every change once, as SQL Server tells it: after each statement and each
    // transaction-manager request, the change since then is written to `out`. `committed`
    // says how a transaction that ended ended (COMMIT, else rolled back).
    void tellChange(sqlite3 *db, bool committed, TokenBuffer &out);

private:
    int m_nested = 0;
    uint64_t m_toldDescriptor = 0; // 0: the client knows of no open transaction
    uint64_t m_lastDescriptor = 0;
};

// The request of a transaction-manager message (TDS packet type 0x0E; what FreeTDS sends
// when an ODBC application turns autocommit off, commits or rolls back), the bytes after its
// ALL_HEADERS.
struct TransactionRequest {
    enum Type : uint16_t {
        Begin = 5,    // TM_BEGIN_XACT
        Commit = 7,   // TM_COMMIT_XACT
        Rollback = 8, // TM_ROLLBACK_XACT
    };
    uint16_t type = 0;
    // COMMIT and ROLLBACK may ask for a new transaction at once (fBeginXact), as a client
    // with autocommit off does.
    bool beginAnother = false;
    bool isKnown() const { return type == Begin || type == Commit || type == Rollback; }
};
// Throws ProtocolError when the bytes are cut short. Other request types (distributed
// transactions, savepoints) come back with their type, for the server to refuse.
TransactionRequest parseTransactionRequest(const std::vector<uint8_t> &bytes);

} // namespace standin
