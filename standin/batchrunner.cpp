#include "batchrunner.h"

#include "largebuffer.h"
#include "resultset.h"
#include "session.h"
#include "sqlerrors.h"
#include "textcodec.h"
#include "tsqlrewrite.h"

#include <algorithm>
#include <chrono>
#include <sqlite3.h>

namespace standin {

namespace {

// Result rows are sent whenever this much is waiting.
constexpr size_t kFlushBytes = 256 * 1024;

enum CurrentCommand : uint16_t {
    CommandNone = 0,
    CommandSelect = 0xC1,
    CommandInsert = 0xC3,
    CommandDelete = 0xC4,
    CommandUpdate = 0xC5,
};

std::string firstWordAt(std::string_view text, size_t pos)
{
    size_t end = pos;
    while (end < text.size() &&
           (std::isalpha(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    return asciiUpper(text.substr(pos, end - pos));
}

bool isWord(const Lexeme &l, std::string_view word)
{
    return l.kind == Lexeme::Word && equalsIgnoringAsciiCase(l.text, word);
}

// Column names (SQLite names an expression's column by its text) as they were written,
// where the stand-in rewrote them for SQLite.
std::string restoreWrittenNames(std::string name)
{
    if (name.find("standin_") == std::string::npos)
        return name;
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"standin_version()", "@@VERSION"},
        {"standin_spid()", "@@SPID"},
        {"standin_trancount()", "@@TRANCOUNT"},
        {"standin_isnull(", "ISNULL("},
    };
    for (const auto &[call, written] : names) {
        for (size_t at; (at = name.find(call)) != std::string::npos;)
            name.replace(at, call.size(), written);
    }
    // a / standin_nonzero(b) -> a / b
    static constexpr std::string_view nonZero = "standin_nonzero(";
    for (size_t at; (at = name.find(nonZero)) != std::string::npos;) {
        int depth = 1;
        size_t close = at + nonZero.size();
        for (; close < name.size(); ++close) {
            if (name[close] == '(')
                ++depth;
            else if (name[close] == ')' && --depth == 0)
                break;
        }
        if (close >= name.size())
            break;
        name.erase(close, 1);
        name.erase(at, nonZero.size());
    }
    // standin_convert('type', -> CONVERT(type,
    static constexpr std::string_view convert = "standin_convert('";
    for (size_t at; (at = name.find(convert)) != std::string::npos;) {
        const size_t quote = name.find('\'', at + convert.size());
        if (quote == std::string::npos)
            break;
        name.replace(quote, 1, "");
        name.replace(at, convert.size(), "CONVERT(");
    }
    return name;
}

} // namespace

long long parseWaitforDelay(const std::string &text)
{
    long long parts[3] = {0, 0, 0};
    int count = 0;
    size_t i = 0;
    long long millis = 0;
    while (count < 3) {
        size_t start = i;
        long long value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) &&
               i - start < 4)
            value = value * 10 + (text[i++] - '0');
        if (i == start)
            return -1;
        parts[count++] = value;
        if (i < text.size() && text[i] == ':' && count < 3) {
            ++i;
            continue;
        }
        break;
    }
    if (count < 2)
        return -1;
    if (i < text.size() && text[i] == '.' && count == 3) {
        ++i;
        long long scale = 100;
        const size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            millis += (text[i++] - '0') * scale;
            scale /= 10;
        }
        if (i == start)
            return -1;
    }
    if (i != text.size() || parts[1] > 59 || parts[2] > 59 || parts[0] > 23)
        return -1;
    return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + millis;
}

std::string formatRaiserrorText(const std::string &format, const std::vector<Lexeme> &args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() &&
               std::string_view("-+ #0123456789.*lhI").find(format[j]) != std::string_view::npos)
            ++j;
        if (j >= format.size() ||
            std::string_view("diusxXo").find(format[j]) == std::string_view::npos) {
            out.push_back('%');
            continue;
        }
        out += next < args.size() ? args[next].text : std::string("(null)");
        ++next;
        i = j;
    }
    return out;
}

namespace {

// Bytes of SQLite's prepared statements the compile check keeps for the run; past it, a
// statement is prepared again when it runs (a huge batch must not hold them all).
constexpr size_t kKeptStatementBytes = 32u * 1024 * 1024;

bool isPunctLexeme(const Lexeme &l, char c)
{
    return l.kind == Lexeme::Punct && l.text[0] == c;
}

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

BatchRunner::BatchRunner(Session &session) : m_session(session) {}

BatchRunner::~BatchRunner()
{
    for (Statement &statement : m_statements)
        sqlite3_finalize(statement.prepared);
}

void BatchRunner::run(std::string batchText)
{
    m_text = rewriteForSqlite(std::move(batchText));
    Flow flow = Flow::Next;
    if (m_text.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
        sendMessage(true, 102, 16, 1, "The batch is empty: there is no statement to run.");
        finishStatement({DoneError, CommandNone, 0});
        flow = Flow::EndBatch;
    } else if (const auto error = compile()) {
        // Nothing of a batch that does not compile runs.
        m_line = error->line;
        sendMessage(true, error->number, error->severity, 1, error->text);
        finishStatement({DoneError, CommandNone, 0});
        flow = Flow::EndBatch;
    }
    // Where an ATTENTION found the batch, for the journal; and the statements that had
    // ended (with or without an error) before it.
    const char *stoppedWhere = "after the last statement";
    long long ended = 0;
    for (size_t i = 0; flow == Flow::Next && i < m_statements.size(); ++i) {
        m_line = m_statements[i].line;
        if (m_line == m_session.options().pauseBeforeLine)
            pauseForAttention();
        if (m_session.stopRequested()) {
            flow = stopped();
            stoppedWhere = "between statements";
        } else {
            m_session.beginStatement(m_line);
            flow = runStatement(m_statements[i]);
            if (flow == Flow::Stopped)
                stoppedWhere = "within a statement";
            else
                ++ended;
        }
        flush();
    }
    m_session.beginStatement(0);
    if (flow != Flow::Stopped && m_session.channel().attentionReceived()) {
        flow = stopped();
        m_line = 0;
    }
    if (flow == Flow::Stopped) {
        m_session.recordAttention(stoppedWhere, m_line, ended);
        finishStatement({DoneAttention, CommandNone, 0});
        m_session.channel().clearAttention();
    }
    if (m_pendingDone) {
        writeDone(m_tokens, m_pendingDone->status, m_pendingDone->command, m_pendingDone->rows);
    } else {
        writeDone(m_tokens, DoneFinal, CommandNone, 0);
    }
    m_session.channel().write(m_tokens);
    m_session.channel().endMessage();
}

std::optional<BatchRunner::CompileError> BatchRunner::compile()
{
    // Room for a statement a line (a script's usual shape) from the start: a huge batch's list
    // is then neither copied as it grows nor first touched without huge-page advice.
    reserveLarge(m_statements,
                 std::min(countLines(m_text, 0, m_text.size()) + 1, m_text.size() / 32 + 16));
    size_t pos = 0;
    size_t countedTo = 0;
    unsigned line = 1;
    for (;;) {
        pos = skipBlanksAndComments(m_text, pos);
        if (pos >= m_text.size())
            return std::nullopt;
        if (m_text[pos] == ';') {
            ++pos;
            continue;
        }
        line += static_cast<unsigned>(countLines(m_text, countedTo, pos));
        countedTo = pos;
        if (m_statements.size() == m_statements.capacity())
            reserveLarge(m_statements, 2 * m_statements.capacity());
        bool own = false;
        if (auto error = planOwnStatement(pos, line, &own))
            return error;
        if (!own) {
            if (auto error = planSqliteStatement(pos, line))
                return error;
        }
        pos = m_statements.back().end;
    }
}

std::optional<BatchRunner::CompileError> BatchRunner::planOwnStatement(size_t pos, unsigned line,
                                                                       bool *own)
{
    const std::string_view text = m_text;
    Lexeme first;
    nextLexeme(text, pos, first);
    const std::string command = asciiUpper(first.text);
    static const char *const commands[] = {"USE",     "SET",   "PRINT",  "RAISERROR",
                                           "WAITFOR", "BEGIN", "COMMIT", "ROLLBACK"};
    if (first.kind != Lexeme::Word || std::none_of(std::begin(commands), std::end(commands),
                                                   [&](const char *c) { return command == c; }))
        return std::nullopt;

    std::vector<Lexeme> words{first};
    size_t at = first.end;
    auto peek = [&](Lexeme &l) { return nextLexeme(text, at, l); };
    auto take = [&](Lexeme &l) {
        words.push_back(l);
        at = l.end;
    };
    auto error = [&](const Lexeme &l) {
        return CompileError{102, 15, "Incorrect syntax near '" + l.text + "'.",
                            line + static_cast<unsigned>(countLines(text, pos, l.begin))};
    };
    auto isWordLexeme = [](const Lexeme &l, std::string_view w) {
        return l.kind == Lexeme::Word && equalsIgnoringAsciiCase(l.text, w);
    };
    // An optional transaction name: a word that does not begin the next statement.
    auto takeName = [&] {
        Lexeme l;
        if (peek(l) && l.kind == Lexeme::Word && !isStatementKeyword(l.text) &&
            !isWordLexeme(l, "TO"))
            take(l);
    };
    Lexeme l;
    if (command == "BEGIN" || command == "COMMIT" || command == "ROLLBACK") {
        const bool hasTran = peek(l) && (isWordLexeme(l, "TRAN") ||
                                         isWordLexeme(l, "TRANSACTION") || isWordLexeme(l, "WORK"));
        // SQLite's own forms (BEGIN; BEGIN IMMEDIATE; ROLLBACK TO x) and T-SQL's BEGIN ... END
        // blocks are left to SQLite.
        if (command == "BEGIN" && !hasTran)
            return std::nullopt;
        if (command == "ROLLBACK" && isWordLexeme(l, "TO"))
            return std::nullopt;
        if (hasTran)
            take(l);
        if (hasTran || command != "BEGIN")
            takeName();
    } else if (command == "USE") {
        if (!peek(l) || l.kind != Lexeme::Word)
            return error(peek(l) ? l : first);
        take(l);
    } else if (command == "WAITFOR") {
        if (!peek(l) || !(isWordLexeme(l, "DELAY") || isWordLexeme(l, "TIME")))
            return error(peek(l) ? l : first);
        take(l);
        if (!peek(l) || l.kind != Lexeme::String)
            return error(peek(l) ? l : words.back());
        take(l);
    } else if (command == "RAISERROR") {
        if (!peek(l) || !isPunctLexeme(l, '('))
            return error(peek(l) ? l : first);
        int depth = 0;
        while (peek(l)) {
            take(l);
            if (isPunctLexeme(l, '('))
                ++depth;
            else if (isPunctLexeme(l, ')') && --depth == 0)
                break;
        }
        if (depth != 0)
            return error(words.back());
        if (peek(l) && isWordLexeme(l, "WITH")) {
            take(l);
            while (peek(l) && l.kind == Lexeme::Word) {
                take(l);
                if (!peek(l) || !isPunctLexeme(l, ','))
                    break;
                take(l);
            }
        }
    } else if (command == "PRINT") {
        // The expression: up to a semicolon or a statement keyword that begins a line.
        int depth = 0;
        while (peek(l)) {
            if (depth == 0 &&
                (isPunctLexeme(l, ';') || (l.kind == Lexeme::Word && beginsLine(text, l.begin) &&
                                           isStatementKeyword(l.text))))
                break;
            if (isPunctLexeme(l, '('))
                ++depth;
            else if (isPunctLexeme(l, ')'))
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
        if (isWordLexeme(l, "TRANSACTION")) {
            // SET TRANSACTION ISOLATION LEVEL READ COMMITTED, SERIALIZABLE, ...
            take(l);
            for (const char *w : {"ISOLATION", "LEVEL"}) {
                if (!peek(l) || !isWordLexeme(l, w))
                    return error(peek(l) ? l : words.back());
                take(l);
            }
            if (!peek(l) || l.kind != Lexeme::Word)
                return error(words.back());
            take(l);
            if ((isWordLexeme(l, "READ") || isWordLexeme(l, "REPEATABLE")) && peek(l) &&
                l.kind == Lexeme::Word)
                take(l);
        } else {
            // option[, option]... value
            for (;;) {
                if (!peek(l) || l.kind != Lexeme::Word || !isKnownSetOption(l.text))
                    return error(peek(l) ? l : words.back());
                take(l);
                if (isWordLexeme(l, "STATISTICS") && peek(l) && l.kind == Lexeme::Word &&
                    !isWordLexeme(l, "ON") && !isWordLexeme(l, "OFF"))
                    take(l);                              // STATISTICS IO, TIME, ...
                if (isWordLexeme(l, "IDENTITY_INSERT")) { // a table name, maybe dbo.T
                    if (!peek(l) || l.kind != Lexeme::Word)
                        return error(words.back());
                    take(l);
                }
                if (!peek(l) || !isPunctLexeme(l, ','))
                    break;
                take(l);
            }
            if (peek(l) && isPunctLexeme(l, '-'))
                take(l);
            if (!peek(l) || isPunctLexeme(l, ';') || l.kind == Lexeme::Punct)
                return error(peek(l) ? l : words.back());
            take(l);
            const bool on = isWordLexeme(l, "ON");
            for (const Lexeme &option : words) {
                const bool refused = (on && isUnsupportedWhenOn(option.text)) ||
                                     (isWordLexeme(option, "ROWCOUNT") && l.text != "0");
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
    if (peek(l) && isPunctLexeme(l, ';'))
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
            if (errorAt != std::string::npos && errorAt > pos && errorAt < limit &&
                beginsLine(m_text, errorAt)) {
                Lexeme word;
                if (nextLexeme(m_text, errorAt, word) && word.begin == errorAt &&
                    word.kind == Lexeme::Word && isStatementKeyword(word.text)) {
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
            return CompileError{
                102, 15,
                syntaxErrorText(message, std::string_view(m_text).substr(pos, limit - pos)),
                line + static_cast<unsigned>(countLines(m_text, pos, std::min(at, limit)))};
        }
        // A name SQLite could not resolve. A column missing from a table that exists (or an
        // unknown function) stops the whole batch; a table the batch has not made yet is
        // looked for again when the statement runs.
        const int32_t number = sqlServerErrorNumber(message);
        if (!m_afterUse && (number == 207 || number == 195)) {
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
        if (isPunctLexeme(l, '('))
            ++depth;
        else if (isPunctLexeme(l, ')'))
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
                    return nextLexeme(text, l.end, next) && isPunctLexeme(next, ';') ? next.end
                                                                                     : l.end;
                }
            }
        } else if (isPunctLexeme(l, ';')) {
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

BatchRunner::Flow BatchRunner::runStatement(Statement &statement)
{
    const std::string &word = statement.command;
    if (word.empty())
        return runSqlite(statement);
    const std::vector<Lexeme> &words = statement.words;
    m_currentSql =
        std::string_view(m_text).substr(statement.begin, statement.end - statement.begin);
    if (word == "USE")
        return runUse(words);
    if (word == "SET")
        return runSet(words);
    if (word == "PRINT")
        return runPrint(m_currentSql, words);
    if (word == "RAISERROR")
        return runRaiserror(words);
    if (word == "WAITFOR")
        return runWaitfor(words);
    m_transactionBefore = !sqlite3_get_autocommit(m_session.database());
    if (word == "BEGIN")
        return runSimpleSqlite("BEGIN");
    return runSimpleSqlite(word == "COMMIT" ? "COMMIT" : "ROLLBACK");
}

BatchRunner::Flow BatchRunner::runSqlite(Statement &s)
{
    sqlite3 *db = m_session.database();
    m_currentSql = std::string_view(m_text).substr(s.begin, s.end - s.begin);
    m_transactionBefore = !sqlite3_get_autocommit(db);
    sqlite3_stmt *statement = s.prepared;
    s.prepared = nullptr;
    if (!statement) {
        const int length =
            static_cast<int>(s.end == m_text.size() ? s.end - s.begin + 1 : s.end - s.begin);
        const int rc = sqlite3_prepare_v2(db, m_text.data() + s.begin, length, &statement, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(statement);
            return sqliteFailure(rc, sqlite3_errmsg(db));
        }
        if (!statement) // only blanks or comments
            return Flow::Next;
    }
    const Flow flow = runPreparedSqlite(statement, firstWordAt(m_currentSql, 0));
    sqlite3_finalize(statement);
    return flow;
}

BatchRunner::Flow BatchRunner::runSet(const std::vector<Lexeme> &words)
{
    // SET XACT_ABORT ON|OFF is honoured; the other options change nothing here.
    if (words.size() == 3 && isWord(words[1], "XACT_ABORT"))
        m_session.setXactAbort(isWord(words[2], "ON"));
    finishStatement({DoneFinal, CommandNone, 0});
    return Flow::Next;
}

BatchRunner::Flow BatchRunner::runPreparedSqlite(sqlite3_stmt *statement,
                                                 std::string_view firstWord)
{
    sqlite3 *db = m_session.database();
    if (sqlite3_column_count(statement) > 0)
        return sendRows(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        return sqliteFailure(rc, sqlite3_errmsg(db));
    uint16_t command = CommandNone;
    if (firstWord == "INSERT" || firstWord == "REPLACE")
        command = CommandInsert;
    else if (firstWord == "UPDATE")
        command = CommandUpdate;
    else if (firstWord == "DELETE")
        command = CommandDelete;
    else if (firstWord == "WITH" && !sqlite3_stmt_readonly(statement))
        command = CommandUpdate;
    if (command != CommandNone)
        finishStatement({DoneCount, command, static_cast<uint64_t>(sqlite3_changes64(db))});
    else
        finishStatement({DoneFinal, CommandNone, 0});
    return Flow::Next;
}

BatchRunner::Flow BatchRunner::sendRows(sqlite3_stmt *statement)
{
    sqlite3 *db = m_session.database();
    ResultSet rows(statement, restoreWrittenNames);
    int rc = rows.sample();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return sqliteFailure(rc, sqlite3_errmsg(db));
    if (m_pendingDone) {
        writeDone(m_tokens, m_pendingDone->status | DoneMore, m_pendingDone->command,
                  m_pendingDone->rows);
        m_pendingDone.reset();
    }
    rows.writeColumnMetadata(m_tokens);
    std::string error;
    for (const ResultSet::Row &row : rows.heldRows()) {
        rows.writeRow(m_tokens, row, &error);
        if (m_tokens.size() > kFlushBytes)
            flush();
    }
    uint64_t count = rows.heldRows().size();
    // The rest goes out as SQLite produces it: memory stays bounded whatever the result.
    ResultSet::Row row;
    while (rc == SQLITE_ROW && (rc = rows.nextRow(row)) == SQLITE_ROW) {
        if (!rows.writeRow(m_tokens, row, &error)) {
            sendMessage(true, 50000, 16, 1, error);
            finishStatement({DoneError, CommandNone, 0});
            return Flow::EndBatch;
        }
        ++count;
        if (m_tokens.size() > kFlushBytes)
            flush();
    }
    if (rc != SQLITE_DONE)
        return sqliteFailure(rc, sqlite3_errmsg(db));
    finishStatement({DoneCount, CommandSelect, count});
    return Flow::Next;
}

BatchRunner::Flow BatchRunner::runSimpleSqlite(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_session.database(), sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return sqliteFailure(rc, sqlite3_errmsg(m_session.database()));
    }
    const Flow flow = runPreparedSqlite(statement, "");
    sqlite3_finalize(statement);
    return flow;
}

BatchRunner::Flow BatchRunner::sqliteFailure(int code, const std::string &message)
{
    if (code == SQLITE_INTERRUPT)
        return stopped();
    sqlite3 *db = m_session.database();
    const SqlServerError e = describeSqliteFailure({db, m_session.databaseName(), m_currentSql},
                                                   sqlite3_extended_errcode(db), message);
    sendMessage(true, e.number, e.severity, 1, e.text, e.procedure, e.procedureLine);
    finishStatement({DoneError, CommandNone, 0});
    // A trigger's RAISE(ROLLBACK) ends the transaction, and with it the batch.
    const bool transactionLost = m_transactionBefore && sqlite3_get_autocommit(db);
    if (m_session.xactAbort()) {
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return Flow::EndBatch;
    }
    return e.statementOnly && !transactionLost ? Flow::Next : Flow::EndBatch;
}

BatchRunner::Flow BatchRunner::stopped()
{
    // An ATTENTION is answered; a vanished client or a stopping server ends the connection.
    if (!m_session.channel().attentionReceived())
        throw ConnectionClosed("client went away or the server is stopping during a batch");
    return Flow::Stopped;
}

BatchRunner::Flow BatchRunner::runUse(const std::vector<Lexeme> &words)
{
    if (words.size() != 2 || words[1].kind != Lexeme::Word)
        return syntaxError(words.size() > 1 ? words[1].text : "USE");
    const std::string previous = m_session.databaseName();
    std::string error;
    if (!m_session.switchDatabase(words[1].text, &error)) {
        sendMessage(true, 911, 16, 1,
                    "Database '" + words[1].text +
                        "' does not exist. Make sure that the name is entered correctly.");
        finishStatement({DoneError, CommandNone, 0});
        return Flow::EndBatch;
    }
    if (m_pendingDone) {
        writeDone(m_tokens, m_pendingDone->status | DoneMore, m_pendingDone->command,
                  m_pendingDone->rows);
        m_pendingDone.reset();
    }
    writeEnvChange(m_tokens, EnvChange::Database, m_session.databaseName(), previous);
    sendMessage(false, 5701, 0, 2,
                "Changed database context to '" + m_session.databaseName() + "'.");
    finishStatement({DoneFinal, CommandNone, 0});
    return Flow::Next;
}

BatchRunner::Flow BatchRunner::runPrint(std::string_view statement,
                                        const std::vector<Lexeme> &words)
{
    if (words.size() == 2 && (words[1].kind == Lexeme::String || words[1].kind == Lexeme::Number)) {
        sendMessage(false, 0, 0, 1, words[1].text);
        finishStatement({DoneFinal, CommandNone, 0});
        return Flow::Next;
    }
    if (words.size() < 2)
        return syntaxError("PRINT");
    // Anything else is an expression: let SQLite work out its value.
    const size_t at = asciiUpper(statement).find("PRINT") + 5;
    const std::string query = "SELECT " + std::string(statement.substr(at));
    sqlite3_stmt *select = nullptr;
    int rc = sqlite3_prepare_v2(m_session.database(), query.c_str(), -1, &select, nullptr);
    if (rc != SQLITE_OK || !select) {
        sqlite3_finalize(select);
        return sqliteFailure(rc == SQLITE_OK ? SQLITE_ERROR : rc,
                             sqlite3_errmsg(m_session.database()));
    }
    std::string value;
    rc = sqlite3_step(select);
    if (rc == SQLITE_ROW) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(select, 0));
        value = p ? p : "";
        rc = SQLITE_DONE;
    }
    const std::string message = sqlite3_errmsg(m_session.database());
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE)
        return sqliteFailure(rc, message);
    sendMessage(false, 0, 0, 1, value);
    finishStatement({DoneFinal, CommandNone, 0});
    return Flow::Next;
}

BatchRunner::Flow BatchRunner::runRaiserror(const std::vector<Lexeme> &w)
{
    // RAISERROR ( message , severity , state [, argument]... ) [WITH option[, option]...]
    size_t i = 1;
    auto punct = [&](char c) {
        if (i < w.size() && w[i].kind == Lexeme::Punct && w[i].text[0] == c) {
            ++i;
            return true;
        }
        return false;
    };
    auto number = [&](long long *out) {
        const bool negative = punct('-');
        if (i >= w.size() || w[i].kind != Lexeme::Number ||
            w[i].text.find('.') != std::string::npos)
            return false;
        *out = std::stoll(w[i].text.substr(0, 9)) * (negative ? -1 : 1);
        ++i;
        return true;
    };
    if (!punct('(') || i >= w.size())
        return syntaxError("RAISERROR");
    std::string text;
    int32_t messageNumber = 50000;
    if (w[i].kind == Lexeme::String) {
        text = w[i++].text;
    } else {
        long long n = 0;
        if (!number(&n))
            return syntaxError(w[i].text);
        messageNumber = static_cast<int32_t>(n);
        text = "Error " + std::to_string(n) + ".";
    }
    long long severity = 0, state = 0;
    if (!punct(',') || !number(&severity) || !punct(',') || !number(&state))
        return syntaxError("RAISERROR");
    std::vector<Lexeme> arguments;
    while (punct(',')) {
        long long n = 0;
        if (i < w.size() && w[i].kind == Lexeme::String)
            arguments.push_back(w[i++]);
        else if (number(&n))
            arguments.push_back({Lexeme::Number, std::to_string(n)});
        else
            return syntaxError("RAISERROR");
    }
    if (!punct(')'))
        return syntaxError("RAISERROR");
    if (i < w.size() && !isWord(w[i], "WITH"))
        return syntaxError(w[i].text);
    text = formatRaiserrorText(text, arguments);
    severity = std::clamp<long long>(severity, 0, 25);
    state = std::clamp<long long>(state, 0, 255);
    const bool error = severity > 10;
    sendMessage(error, messageNumber, static_cast<uint8_t>(severity), static_cast<uint8_t>(state),
                text);
    finishStatement({static_cast<uint16_t>(error ? DoneError : DoneFinal), CommandNone, 0});
    // Severity 11 to 18 ends only the statement (XACT_ABORT leaves RAISERROR alone, as on
    // SQL Server); above that the batch ends.
    return severity > 18 ? Flow::EndBatch : Flow::Next;
}

BatchRunner::Flow BatchRunner::runWaitfor(const std::vector<Lexeme> &words)
{
    if (words.size() != 3 || !isWord(words[1], "DELAY") || words[2].kind != Lexeme::String)
        return syntaxError(words.size() > 1 ? words[1].text : "WAITFOR");
    const long long millis = parseWaitforDelay(words[2].text);
    if (millis < 0) {
        sendMessage(true, 148, 15, 1,
                    "Incorrect time syntax in time string '" + words[2].text +
                        "' used with WAITFOR.");
        finishStatement({DoneError, CommandNone, 0});
        return Flow::EndBatch;
    }
    flush(); // what came before is on its way while we wait
    m_session.channel().sendQueued();
    m_session.logEvent("waits " + std::to_string(millis) + " ms");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    if (m_session.channel().waitForStopRequest(deadline))
        return stopped();
    finishStatement({DoneFinal, CommandNone, 0});
    return Flow::Next;
}

void BatchRunner::pauseForAttention()
{
    flush(); // what came before is on its way while we wait
    m_session.channel().sendQueued();
    m_session.logEvent("pauses before line " + std::to_string(m_line));
    m_session.channel().waitForStopRequest(std::chrono::steady_clock::now() +
                                           std::chrono::minutes(1));
}

BatchRunner::Flow BatchRunner::syntaxError(const std::string &near)
{
    sendMessage(true, 102, 15, 1, "Incorrect syntax near '" + near + "'.");
    finishStatement({DoneError, CommandNone, 0});
    return Flow::EndBatch;
}

void BatchRunner::sendMessage(bool error, int32_t number, uint8_t severity, uint8_t state,
                              const std::string &text, const std::string &procedure, uint32_t line)
{
    if (m_pendingDone) {
        writeDone(m_tokens, m_pendingDone->status | DoneMore, m_pendingDone->command,
                  m_pendingDone->rows);
        m_pendingDone.reset();
    }
    writeMessage(
        m_tokens, error,
        {number, state, severity, text, m_session.serverName(), line ? line : m_line, procedure});
}

void BatchRunner::finishStatement(Done done)
{
    // A statement's DONE is written once we know whether another one follows it.
    if (m_pendingDone)
        writeDone(m_tokens, m_pendingDone->status | DoneMore, m_pendingDone->command,
                  m_pendingDone->rows);
    m_pendingDone = done;
}

void BatchRunner::flush()
{
    if (m_tokens.size() == 0)
        return;
    m_session.channel().write(m_tokens);
    m_tokens.clear();
}

} // namespace standin
