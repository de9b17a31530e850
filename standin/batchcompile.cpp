// The compile check of a batch: cut into statements and parsed, every one, before any of
// them runs, as SQL Server compiles a batch whole. The statements the stand-in runs itself
// (USE, SET, PRINT, ...) are recognised by their words; the rest is parsed by SQLite against
// the database as it is before the batch.
#include "batchrunner.h"

#include "definitionchecks.h"
#include "largebuffer.h"
#include "session.h"
#include "sqlerrors.h"
#include "sqlitesandbox.h"
#include "textcodec.h"

#include <algorithm>
#include <sqlite3.h>

namespace standin {

namespace {

// Bytes of SQLite's prepared statements the compile check keeps for the run; past it, a
// statement is prepared again when it runs (a huge batch must not hold them all).
constexpr size_t kKeptStatementBytes = 32u * 1024 * 1024;

// SET options a script may carry; the stand-in has nothing to do for them.
bool isKnownSetOption(std::string_view name)
{
    static const char *const options[] = {"ANSI_DEFAULTS",
                                          "ANSI_NULL_DFLT_OFF",
                                          "ANSI_NULL_DFLT_ON",
                                          "ANSI_NULLS",
                                          "ANSI_PADDING",
                                          "ANSI_WARNINGS",
                                          "ARITHABORT",
                                          "ARITHIGNORE",
                                          "CONCAT_NULL_YIELDS_NULL",
                                          "CURSOR_CLOSE_ON_COMMIT",
                                          "DATEFIRST",
                                          "DATEFORMAT",
                                          "DEADLOCK_PRIORITY",
                                          "FORCEPLAN",
                                          "IDENTITY_INSERT",
                                          "IMPLICIT_TRANSACTIONS",
                                          "LANGUAGE",
                                          "LOCK_TIMEOUT",
                                          "NOCOUNT",
                                          "NOEXEC",
                                          "NUMERIC_ROUNDABORT",
                                          "PARSEONLY",
                                          "FMTONLY",
                                          "QUERY_GOVERNOR_COST_LIMIT",
                                          "QUOTED_IDENTIFIER",
                                          "REMOTE_PROC_TRANSACTIONS",
                                          "ROWCOUNT",
                                          "TEXTSIZE",
                                          "XACT_ABORT",
                                          "STATISTICS",
                                          "SHOWPLAN_ALL",
                                          "SHOWPLAN_TEXT",
                                          "SHOWPLAN_XML"};
    return std::any_of(std::begin(options), std::end(options),
                       [&](const char *o) { return equalsIgnoringAsciiCase(name, o); });
}

// Options whose ON would change what the batch does; the stand-in cannot honour them.
bool isUnsupportedWhenOn(std::string_view name)
{
    static const char *const options[] = {
        "IMPLICIT_TRANSACTIONS", "NOEXEC",        "PARSEONLY",   "FMTONLY",
        "SHOWPLAN_ALL",          "SHOWPLAN_TEXT", "SHOWPLAN_XML"};
    return std::any_of(std::begin(options), std::end(options),
                       [&](const char *o) { return equalsIgnoringAsciiCase(name, o); });
}

} // namespace

std::optional<BatchRunner::CompileError> BatchRunner::compile()
{
    // Room for a statement a line (a script's usual shape) from the start: a huge batch's list
    // is then neither copied as it grows nor first touched without huge-page advice.
    reserveLarge(m_statements,
                 std::min(countLines(m_text, 0, m_text.size()) + 1, m_text.size() / 32 + 16));
    if (const size_t comment = unclosedCommentAt(m_text); comment != std::string::npos)
        return CompileError{113, 15, "Missing end comment mark '*/'.",
                            1 + static_cast<unsigned>(countLines(m_text, 0, comment))};
    size_t pos = 0;
    size_t countedTo = 0;
    unsigned line = 1;
    for (;;) {
        pos = skipBlanksAndComments(m_text, pos);
        if (pos >= m_text.size())
            return checkFlowClosed();
        if (m_text[pos] == ';') {
            ++pos;
            continue;
        }
        line += static_cast<unsigned>(countLines(m_text, countedTo, pos));
        countedTo = pos;
        if (m_statements.size() == m_statements.capacity())
            reserveLarge(m_statements, 2 * m_statements.capacity());
        bool control = false;
        if (auto error = planControlFlow(pos, line, &control))
            return error;
        bool own = control;
        if (!own) {
            if (auto error = planOwnStatement(pos, line, &own))
                return error;
        }
        if (!own) {
            if (auto error = planSqliteStatement(pos, line))
                return error;
        }
        if (auto error = checkPlanned(m_statements.back()))
            return error;
        pos = closeCompletedFlow(m_statements.back().end);
    }
}

std::optional<BatchRunner::CompileError> BatchRunner::checkPlanned(const Statement &statement)
{
    const std::string_view sql =
        std::string_view(m_text).substr(statement.begin, statement.end - statement.begin);
    if (!statement.command.empty())
        return std::nullopt;
    if (m_statements.size() > 1) {
        const std::string leading = batchLeadingStatement(sql);
        if (!leading.empty())
            return CompileError{111, 15,
                                "'" + leading + "' must be the first statement in a query batch.",
                                statement.line};
    }
    // A view's query names a column or function that does not exist: nothing runs. (A table
    // it names that does not exist yet is looked for when the view is made.)
    if (!m_afterUse && !batchLeadingStatement(sql).empty()) {
        for (const SqlServerError &e :
             checkDefinition(m_session.database(), m_session.databaseName(), sql)) {
            if (e.number == 195 || e.number == 207)
                return CompileError{e.number, e.severity, e.text, statement.line};
        }
    }
    return std::nullopt;
}

std::optional<BatchRunner::CompileError> BatchRunner::planOwnStatement(size_t pos, unsigned line,
                                                                       bool *own)
{
    const std::string_view text = m_text;
    Lexeme first;
    nextLexeme(text, pos, first);
    std::string command = asciiUpper(first.text);
    static const char *const commands[] = {"USE",   "SET",    "PRINT",    "RAISERROR", "WAITFOR",
                                           "BEGIN", "COMMIT", "ROLLBACK", "CREATE"};
    if (first.kind != Lexeme::Word || std::none_of(std::begin(commands), std::end(commands),
                                                   [&](const char *c) { return command == c; }))
        return std::nullopt;

    std::vector<Lexeme> words{first};
    size_t at = first.end;
    if (command == "CREATE") { // CREATE DATABASE is the stand-in's; other CREATEs SQLite's
        Lexeme second;
        if (!nextLexeme(text, at, second) || !isWord(second, "DATABASE"))
            return std::nullopt;
        command = "CREATE DATABASE";
        words.push_back(second);
        at = second.end;
    }
    auto peek = [&](Lexeme &l) { return nextLexeme(text, at, l); };
    auto take = [&](Lexeme &l) {
        words.push_back(l);
        at = l.end;
    };
    auto error = [&](const Lexeme &l) {
        return CompileError{102, 15, "Incorrect syntax near '" + l.text + "'.",
                            line + static_cast<unsigned>(countLines(text, pos, l.begin))};
    };
    // An optional transaction name: a word that does not begin the next statement.
    auto takeName = [&] {
        Lexeme l;
        if (peek(l) && l.kind == Lexeme::Word && !isStatementKeyword(l.text) && !isWord(l, "TO"))
            take(l);
    };
    Lexeme l;
    if (command == "BEGIN" || command == "COMMIT" || command == "ROLLBACK") {
        const bool hasTran =
            peek(l) && (isWord(l, "TRAN") || isWord(l, "TRANSACTION") || isWord(l, "WORK"));
        // SQLite's own forms (BEGIN; BEGIN IMMEDIATE; ROLLBACK TO x) and T-SQL's BEGIN ... END
        // blocks are left to SQLite.
        if (command == "BEGIN" && !hasTran)
            return std::nullopt;
        if (command == "ROLLBACK" && isWord(l, "TO"))
            return std::nullopt;
        if (hasTran)
            take(l);
        if (hasTran || command != "BEGIN")
            takeName();
    } else if (command == "USE" || command == "CREATE DATABASE") {
        if (!peek(l) || l.kind != Lexeme::Word)
            return error(peek(l) ? l : words.back());
        take(l);
    } else if (command == "WAITFOR") {
        if (!peek(l) || !(isWord(l, "DELAY") || isWord(l, "TIME")))
            return error(peek(l) ? l : first);
        take(l);
        if (!peek(l) || l.kind != Lexeme::String)
            return error(peek(l) ? l : words.back());
        take(l);
    } else if (command == "RAISERROR") {
        if (!peek(l) || !isPunct(l, '('))
            return error(peek(l) ? l : first);
        int depth = 0;
        while (peek(l)) {
            take(l);
            if (isPunct(l, '('))
                ++depth;
            else if (isPunct(l, ')') && --depth == 0)
                break;
        }
        if (depth != 0)
            return error(words.back());
        if (peek(l) && isWord(l, "WITH")) {
            take(l);
            while (peek(l) && l.kind == Lexeme::Word) {
                take(l);
                if (!peek(l) || !isPunct(l, ','))
                    break;
                take(l);
            }
        }
    } else if (command == "PRINT") {
        // The expression: up to a semicolon, a statement keyword, or the END or ELSE of a
        // block or IF, outside parentheses and CASE ... END.
        int depth = 0;
        int cases = 0;
        while (peek(l)) {
            if (depth == 0 && cases == 0 &&
                (isPunct(l, ';') || (l.kind == Lexeme::Word && isStatementKeyword(l.text)) ||
                 isWord(l, "END") || isWord(l, "ELSE")))
                break;
            if (isWord(l, "CASE"))
                ++cases;
            else if (isWord(l, "END") && cases > 0)
                --cases;
            if (isPunct(l, '('))
                ++depth;
            else if (isPunct(l, ')'))
                --depth;
            take(l);
        }
        if (words.size() < 2)
            return error(first);
    } else { // SET
        if (!peek(l) || l.kind != Lexeme::Word)
            return error(peek(l) ? l : first);
        if (l.text[0] == '@')
            return CompileError{50000, 16,
                                "The SQL stand-in does not run variables (SET " + l.text + ").",
                                line + static_cast<unsigned>(countLines(text, pos, l.begin))};
        if (isWord(l, "TRANSACTION")) {
            // SET TRANSACTION ISOLATION LEVEL READ COMMITTED, SERIALIZABLE, ...
            take(l);
            for (const char *w : {"ISOLATION", "LEVEL"}) {
                if (!peek(l) || !isWord(l, w))
                    return error(peek(l) ? l : words.back());
                take(l);
            }
            if (!peek(l) || l.kind != Lexeme::Word)
                return error(words.back());
            take(l);
            if ((isWord(l, "READ") || isWord(l, "REPEATABLE")) && peek(l) && l.kind == Lexeme::Word)
                take(l);
        } else {
            // option[, option]... value
            for (;;) {
                if (!peek(l) || l.kind != Lexeme::Word || !isKnownSetOption(l.text))
                    return error(peek(l) ? l : words.back());
                take(l);
                if (isWord(l, "STATISTICS") && peek(l) && l.kind == Lexeme::Word &&
                    !isWord(l, "ON") && !isWord(l, "OFF"))
                    take(l);                        // STATISTICS IO, TIME, ...
                if (isWord(l, "IDENTITY_INSERT")) { // a table name, maybe Schema.T
                    if (!peek(l) || l.kind != Lexeme::Word)
                        return error(words.back());
                    take(l);
                    while (peek(l) && isPunct(l, '.')) {
                        take(l);
                        if (!peek(l) || l.kind != Lexeme::Word)
                            return error(words.back());
                        take(l);
                    }
                }
                if (!peek(l) || !isPunct(l, ','))
                    break;
                take(l);
            }
            if (peek(l) && isPunct(l, '-'))
                take(l);
            if (!peek(l) || isPunct(l, ';') || l.kind == Lexeme::Punct)
                return error(peek(l) ? l : words.back());
            take(l);
            const bool on = isWord(l, "ON");
            for (const Lexeme &option : words) {
                const bool refused = (on && isUnsupportedWhenOn(option.text)) ||
                                     (isWord(option, "ROWCOUNT") && l.text != "0");
                if (refused)
                    return CompileError{50000, 16,
                                        "The SQL stand-in cannot run SET " + option.text + " " +
                                            l.text + ".",
                                        line};
            }
        }
    }
    Statement statement;
    statement.begin = pos;
    statement.end = words.back().end;
    statement.line = line;
    statement.command = command;
    statement.words = std::move(words);
    if (peek(l) && isPunct(l, ';'))
        statement.end = l.end;
    if (command == "USE")
        m_afterUse = true;
    m_statements.push_back(std::move(statement));
    *own = true;
    return std::nullopt;
}

std::optional<BatchRunner::CompileError> BatchRunner::planSqliteStatement(size_t pos, unsigned line)
{
    sqlite3 *db = m_session.database();
    Lexeme first;
    if (nextLexeme(m_text, pos, first) && first.kind == Lexeme::Word &&
        isSqliteOnlyStatement(first.text))
        return CompileError{102, 15, "Incorrect syntax near '" + first.text + "'.", line};
    size_t limit = m_text.size();
    for (;;) {
        sqlite3_stmt *prepared = nullptr;
        const char *start = m_text.data() + pos;
        const char *tail = nullptr;
        // Up to the end of the batch, its terminating NUL counted: SQLite then parses the
        // text in place instead of copying the rest of the batch for every statement.
        const int length = static_cast<int>(limit == m_text.size() ? limit - pos + 1 : limit - pos);
        const int rc = sqlite3_prepare_v2(db, start, length, &prepared, &tail);
        size_t end = tail ? std::min(static_cast<size_t>(tail - m_text.data()), limit) : limit;
        if (rc == SQLITE_OK && prepared && sqlite3_bind_parameter_count(prepared) > 0) {
            // SQLite's parameters (?, :name, @name, $name) are no T-SQL: a variable that was
            // never declared, or a syntax error at the mark.
            const char *name = sqlite3_bind_parameter_name(prepared, 1);
            const std::string parameter = name ? name : "?";
            sqlite3_finalize(prepared);
            if (parameter[0] == '@')
                return CompileError{
                    137, 15, "Must declare the scalar variable \"" + parameter + "\".", line};
            return CompileError{102, 15, "Incorrect syntax near '" + parameter.substr(0, 1) + "'.",
                                line};
        }
        if (rc == SQLITE_OK) {
            Statement statement;
            statement.begin = pos;
            statement.end = std::max(end, pos + 1);
            statement.line = line;
            if (prepared) {
                const size_t bytes = static_cast<size_t>(
                    sqlite3_stmt_status(prepared, SQLITE_STMTSTATUS_MEMUSED, 0));
                if (m_afterUse || m_keptBytes + bytes > kKeptStatementBytes) {
                    sqlite3_finalize(prepared); // prepared again when it runs
                } else {
                    m_keptBytes += bytes;
                    statement.prepared = prepared;
                }
            }
            m_statements.push_back(std::move(statement));
            return std::nullopt;
        }
        sqlite3_finalize(prepared);
        const std::string message = sqlite3_errmsg(db);
        const int offset = sqlite3_error_offset(db);
        const size_t errorAt = offset >= 0 ? pos + static_cast<size_t>(offset) : std::string::npos;
        if (isSyntaxFailure(message)) {
            // A statement keyword that begins a line: the statement before it had no semicolon.
            // (Inside an IF or a block, also an END or ELSE anywhere.)
            if (errorAt != std::string::npos && errorAt > pos && errorAt < limit) {
                Lexeme word;
                const bool closesFlow = !m_openFlow.empty() && nextLexeme(m_text, errorAt, word) &&
                                        (isWord(word, "END") || isWord(word, "ELSE"));
                if (nextLexeme(m_text, errorAt, word) && word.begin == errorAt &&
                    word.kind == Lexeme::Word &&
                    ((beginsLine(m_text, errorAt) && isStatementKeyword(word.text)) ||
                     closesFlow)) {
                    limit = errorAt;
                    continue;
                }
            }
            size_t at = errorAt;
            if (at == std::string::npos) { // incomplete input: at its last word
                at = pos;
                Lexeme l;
                for (size_t p = pos; nextLexeme(m_text, p, l) && l.begin < limit; p = l.end)
                    at = l.begin;
            }
            // A T-SQL form the stand-in cannot run: SQL Server would parse on and stop at
            // the first statement that must begin its batch, or a sqlcmd line, if any.
            Lexeme first;
            if (isUnsupportedForm(std::string_view(m_text).substr(pos, limit - pos)) &&
                nextLexeme(m_text, pos, first)) {
                if (const auto later = laterParseFailure(m_text, first.end, line))
                    return CompileError{later->number, 15, later->text, later->line};
            }
            return CompileError{
                102, 15,
                syntaxErrorText(message, std::string_view(m_text).substr(pos, limit - pos)),
                line + static_cast<unsigned>(countLines(m_text, pos, std::min(at, limit)))};
        }
        // A name SQLite could not resolve: some stop the whole batch, a table the batch has
        // not made yet is looked for again when the statement runs. After a USE, every name
        // is resolved when its statement runs, in the database then current.
        if (!m_afterUse && stopsCompilation(message)) {
            const SqlServerError e = describeSqliteFailure(
                {db, m_session.databaseName(), std::string_view(m_text).substr(pos, limit - pos)},
                sqlite3_extended_errcode(db), message);
            const size_t at = errorAt != std::string::npos ? std::min(errorAt, limit) : pos;
            return CompileError{e.number, e.severity, e.text,
                                line + static_cast<unsigned>(countLines(m_text, pos, at))};
        }
        // SQLite stopped inside the statement (CREATE TABLE of a table that exists, a trigger
        // on a table made earlier in the batch): find its end by its words.
        if (!(end >= limit || (end > pos && m_text[end - 1] == ';')))
            end = statementEndByTokens(pos, limit);
        Statement statement;
        statement.begin = pos;
        statement.end = std::max(end, pos + 1);
        statement.line = line;
        m_statements.push_back(std::move(statement));
        return std::nullopt;
    }
}

size_t BatchRunner::statementEndByTokens(size_t pos, size_t limit) const
{
    const std::string_view text = m_text;
    Lexeme l, previous;
    int depth = 0;
    int cases = 0;
    bool trigger = false;
    bool triggerBody = false;
    int index = 0;
    for (size_t p = pos; nextLexeme(text, p, l) && l.begin < limit; p = l.end, ++index) {
        if (index <= 3 && l.kind == Lexeme::Word && equalsIgnoringAsciiCase(l.text, "TRIGGER"))
            trigger = true;
        if (isPunct(l, '('))
            ++depth;
        else if (isPunct(l, ')'))
            --depth;
        if (depth > 0) {
            previous = l;
            continue;
        }
        if (triggerBody) {
            if (equalsIgnoringAsciiCase(l.text, "CASE")) {
                ++cases;
            } else if (equalsIgnoringAsciiCase(l.text, "END")) {
                if (cases > 0) {
                    --cases;
                } else {
                    Lexeme next;
                    return nextLexeme(text, l.end, next) && isPunct(next, ';') ? next.end : l.end;
                }
            }
        } else if (isPunct(l, ';')) {
            return l.end;
        } else if (trigger && equalsIgnoringAsciiCase(l.text, "BEGIN")) {
            triggerBody = true;
        } else if (index > 0 && l.kind == Lexeme::Word && beginsLine(text, l.begin) &&
                   isStatementKeyword(l.text)) {
            const bool continues = equalsIgnoringAsciiCase(l.text, "SELECT") &&
                                   (equalsIgnoringAsciiCase(previous.text, "AS") ||
                                    equalsIgnoringAsciiCase(previous.text, "UNION") ||
                                    equalsIgnoringAsciiCase(previous.text, "ALL") ||
                                    equalsIgnoringAsciiCase(previous.text, "EXCEPT") ||
                                    equalsIgnoringAsciiCase(previous.text, "INTERSECT"));
            if (!continues)
                return l.begin;
        }
        previous = l;
    }
    return limit;
}

} // namespace standin
