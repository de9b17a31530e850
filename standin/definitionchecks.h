#pragma once

#include "sqlerrors.h"

#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;

namespace standin {

// What SQL Server checks when a definition runs and SQLite lets pass or words otherwise:
// - CREATE TABLE with a type SQL Server does not know (2715), or a REFERENCES to a table
//   that does not exist (1767, then 1750);
// - CREATE VIEW over a table, column or function that does not exist (208, 207, 195): its
//   query is compiled now, where SQLite would wait for the view's first use;
// - DROP TABLE or DROP VIEW of one that does not exist (3701);
// - CREATE INDEX on a table that does not exist (1088).
// `statement` is one statement of the batch as SQLite gets it. Empty: nothing to object to.
std::vector<SqlServerError> checkDefinition(sqlite3 *db, const std::string &database,
                                            std::string_view statement);

// SET IDENTITY_INSERT of a table that does not exist (1088); `table` as written, maybe
// with its schema (a schema other than dbo names no table here).
std::optional<SqlServerError> checkIdentityInsertTarget(sqlite3 *db, const std::string &table);

// The name of a statement that must begin its batch (CREATE VIEW, CREATE TRIGGER, CREATE
// PROCEDURE, CREATE FUNCTION, their ALTER forms, CREATE SCHEMA), as SQL Server's error 111
// names it; empty for any other statement.
std::string batchLeadingStatement(std::string_view statement);

// Whether the statement is a T-SQL form SQL Server runs and the stand-in cannot (IF,
// DECLARE, EXEC, BEGIN ... END, CREATE PROCEDURE, ALTER TABLE ... ADD CONSTRAINT, ...):
// SQLite's syntax error there says nothing of the rest of the batch.
bool isUnsupportedForm(std::string_view statement);

// A failure SQL Server's parser meets in `text` from `from` on, in the order it meets them:
// a line that begins with ':' (a sqlcmd command; 102) or a statement that must begin its
// batch (111), each where it begins a line. `line` is the line of `from`.
struct ParseFailure {
    int32_t number = 0;
    std::string text;
    unsigned line = 0;
};
std::optional<ParseFailure> laterParseFailure(std::string_view text, size_t from, unsigned line);

} // namespace standin
