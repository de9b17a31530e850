#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

namespace standin {

// A SQLite failure as SQL Server reports it: its number, its wording with the names filled
// in, and what it does to the batch.
struct SqlServerError {
    int32_t number = 50000;
    uint8_t severity = 16;
    std::string text;
    // Ends only its statement (a duplicate key, a NULL into NOT NULL, a foreign key or
    // check conflict); otherwise the batch ends.
    bool statementOnly = false;
    // Raised inside a trigger: the trigger's name and the line within its text.
    std::string procedure;
    uint32_t procedureLine = 0;
};

// What the failing statement was doing, for the names in the texts.
struct FailedStatement {
    sqlite3 *db = nullptr;
    std::string database; // the current database's name
    std::string_view sql; // the statement's text
};

// SQL Server's number for a SQLite message (102 syntax, 207, 208, 2627, 515, 547, ...;
// 50000 for the rest).
int32_t sqlServerErrorNumber(const std::string &sqliteMessage);

// A failure of SQLite's parser (syntax error, incomplete input, unrecognized token).
bool isSyntaxFailure(const std::string &sqliteMessage);
// A name SQLite could not resolve that SQL Server's compilation of a batch already fails on,
// so that no statement of the batch runs: a column missing from a table that exists (207)
// or an unknown function (195). A missing table is not one: SQL Server resolves it when its
// statement runs (deferred name resolution).
bool stopsCompilation(const std::string &sqliteMessage);

// "Incorrect syntax near 'X'." for a failure of SQLite's parser in `sql`.
std::string syntaxErrorText(const std::string &sqliteMessage, std::string_view sql);

// The whole description of a failure of a statement that ran (or was compiled).
SqlServerError describeSqliteFailure(const FailedStatement &statement, int extendedCode,
                                     const std::string &sqliteMessage);

} // namespace standin
