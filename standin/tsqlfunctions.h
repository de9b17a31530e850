#pragma once

#include <optional>
#include <string>

struct sqlite3;

namespace standin {

// Registers the T-SQL functions scripts use most on a connection: GETDATE(),
// GETUTCDATE(), LEN(s), NEWID(), DATALENGTH(x), and standin_isnull(a, b) and
// standin_convert(type, value[, style]), which ISNULL, CONVERT and some CASTs are
// rewritten to (see tsqlrewrite.h).
void registerTsqlFunctions(sqlite3 *db);

// SQL Server's rules for the conversions standin_convert makes, as plain functions.
// Each returns the converted value, or nullopt with SQL Server's message in `error`.
// `type` is as written in the batch: int, bigint, smallint, tinyint, nvarchar(n),
// varchar(n), nchar(n), char(n) (n a number or max; no length means 30).
std::optional<long long> convertTextToInteger(const std::string &text, const std::string &type,
                                              std::string *error);
std::optional<std::string> convertToCharacters(const std::string &text, bool isNumber,
                                               const std::string &type, std::string *error);
// LEN: characters (UTF-16 units, as SQL Server counts them) without trailing blanks.
long long tsqlLength(const std::string &utf8);

} // namespace standin
