#include "sqlitesandbox.h"

#include "textcodec.h"

#include <algorithm>
#include <sqlite3.h>
#include <string>

namespace standin {

namespace {

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return equalsIgnoringAsciiCase(word, w); });
}

// The pragmas the stand-in's own error descriptions read through table-valued functions
// (pragma_index_list and the like): they only read the schema.
bool isSchemaReadingPragma(std::string_view name)
{
    return isOneOf(name, {"index_list", "index_info", "index_xinfo", "foreign_key_list",
                          "table_info", "table_xinfo"});
}

// Arguments: an action's object (a pragma's name) and, for SQLITE_FUNCTION, the function's.
int authorize(void *, int action, const char *first, const char *second, const char *, const char *)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        return first && isSchemaReadingPragma(first) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        return second && isRefusedFunction(second) ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

} // namespace

bool isSqliteOnlyStatement(std::string_view firstWord)
{
    return isOneOf(firstWord, {"VACUUM", "ATTACH", "DETACH", "PRAGMA", "REINDEX", "ANALYZE",
                               "EXPLAIN", "REPLACE", "SAVEPOINT", "RELEASE", "VALUES"});
}

bool isRefusedFunction(std::string_view name)
{
    return isOneOf(name, {"zeroblob", "randomblob", "load_extension", "readfile", "writefile",
                          "edit", "fts3_tokenizer", "sqlite_version", "sqlite_source_id",
                          "sqlite_compileoption_get", "sqlite_compileoption_used", "sqlite_offset",
                          "sqlite_dbpage", "randomness", "unlikely", "likely", "likelihood"});
}

// printf and format stay SQLite's for SQLite's own statements (ALTER TABLE ... ADD rewrites
// the schema with printf, and the authorizer cannot tell that from a client's call); a
// client's call gets this function of the same name, which fails when it runs.
void refusedWhenRun(sqlite3_context *context, int, sqlite3_value **)
{
    const std::string message =
        std::string("no such function: ") + static_cast<const char *>(sqlite3_user_data(context));
    sqlite3_result_error(context, message.c_str(), -1);
}

void confineConnection(sqlite3 *db, int maxValueBytes)
{
    for (const char *name : {"printf", "format"})
        sqlite3_create_function(db, name, -1, SQLITE_UTF8, const_cast<char *>(name), refusedWhenRun,
                                nullptr, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, maxValueBytes);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_set_authorizer(db, authorize, nullptr);
}

void limitSqliteMemory()
{
    sqlite3_hard_heap_limit64(kSqliteHeapLimit);
}

} // namespace standin
