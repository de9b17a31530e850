#pragma once

#include <string>
#include <string_view>

namespace standin {

// Turns the T-SQL forms that SQLite cannot parse into ones it can, outside strings,
// comments and quoted names, keeping every line break where it was (error lines stay
// right):
// - N'..' literals lose their N (any letter case; `xN'..'` is left alone);
// - the schema `dbo` (dbo.Name, [dbo].[Name], dbo.[Name], "dbo".Name) is dropped, since
//   each database is one SQLite file; other schemas are left for SQLite to refuse;
// - @@VERSION, @@SPID and @@TRANCOUNT become calls of functions the stand-in registers;
// - ISNULL(a, b) becomes standin_isnull(a, b) (ISNULL is an operator in SQLite);
// - CONVERT(type, value[, style]) becomes standin_convert('type', value[, style]), since
//   SQLite would read the type as a column name, and CAST(value AS type) does too for
//   the integer and character types, whose SQL Server rules (failure on text that is no
//   number, truncation to the length) SQLite's CAST does not follow;
// - a CREATE TABLE column declared CHAR, VARCHAR, NCHAR or NVARCHAR(n) gets, right after
//   its type, CONSTRAINT "standin_8152_column" CHECK (...) refusing text longer than n
//   characters (trailing blanks aside), which the error mapping reports as 8152.
// - the divisor of `/` and `%` becomes standin_nonzero(divisor), which fails with SQL
//   Server's 8134 where SQLite would give NULL; divisions inside CREATE TABLE, CREATE
//   INDEX and ALTER TABLE, and divisors of forms not known here, are left alone.
std::string rewriteForSqlite(std::string text);

} // namespace standin
