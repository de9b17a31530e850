#include "sqlerrors.h"

#include "batchtext.h"
#include "textcodec.h"

#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace standin {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string afterPrefix(const std::string &message, std::string_view prefix)
{
    const size_t at = message.find(prefix);
    return at == std::string::npos ? std::string() : message.substr(at + prefix.size());
}

std::string unquoted(std::string name)
{
    if (name.size() >= 2 &&
        (name.front() == '"' || name.front() == '\'' || name.front() == '[' || name.front() == '`'))
        name = name.substr(1, name.size() - 2);
    return name;
}

// "main.T" -> "T": SQLite's own schema name means nothing to a SQL Server client.
std::string withoutMainSchema(const std::string &name)
{
    return startsWith(name, "main.") ? name.substr(5) : name;
}

// Rows of a query's columns as text; nothing when it fails.
std::vector<std::vector<std::string>> query(sqlite3 *db, const std::string &sql,
                                            const std::string &argument = {})
{
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        return rows;
    }
    if (!argument.empty())
        sqlite3_bind_text(statement, 1, argument.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
            row.emplace_back(p ? p : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

// The statement's verb as SQL Server names it (INSERT, UPDATE, DELETE) and the table it
// writes to.
struct Target {
    std::string verb;
    std::string table;
};

Target targetOf(std::string_view sql)
{
    Target target;
    const std::vector<Lexeme> words = lex(sql.substr(0, std::min<size_t>(sql.size(), 4096)));
    if (words.empty())
        return target;
    const std::string first = asciiUpper(words[0].text);
    target.verb = first == "REPLACE" ? "INSERT" : first;
    size_t i = 1;
    auto skipWord = [&](std::string_view w) {
        if (i < words.size() && equalsIgnoringAsciiCase(words[i].text, w)) {
            ++i;
            return true;
        }
        return false;
    };
    if (skipWord("OR"))
        ++i; // OR REPLACE, OR IGNORE, ...
    skipWord("INTO");
    skipWord("FROM");
    if (i < words.size() && words[i].kind == Lexeme::Word)
        target.table = words[i].text;
    return target;
}

// "T.a, T.b" -> T and {a, b}.
void splitColumns(const std::string &list, std::string *table, std::vector<std::string> *columns)
{
    size_t at = 0;
    while (at < list.size()) {
        size_t comma = list.find(", ", at);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string item = list.substr(at, comma - at);
        const size_t dot = item.rfind('.');
        if (dot != std::string::npos) {
            *table = item.substr(0, dot);
            columns->push_back(item.substr(dot + 1));
        } else {
            columns->push_back(item);
        }
        at = comma + 2;
    }
}

bool sameNames(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!equalsIgnoringAsciiCase(a[i], b[i]))
            return false;
    }
    return true;
}

// The name a table's CREATE statement gives its PRIMARY KEY or a UNIQUE constraint on
// `columns` (CONSTRAINT name ...); empty when it gives none.
std::string constraintName(sqlite3 *db, const std::string &table, bool primaryKey,
                           const std::vector<std::string> &columns)
{
    const auto rows =
        query(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", table);
    if (rows.empty())
        return {};
    const std::vector<Lexeme> l = lex(rows[0][0]);
    size_t i = 0;
    while (i < l.size() && !(l[i].kind == Lexeme::Punct && l[i].text == "("))
        ++i;
    // Each part between commas at depth 1: a column or a table constraint.
    while (i < l.size()) {
        const size_t start = ++i;
        int depth = 0;
        while (i < l.size() && !(depth == 0 && l[i].kind == Lexeme::Punct &&
                                 (l[i].text == "," || l[i].text == ")"))) {
            if (l[i].kind == Lexeme::Punct && l[i].text == "(")
                ++depth;
            else if (l[i].kind == Lexeme::Punct && l[i].text == ")")
                --depth;
            ++i;
        }
        const bool tableConstraint =
            start < i && equalsIgnoringAsciiCase(l[start].text, "CONSTRAINT");
        for (size_t k = start; k + 2 < i; ++k) {
            if (l[k].kind != Lexeme::Word || !equalsIgnoringAsciiCase(l[k].text, "CONSTRAINT"))
                continue;
            const bool kindMatches =
                equalsIgnoringAsciiCase(l[k + 2].text, primaryKey ? "PRIMARY" : "UNIQUE");
            if (!kindMatches)
                continue;
            std::vector<std::string> named;
            if (tableConstraint) {
                for (size_t m = k + 3; m < i; ++m) {
                    if (l[m].kind == Lexeme::Word && !equalsIgnoringAsciiCase(l[m].text, "KEY") &&
                        !equalsIgnoringAsciiCase(l[m].text, "ASC") &&
                        !equalsIgnoringAsciiCase(l[m].text, "DESC") &&
                        !equalsIgnoringAsciiCase(l[m].text, "CLUSTERED") &&
                        !equalsIgnoringAsciiCase(l[m].text, "NONCLUSTERED"))
                        named.push_back(l[m].text);
                }
            } else {
                named.push_back(l[start].text);
            }
            if (primaryKey || sameNames(named, columns))
                return l[k + 1].text;
        }
    }
    return {};
}

std::string describeUniqueViolation(const FailedStatement &s, int extendedCode,
                                    const std::string &message, int32_t *number)
{
    std::string table;
    std::vector<std::string> columns;
    splitColumns(afterPrefix(message, "UNIQUE constraint failed: "), &table, &columns);
    if (table.empty()) { // "index 'name'": an index on expressions
        *number = 2601;
        return "Cannot insert duplicate key row with unique index " +
               afterPrefix(message, "UNIQUE constraint failed: index ") + ".";
    }
    char origin = extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY ? 'p' : 0;
    std::string indexName;
    if (!origin) {
        for (const auto &index : query(s.db,
                                       "SELECT name, origin FROM pragma_index_list(?1) WHERE "
                                       "\"unique\"",
                                       table)) {
            std::vector<std::string> indexed;
            for (const auto &column :
                 query(s.db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", index[0]))
                indexed.push_back(column[0]);
            if (sameNames(indexed, columns)) {
                origin = index[1].empty() ? 'u' : index[1][0];
                indexName = index[0];
                break;
            }
        }
    }
    const std::string object = "'dbo." + table + "'";
    if (origin == 'c') {
        *number = 2601;
        return "Cannot insert duplicate key row in object " + object + " with unique index '" +
               indexName + "'.";
    }
    *number = 2627;
    const bool primaryKey = origin == 'p' || origin == 0;
    const std::string name = constraintName(s.db, table, primaryKey, columns);
    return std::string("Violation of ") + (primaryKey ? "PRIMARY KEY" : "UNIQUE KEY") +
           " constraint" + (name.empty() ? "" : " '" + name + "'") +
           ". Cannot insert duplicate key in object " + object + ".";
}

std::string describeForeignKey(const FailedStatement &s, const Target &target)
{
    const std::string where = "The conflict occurred in database \"" + s.database + "\"";
    if (target.verb == "DELETE")
        return "The DELETE statement conflicted with a REFERENCE constraint. " + where + ".";
    const auto keys =
        query(s.db, "SELECT DISTINCT id, \"table\", \"to\" FROM pragma_foreign_key_list(?1)",
              target.table);
    std::string text = "The " + (target.verb.empty() ? std::string("INSERT") : target.verb) +
                       " statement conflicted with a FOREIGN KEY constraint. " + where;
    if (keys.size() == 1)
        text += ", table \"dbo." + keys[0][1] + "\"" +
                (keys[0][2].empty() ? "" : ", column '" + keys[0][2] + "'");
    return text + ".";
}

std::string describeCheck(const FailedStatement &s, const Target &target,
                          const std::string &message)
{
    const std::string what = afterPrefix(message, "CHECK constraint failed: ");
    const bool named = !what.empty() && std::all_of(what.begin(), what.end(), isWordChar);
    std::string text = "The " + (target.verb.empty() ? std::string("INSERT") : target.verb) +
                       " statement conflicted with " +
                       (named ? "the CHECK constraint \"" + what + "\""
                              : "a CHECK constraint" + (what.empty() ? "" : " (" + what + ")")) +
                       ". The conflict occurred in database \"" + s.database + "\"";
    if (!target.table.empty())
        text += ", table \"dbo." + target.table + "\"";
    return text + ".";
}

// The trigger (name, line within its text) that raised `message` with RAISE(), or that
// wrote to `failedTable` when the statement itself writes elsewhere.
bool findTrigger(sqlite3 *db, const std::string &raisedText, const std::string &failedTable,
                 std::string *name, uint32_t *line)
{
    for (const auto &trigger :
         query(db, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY rowid")) {
        const std::string &sql = trigger[1];
        const std::vector<Lexeme> l = lex(sql);
        for (size_t i = 0; i + 1 < l.size(); ++i) {
            bool hit = false;
            if (!raisedText.empty()) {
                hit = equalsIgnoringAsciiCase(l[i].text, "RAISE") && i + 4 < l.size() &&
                      l[i + 4].kind == Lexeme::String && l[i + 4].text == raisedText;
            } else if (!failedTable.empty() && l[i].kind == Lexeme::Word) {
                const bool writes = equalsIgnoringAsciiCase(l[i].text, "INTO") ||
                                    equalsIgnoringAsciiCase(l[i].text, "UPDATE");
                hit = writes && l[i + 1].kind == Lexeme::Word &&
                      equalsIgnoringAsciiCase(l[i + 1].text, failedTable) && i > 0;
                if (hit && equalsIgnoringAsciiCase(l[i].text, "INTO")) {
                    size_t k = i; // back to the INSERT that this INTO belongs to
                    while (k > 0 && !equalsIgnoringAsciiCase(l[k].text, "INSERT") &&
                           !equalsIgnoringAsciiCase(l[k].text, "REPLACE"))
                        --k;
                    i = k;
                }
            }
            if (hit) {
                *name = trigger[0];
                *line = 1 + static_cast<uint32_t>(countLines(sql, 0, l[i].begin));
                return true;
            }
        }
    }
    return false;
}

} // namespace

int32_t sqlServerErrorNumber(const std::string &m)
{
    static const std::pair<std::string_view, int32_t> table[] = {
        {"syntax error", 102},
        {"incomplete input", 102},
        {"unrecognized token", 102},
        {"no such table", 208},
        {"no such view", 208},
        {"no such column", 207},
        {"has no column named", 207},
        {"no such function", 195},
        {"not authorized to use function: ", 195},
        {"string or blob too big", 7119},
        {"out of memory", 701},
        {"already exists", 2714},
        {"UNIQUE constraint failed", 2627},
        {"NOT NULL constraint failed", 515},
        {"FOREIGN KEY constraint failed", 547},
        {"CHECK constraint failed: standin_8152_", 8152},
        {"CHECK constraint failed", 547},
        {"cannot commit - no transaction", 3902},
        {"cannot rollback - no transaction", 3903},
        {"database is locked", 1222},
        {"Conversion failed when converting", 245},
        {"overflowed an", 248},
        {"Arithmetic overflow error", 8115},
        {"Divide by zero error encountered.", 8134},
    };
    for (const auto &[fragment, number] : table) {
        if (m.find(fragment) != std::string::npos)
            return number;
    }
    return 50000;
}

bool isSyntaxFailure(const std::string &m)
{
    return sqlServerErrorNumber(m) == 102;
}

bool stopsCompilation(const std::string &m)
{
    const int32_t number = sqlServerErrorNumber(m);
    return number == 207 || number == 195;
}

std::string syntaxErrorText(const std::string &m, std::string_view sql)
{
    std::string near;
    if (startsWith(m, "near \"")) {
        near = m.substr(6, m.rfind("\": syntax error") - 6);
    } else if (startsWith(m, "unrecognized token: ")) {
        near = unquoted(m.substr(20));
    } else {
        // Incomplete input: SQL Server names the statement's last word.
        for (const Lexeme &l : lex(sql))
            near = l.text;
    }
    // SQLite reads ":name" (a sqlcmd command such as ":setvar") as one parameter; SQL
    // Server stops at its colon.
    if (!near.empty() && near[0] == ':')
        near = ":";
    return "Incorrect syntax near '" + near + "'.";
}

SqlServerError describeSqliteFailure(const FailedStatement &s, int extendedCode,
                                     const std::string &m)
{
    SqlServerError e;
    e.number = sqlServerErrorNumber(m);
    e.text = m;
    const Target target = targetOf(s.sql);
    std::string failedTable;
    switch (e.number) {
    case 102:
        e.severity = 15;
        e.text = syntaxErrorText(m, s.sql);
        break;
    case 208: {
        std::string name = afterPrefix(m, "no such table: ");
        if (name.empty())
            name = afterPrefix(m, "no such view: ");
        e.text = "Invalid object name '" + withoutMainSchema(name) + "'.";
        break;
    }
    case 207: {
        std::string name = afterPrefix(m, "no such column: ");
        if (name.empty())
            name = afterPrefix(m, "has no column named ");
        e.text = "Invalid column name '" + name.substr(name.rfind('.') + 1) + "'.";
        break;
    }
    case 195: {
        // Unknown to SQLite, or one of its own that a client may not use.
        std::string name = afterPrefix(m, "no such function: ");
        if (name.empty())
            name = afterPrefix(m, "not authorized to use function: ");
        e.severity = 15;
        e.text = "'" + name + "' is not a recognized built-in function name.";
        break;
    }
    case 7119:
        e.text = "Attempting to grow LOB beyond maximum allowed size of " +
                 std::to_string(sqlite3_limit(s.db, SQLITE_LIMIT_LENGTH, -1)) + " bytes.";
        break;
    case 701:
        e.severity = 17;
        e.text = "There is insufficient system memory in resource pool 'default' to run this "
                 "query.";
        break;
    case 2714: {
        // "table T already exists", "index I already exists", ...
        const size_t space = m.find(' ');
        const size_t end = m.rfind(" already exists");
        const std::string name =
            space != std::string::npos && end > space ? m.substr(space + 1, end - space - 1) : m;
        e.text = "There is already an object named '" + unquoted(name) + "' in the database.";
        break;
    }
    case 2627: {
        e.text = describeUniqueViolation(s, extendedCode, m, &e.number);
        std::vector<std::string> columns;
        splitColumns(afterPrefix(m, "UNIQUE constraint failed: "), &failedTable, &columns);
        e.statementOnly = true;
        break;
    }
    case 515: {
        std::string table;
        std::vector<std::string> columns;
        splitColumns(afterPrefix(m, "NOT NULL constraint failed: "), &table, &columns);
        failedTable = table;
        e.text = "Cannot insert the value NULL into column '" +
                 (columns.empty() ? std::string() : columns[0]) + "', table '" + s.database +
                 ".dbo." + table + "'; column does not allow nulls. " +
                 (target.verb == "UPDATE" ? "UPDATE" : "INSERT") + " fails.";
        e.statementOnly = true;
        break;
    }
    case 547:
        e.text = m.find("FOREIGN KEY") != std::string::npos ? describeForeignKey(s, target)
                                                            : describeCheck(s, target, m);
        e.statementOnly = true;
        break;
    case 8152:
        // The length check the stand-in gives a column declared CHAR/VARCHAR(n).
        e.text = "String or binary data would be truncated.";
        e.statementOnly = true;
        break;
    case 3902:
        e.text = "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.";
        break;
    case 3903:
        e.text = "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.";
        break;
    case 1222:
        e.text = "Lock request time out period exceeded.";
        break;
    default:
        break;
    }
    if (extendedCode == SQLITE_CONSTRAINT_TRIGGER) {
        // RAISE(ABORT, 'text') in a trigger: as RAISERROR there, the statement ends.
        e.number = 50000;
        e.text = m;
        e.statementOnly = true;
        findTrigger(s.db, m, {}, &e.procedure, &e.procedureLine);
    } else if (!failedTable.empty() && !target.table.empty() &&
               !equalsIgnoringAsciiCase(failedTable, target.table)) {
        findTrigger(s.db, {}, failedTable, &e.procedure, &e.procedureLine);
    }
    return e;
}

} // namespace standin
