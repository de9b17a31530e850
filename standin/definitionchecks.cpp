#include "definitionchecks.h"

#include "batchtext.h"
#include "textcodec.h"

#include <algorithm>
#include <sqlite3.h>

namespace standin {

namespace {

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return equalsIgnoringAsciiCase(word, w); });
}

// SQL Server's system data types and their synonyms (no user-defined types here).
bool isKnownType(std::string_view name)
{
    return isOneOf(name, {"bigint",    "binary",     "bit",
                          "char",      "character",  "date",
                          "datetime",  "datetime2",  "datetimeoffset",
                          "dec",       "decimal",    "float",
                          "geography", "geometry",   "hierarchyid",
                          "image",     "int",        "integer",
                          "money",     "national",   "nchar",
                          "ntext",     "numeric",    "nvarchar",
                          "real",      "rowversion", "smalldatetime",
                          "smallint",  "smallmoney", "sql_variant",
                          "sysname",   "text",       "time",
                          "timestamp", "tinyint",    "uniqueidentifier",
                          "varbinary", "varchar",    "xml"});
}

// Words that may follow a column's name where its type would stand.
bool beginsColumnConstraint(std::string_view word)
{
    return isOneOf(word, {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "DEFAULT", "REFERENCES", "UNIQUE",
                          "CHECK", "IDENTITY", "COLLATE", "AS", "GENERATED"});
}

bool tableExists(sqlite3 *db, const std::string &name)
{
    sqlite3_stmt *statement = nullptr;
    const char *sql = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                      "COLLATE NOCASE UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = "
                      "'table' AND name = ?1 COLLATE NOCASE";
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return true; // cannot tell: SQLite itself will say
    }
    sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    return found;
}

bool objectExists(sqlite3 *db, const std::string &type, const std::string &name)
{
    sqlite3_stmt *statement = nullptr;
    const char *sql = "SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2 COLLATE NOCASE "
                      "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = ?1 AND name = ?2 "
                      "COLLATE NOCASE";
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return true;
    }
    sqlite3_bind_text(statement, 1, type.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    return found;
}

SqlServerError error(int32_t number, uint8_t severity, std::string text, bool statementOnly = false)
{
    SqlServerError e;
    e.number = number;
    e.severity = severity;
    e.text = std::move(text);
    e.statementOnly = statementOnly;
    return e;
}

// A name at words[i], maybe schema-qualified (a.b): its last part; i moves past it.
std::string takeName(const std::vector<Lexeme> &words, size_t &i)
{
    std::string name;
    while (i < words.size() && words[i].kind == Lexeme::Word) {
        name = words[i++].text;
        if (i < words.size() && isPunct(words[i], '.'))
            ++i;
        else
            break;
    }
    return name;
}

std::vector<SqlServerError> checkCreateTable(sqlite3 *db, const std::vector<Lexeme> &w, size_t i)
{
    if (i + 2 < w.size() && isWord(w[i], "IF") && isWord(w[i + 1], "NOT") &&
        isWord(w[i + 2], "EXISTS"))
        i += 3;
    const std::string table = takeName(w, i);
    if (i >= w.size() || !isPunct(w[i], '('))
        return {}; // CREATE TABLE ... AS SELECT, or SQLite's syntax error
    ++i;
    int column = 0;
    while (i < w.size()) {
        // One part, up to its comma or the closing parenthesis.
        size_t end = i;
        for (int depth = 0; end < w.size(); ++end) {
            if (isPunct(w[end], '('))
                ++depth;
            else if (isPunct(w[end], ')') && depth-- == 0)
                break;
            else if (depth == 0 && isPunct(w[end], ','))
                break;
        }
        const bool tableConstraint =
            w[i].kind == Lexeme::Word &&
            isOneOf(w[i].text, {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "INDEX"});
        if (!tableConstraint && w[i].kind == Lexeme::Word) {
            ++column;
            size_t t = i + 1;
            if (t < end && w[t].kind == Lexeme::Word && !beginsColumnConstraint(w[t].text)) {
                std::string type = w[t].text;
                bool known = isKnownType(type) && !(t + 1 < end && isPunct(w[t + 1], '.'));
                if (isWord(w[t], "double"))
                    known = t + 1 < end && isWord(w[t + 1], "precision");
                if (t + 2 < end && isPunct(w[t + 1], '.'))
                    type += "." + w[t + 2].text;
                if (!known)
                    return {error(2715, 16,
                                  "Column, parameter, or variable #" + std::to_string(column) +
                                      ": Cannot find data type " + type + ".")};
            }
        }
        std::string constraint;
        for (size_t k = i; k < end; ++k) {
            if (isWord(w[k], "CONSTRAINT") && k + 1 < end)
                constraint = w[k + 1].text;
            if (!isWord(w[k], "REFERENCES"))
                continue;
            size_t n = k + 1;
            const std::string referenced = takeName(w, n);
            if (referenced.empty() || equalsIgnoringAsciiCase(referenced, table) ||
                tableExists(db, referenced))
                continue;
            return {error(1767, 16,
                          "Foreign key " + (constraint.empty() ? "" : "'" + constraint + "' ") +
                              "references invalid table '" + referenced + "'."),
                    error(1750, 16, "Could not create constraint or index. See previous errors.")};
        }
        if (end >= w.size() || isPunct(w[end], ')'))
            break;
        i = end + 1;
    }
    return {};
}

std::vector<SqlServerError> checkCreateView(sqlite3 *db, const std::string &database,
                                            std::string_view statement,
                                            const std::vector<Lexeme> &w)
{
    // The query after the first AS outside parentheses.
    int depth = 0;
    for (const Lexeme &l : w) {
        if (isPunct(l, '('))
            ++depth;
        else if (isPunct(l, ')'))
            --depth;
        else if (depth == 0 && isWord(l, "AS")) {
            const std::string_view query = statement.substr(l.end);
            sqlite3_stmt *prepared = nullptr;
            const int rc = sqlite3_prepare_v2(db, query.data(), static_cast<int>(query.size()),
                                              &prepared, nullptr);
            sqlite3_finalize(prepared);
            if (rc == SQLITE_OK)
                return {};
            const std::string message = sqlite3_errmsg(db);
            if (isSyntaxFailure(message))
                return {}; // SQLite's own CREATE VIEW says it better
            return {describeSqliteFailure({db, database, query}, sqlite3_extended_errcode(db),
                                          message)};
        }
    }
    return {};
}

} // namespace

std::vector<SqlServerError> checkDefinition(sqlite3 *db, const std::string &database,
                                            std::string_view statement)
{
    Lexeme first;
    if (!nextLexeme(statement, 0, first) || first.kind != Lexeme::Word ||
        !(isWord(first, "CREATE") || isWord(first, "DROP")))
        return {};
    const std::vector<Lexeme> w = lex(statement);
    size_t i = 1;
    if (isWord(first, "DROP")) {
        if (i >= w.size() || !(isWord(w[i], "TABLE") || isWord(w[i], "VIEW")))
            return {};
        const std::string kind = isWord(w[i], "TABLE") ? "table" : "view";
        ++i;
        if (i + 1 < w.size() && isWord(w[i], "IF") && isWord(w[i + 1], "EXISTS"))
            return {};
        size_t at = i;
        const std::string name = takeName(w, at);
        if (name.empty() || objectExists(db, kind, name))
            return {};
        return {error(3701, 11,
                      "Cannot drop the " + kind + " '" + name +
                          "', because it does not exist or you do not have permission.",
                      true)};
    }
    if (i < w.size() && isWord(w[i], "UNIQUE"))
        ++i;
    if (i < w.size() && (isWord(w[i], "TEMP") || isWord(w[i], "TEMPORARY")))
        ++i;
    if (i >= w.size())
        return {};
    if (isWord(w[i], "TABLE"))
        return checkCreateTable(db, w, i + 1);
    if (isWord(w[i], "VIEW"))
        return checkCreateView(db, database, statement, w);
    if (isWord(w[i], "INDEX")) {
        // CREATE INDEX name ON table (...)
        for (size_t k = i + 1; k < w.size(); ++k) {
            if (!isWord(w[k], "ON"))
                continue;
            size_t at = k + 1;
            const std::string table = takeName(w, at);
            if (table.empty() || tableExists(db, table))
                return {};
            return {error(1088, 16,
                          "Cannot find the object \"" + table +
                              "\" because it does not exist or you do not have permissions.")};
        }
    }
    return {};
}

std::optional<SqlServerError> checkIdentityInsertTarget(sqlite3 *db, const std::string &table)
{
    if (table.find('.') == std::string::npos && tableExists(db, table))
        return std::nullopt;
    return error(1088, 16,
                 "Cannot find the object \"" + table +
                     "\" because it does not exist or you do not have permissions.");
}

std::string batchLeadingStatement(std::string_view statement)
{
    Lexeme first, second;
    if (!nextLexeme(statement, 0, first) || !(isWord(first, "CREATE") || isWord(first, "ALTER")) ||
        !nextLexeme(statement, first.end, second))
        return {};
    if (isWord(second, "OR")) { // CREATE OR ALTER
        Lexeme alter;
        if (!nextLexeme(statement, second.end, alter) || !isWord(alter, "ALTER") ||
            !nextLexeme(statement, alter.end, second))
            return {};
    }
    const std::string verb = asciiUpper(first.text);
    if (isWord(second, "VIEW"))
        return verb + " VIEW";
    if (isWord(second, "TRIGGER"))
        return verb + " TRIGGER";
    if (isWord(second, "PROCEDURE") || isWord(second, "PROC"))
        return "CREATE/ALTER PROCEDURE";
    if (isWord(second, "FUNCTION"))
        return verb + " FUNCTION";
    if (isWord(second, "SCHEMA") && verb == "CREATE")
        return "CREATE SCHEMA";
    return {};
}

bool isUnsupportedForm(std::string_view statement)
{
    Lexeme first, second;
    if (!nextLexeme(statement, 0, first) || first.kind != Lexeme::Word)
        return false;
    if (isOneOf(first.text,
                {"IF",      "ELSE",     "DECLARE", "WHILE",    "EXEC",       "EXECUTE", "BEGIN",
                 "END",     "RETURN",   "BREAK",   "CONTINUE", "GRANT",      "DENY",    "REVOKE",
                 "MERGE",   "TRUNCATE", "GOTO",    "THROW",    "CHECKPOINT", "DBCC",    "BACKUP",
                 "RESTORE", "OPEN",     "FETCH",   "CLOSE",    "DEALLOCATE"}))
        return true;
    if (!nextLexeme(statement, first.end, second) || second.kind != Lexeme::Word)
        return false;
    if (isWord(first, "UPDATE") && isWord(second, "STATISTICS"))
        return true;
    if (isWord(first, "ALTER") && (isWord(second, "TABLE") || isWord(second, "DATABASE")))
        return true;
    return isOneOf(first.text, {"CREATE", "ALTER", "DROP"}) &&
           isOneOf(second.text, {"PROCEDURE", "PROC", "FUNCTION", "SCHEMA", "TYPE", "DATABASE",
                                 "LOGIN", "USER", "ROLE", "SYNONYM", "SEQUENCE", "OR"});
}

std::optional<ParseFailure> laterParseFailure(std::string_view text, size_t from, unsigned line)
{
    size_t countedTo = from;
    Lexeme l;
    for (size_t pos = from; nextLexeme(text, pos, l); pos = l.end) {
        if (!beginsLine(text, l.begin))
            continue;
        std::string failure;
        int32_t number = 0;
        if (isPunct(l, ':')) {
            number = 102;
            failure = "Incorrect syntax near ':'.";
        } else if (l.kind == Lexeme::Word && (isWord(l, "CREATE") || isWord(l, "ALTER"))) {
            const std::string leading = batchLeadingStatement(text.substr(l.begin, 256));
            if (!leading.empty()) {
                number = 111;
                failure = "'" + leading + "' must be the first statement in a query batch.";
            }
        }
        if (number == 0)
            continue;
        line += static_cast<unsigned>(countLines(text, countedTo, l.begin));
        return ParseFailure{number, failure, line};
    }
    return std::nullopt;
}

} // namespace standin
