#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct sqlite3;

namespace standin {

// A database exists exactly when DIR/NAME.sqlite does. Names are matched without regard
// to letter case, as SQL Server's default collation does; a name that could leave the
// folder (separators, "..") names no database.
std::optional<std::filesystem::path> findDatabaseFile(const std::filesystem::path &dataDir,
                                                      const std::string &name);
bool isAcceptableDatabaseName(const std::string &name);

// Creates master.sqlite when missing (throws std::runtime_error when it cannot).
void ensureMasterDatabase(const std::filesystem::path &dataDir);

// Opens a database file for one connection: WAL journal, synchronous=NORMAL (a test tool
// trades durability on power loss for speed), a busy time-out for concurrent writers and
// enforced foreign keys. Returns nullptr and fills `error` on failure.
sqlite3 *openDatabaseFile(const std::filesystem::path &file, bool create, std::string *error);

} // namespace standin
