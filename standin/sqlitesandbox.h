#pragma once

#include <cstddef>
#include <string_view>

struct sqlite3;

namespace standin {

// What a client may reach of SQLite through the stand-in: only what SQL Server also has.
// SQLite's own statements, pragmas and functions would let a logged-in client write files
// anywhere the process can (VACUUM INTO, ATTACH), read other SQLite files, or grow the
// process without bound with one value (zeroblob, randomblob, printf widths).

// All SQLite memory of the process together (every connection's caches, statements and
// values): past it an allocation fails and the statement ends with error 701.
constexpr long long kSqliteHeapLimit = 1024LL * 1024 * 1024;

// Confines a client's connection: an authorizer refusing ATTACH, DETACH, virtual tables,
// the pragmas that change anything and SQLite's functions SQL Server lacks; no database
// may be attached (VACUUM needs one, so VACUUM INTO cannot write a file); a text or blob
// (a value, a literal, a row) of more than `maxValueBytes` fails its statement (SQL Server's
// 7119 names its own, larger, limit the same way); SQLite's defensive mode (no writable
// schema). Call after the connection's own pragmas have run.
void confineConnection(sqlite3 *db, int maxValueBytes);

// Bounds SQLite's memory in the whole process (kSqliteHeapLimit); call once at start.
void limitSqliteMemory();

// A first word SQLite takes for a statement of its own that T-SQL does not have (VACUUM,
// ATTACH, DETACH, PRAGMA, REINDEX, ANALYZE, EXPLAIN, REPLACE, SAVEPOINT, RELEASE, ...):
// SQL Server's syntax error names it.
bool isSqliteOnlyStatement(std::string_view firstWord);

// A function SQLite has and SQL Server does not, refused as SQL Server refuses an unknown
// function (195) when the statement is compiled. (printf and format, which SQLite's own
// ALTER TABLE uses, are refused when the statement runs instead.)
bool isRefusedFunction(std::string_view name);

} // namespace standin
