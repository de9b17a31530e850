#include "databasefiles.h"

#include "textcodec.h"

#include <sqlite3.h>
#include <stdexcept>
#include <system_error>

namespace standin {

namespace fs = std::filesystem;

bool isAcceptableDatabaseName(const std::string &name)
{
    if (name.empty() || name.size() > 128 || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

std::optional<fs::path> findDatabaseFile(const fs::path &dataDir, const std::string &name)
{
    if (!isAcceptableDatabaseName(name))
        return std::nullopt;
    std::error_code ec;
    const fs::path exact = dataDir / (name + ".sqlite");
    if (fs::is_regular_file(exact, ec))
        return exact;
    const std::string wanted = asciiUpper(name + ".sqlite");
    for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (asciiUpper(it->path().filename().string()) == wanted && it->is_regular_file(ec))
            return it->path();
    }
    return std::nullopt;
}

void ensureMasterDatabase(const fs::path &dataDir)
{
    if (findDatabaseFile(dataDir, "master"))
        return;
    std::string error;
    sqlite3 *db = openDatabaseFile(dataDir / "master.sqlite", true, &error);
    if (!db)
        throw std::runtime_error("cannot create the master database: " + error);
    sqlite3_close(db);
}

sqlite3 *openDatabaseFile(const fs::path &file, bool create, std::string *error)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(
        file.c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    char *message = nullptr;
    if (sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;",
                     nullptr, nullptr, &message) != SQLITE_OK) {
        if (error)
            *error = message ? message : "cannot set up the database file";
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

} // namespace standin
