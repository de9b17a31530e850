// BEGIN TRAN, COMMIT and ROLLBACK with SQL Server's nesting (@@TRANCOUNT), and CREATE
// DATABASE, one of the statements SQL Server refuses inside a transaction (226).
#include "batchrunner.h"

#include "databasefiles.h"
#include "session.h"

#include <sqlite3.h>

namespace standin {

BatchRunner::Flow BatchRunner::runTransactionStatement(const std::string &command)
{
    sqlite3 *db = m_session.database();
    TransactionCount &transactions = m_session.transactions();
    const int count = transactions.count(db);
    m_transactionBefore = count > 0;
    if (command == "BEGIN") {
        if (count > 0) {
            transactions.nest(db);
            finishStatement({DoneFinal, CommandNone, 0});
            return Flow::Next;
        }
        const Flow flow = runSimpleSqlite("BEGIN");
        if (transactions.count(db) > 0)
            transactions.began();
        return flow;
    }
    if (command == "COMMIT" && count > 1) {
        transactions.unnest(db);
        finishStatement({DoneFinal, CommandNone, 0});
        return Flow::Next;
    }
    // The outermost COMMIT, any ROLLBACK (it rolls back every level), and either without a
    // transaction, which SQLite refuses as SQL Server does (3902, 3903).
    return runSimpleSqlite(command == "COMMIT" ? "COMMIT" : "ROLLBACK");
}

BatchRunner::Flow BatchRunner::runCreateDatabase(const std::vector<Lexeme> &words)
{
    sqlite3 *db = m_session.database();
    const std::string &name = words.back().text;
    auto fail = [&](int32_t number, const std::string &text) {
        sendMessage(true, number, 16, 1, text);
        finishStatement({DoneError, CommandNone, 0});
        if (m_session.xactAbort() && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return Flow::EndBatch;
    };
    if (m_session.transactions().count(db) > 0)
        return fail(226,
                    "CREATE DATABASE statement not allowed within multi-statement transaction.");
    const std::filesystem::path &folder = m_session.options().dataDir;
    if (!isAcceptableDatabaseName(name))
        return fail(50000, "The SQL stand-in keeps a database as a file of its data folder; '" +
                               name + "' cannot name one.");
    if (findDatabaseFile(folder, name))
        return fail(1801,
                    "Database '" + name + "' already exists. Choose a different database name.");
    std::string error;
    sqlite3 *created = openDatabaseFile(folder / (name + ".sqlite"), true, &error);
    if (!created)
        return fail(50000,
                    "The SQL stand-in could not create the database '" + name + "': " + error);
    sqlite3_close(created);
    finishStatement({DoneFinal, CommandNone, 0});
    return Flow::Next;
}

} // namespace standin
