#pragma once

#include "sqlerrors.h"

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

// The name of a statement that must begin its batch (CREATE VIEW, CREATE TRIGGER, CREATE
// PROCEDURE, CREATE FUNCTION and their ALTER forms), as SQL Server's error 111 names it;
// empty for any other statement.
std::string batchLeadingStatement(std::string_view statement);

} // namespace standin
