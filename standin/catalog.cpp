#include "catalog.h"

#include "textcodec.h"

#include <cstdlib>
#include <sqlite3.h>
#include <string>

namespace standin {

namespace {

// 'dbo.T', '[dbo].[T]', 'T' -> T; another schema -> empty (it names nothing here).
std::string objectName(std::string name)
{
    auto unbracket = [](std::string part) {
        if (part.size() >= 2 && ((part.front() == '[' && part.back() == ']') ||
                                 (part.front() == '"' && part.back() == '"')))
            part = part.substr(1, part.size() - 2);
        return part;
    };
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return unbracket(name);
    if (!equalsIgnoringAsciiCase(unbracket(name.substr(0, dot)), "dbo"))
        return {};
    return unbracket(name.substr(dot + 1));
}

std::string textArgument(sqlite3_value *value)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return p ? p : "";
}

void objectIdFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    const std::string name = objectName(textArgument(argv[0]));
    std::string type = argc > 1 ? asciiUpper(textArgument(argv[1])) : std::string();
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    const char *sqliteType = type == "U"    ? "table"
                             : type == "V"  ? "view"
                             : type == "TR" ? "trigger"
                             : type.empty() ? nullptr
                                            : "";
    if (name.empty() || (sqliteType && !*sqliteType)) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_stmt *statement = nullptr;
    const char *sql = "SELECT rowid FROM sqlite_master WHERE name = ?1 COLLATE NOCASE AND "
                      "type IN ('table', 'view', 'trigger') AND (?2 IS NULL OR type = ?2)";
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(context), sql, -1, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        sqlite3_result_error(context, "OBJECT_ID could not read the schema", -1);
        return;
    }
    sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqliteType)
        sqlite3_bind_text(statement, 2, sqliteType, -1, SQLITE_STATIC);
    if (sqlite3_step(statement) == SQLITE_ROW)
        sqlite3_result_int64(context, sqlite3_column_int64(statement, 0));
    else
        sqlite3_result_null(context);
    sqlite3_finalize(statement);
}

// A declared type's length as SQL Server's COL_LENGTH gives it.
long long declaredLength(const std::string &declared)
{
    const std::string type = asciiUpper(declared);
    const size_t open = type.find('(');
    const std::string name = type.substr(0, open);
    long long length = 0;
    if (open != std::string::npos) {
        const std::string inside = type.substr(open + 1, type.find_first_of(",)", open) - open - 1);
        if (inside.find("MAX") != std::string::npos || inside == "2147483647")
            return -1;
        length = std::atoll(inside.c_str());
    }
    if (name == "NVARCHAR" || name == "NCHAR")
        return open == std::string::npos ? 2 : 2 * length;
    if (name == "VARCHAR" || name == "CHAR" || name == "VARBINARY" || name == "BINARY")
        return open == std::string::npos ? 1 : length;
    if (name == "INT" || name == "INTEGER" || name == "REAL")
        return 4;
    if (name == "BIGINT" || name == "FLOAT" || name == "DATETIME" || name == "MONEY")
        return 8;
    if (name == "SMALLINT")
        return 2;
    if (name == "TINYINT" || name == "BIT")
        return 1;
    if (name == "UNIQUEIDENTIFIER")
        return 16;
    if (name == "TEXT" || name == "NTEXT" || name == "IMAGE")
        return 16;
    return 8;
}

void colLengthFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const std::string table = objectName(textArgument(argv[0]));
    const std::string column = textArgument(argv[1]);
    sqlite3_stmt *statement = nullptr;
    const char *sql = "SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE";
    if (table.empty() || sqlite3_prepare_v2(sqlite3_context_db_handle(context), sql, -1, &statement,
                                            nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        sqlite3_result_null(context);
        return;
    }
    sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, column.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto *type = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        sqlite3_result_int64(context, declaredLength(type ? type : ""));
    } else
        sqlite3_result_null(context);
    sqlite3_finalize(statement);
}

constexpr const char *kViews =
    "CREATE TEMP VIEW standin_sys_objects AS SELECT name, rowid AS object_id, 1 AS schema_id, "
    "0 AS parent_object_id, CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END "
    "AS type, CASE type WHEN 'table' THEN 'USER_TABLE' WHEN 'view' THEN 'VIEW' ELSE "
    "'SQL_TRIGGER' END AS type_desc, 0 AS is_ms_shipped FROM main.sqlite_master WHERE type IN "
    "('table', 'view', 'trigger') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\';"
    "CREATE TEMP VIEW standin_sysobjects AS SELECT name, object_id AS id, type AS xtype, type, "
    "1 AS uid, 0 AS parent_obj, CASE type WHEN 'U' THEN 3 WHEN 'V' THEN 2 ELSE 8 END AS sysstat "
    "FROM standin_sys_objects;"
    "CREATE TEMP VIEW standin_sys_tables AS SELECT * FROM standin_sys_objects WHERE type = 'U';"
    "CREATE TEMP VIEW standin_sys_views AS SELECT * FROM standin_sys_objects WHERE type = 'V';"
    "CREATE TEMP VIEW standin_sys_triggers AS SELECT * FROM standin_sys_objects WHERE type = "
    "'TR';"
    "CREATE TEMP VIEW standin_sys_columns AS SELECT o.object_id AS object_id, c.name AS name, "
    "c.cid + 1 AS column_id, CASE WHEN c.\"notnull\" THEN 0 ELSE 1 END AS is_nullable FROM "
    "standin_sys_objects AS o, pragma_table_info(o.name) AS c WHERE o.type IN ('U', 'V');"
    "CREATE TEMP VIEW standin_information_schema_tables AS SELECT db_name() AS TABLE_CATALOG, "
    "'dbo' AS TABLE_SCHEMA, name AS TABLE_NAME, CASE type WHEN 'U' THEN 'BASE TABLE' ELSE "
    "'VIEW' END AS TABLE_TYPE FROM standin_sys_objects WHERE type IN ('U', 'V');"
    "CREATE TEMP VIEW standin_information_schema_columns AS SELECT db_name() AS TABLE_CATALOG, "
    "'dbo' AS TABLE_SCHEMA, o.name AS TABLE_NAME, c.name AS COLUMN_NAME, c.cid + 1 AS "
    "ORDINAL_POSITION, CASE WHEN c.\"notnull\" THEN 'NO' ELSE 'YES' END AS IS_NULLABLE, "
    "c.type AS DATA_TYPE FROM standin_sys_objects AS o, pragma_table_info(o.name) AS c WHERE "
    "o.type IN ('U', 'V');";

} // namespace

bool registerCatalog(sqlite3 *db)
{
    const int flags = SQLITE_UTF8;
    sqlite3_create_function(db, "object_id", 1, flags, nullptr, objectIdFunction, nullptr, nullptr);
    sqlite3_create_function(db, "object_id", 2, flags, nullptr, objectIdFunction, nullptr, nullptr);
    sqlite3_create_function(db, "col_length", 2, flags, nullptr, colLengthFunction, nullptr,
                            nullptr);
    return sqlite3_exec(db, kViews, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace standin
