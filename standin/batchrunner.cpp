#include "batchrunner.h"

#include "resultset.h"
#include "session.h"
#include "textcodec.h"
#include "tsqlrewrite.h"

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

bool isTranWord(const Lexeme &l)
{
    return isWord(l, "TRAN") || isWord(l, "TRANSACTION") || isWord(l, "WORK");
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

int32_t sqlServerErrorNumber(const std::string &m)
{
    static const std::pair<std::string_view, int32_t> table[] = {
        {"syntax error", 102},
        {"incomplete input", 102},
        {"unrecognized token", 102},
        {"no such table", 208},
        {"no such column", 207},
        {"no such function", 195},
        {"already exists", 2714},
        {"UNIQUE constraint failed", 2627},
        {"NOT NULL constraint failed", 515},
        {"FOREIGN KEY constraint failed", 547},
        {"CHECK constraint failed", 547},
        {"cannot commit - no transaction", 3902},
        {"cannot rollback - no transaction", 3903},
        {"database is locked", 1222},
        {"Conversion failed when converting", 245},
        {"overflowed an", 248},
        {"Arithmetic overflow error", 8115},
    };
    for (const auto &[fragment, number] : table) {
        if (m.find(fragment) != std::string::npos)
            return number;
    }
    return 50000;
}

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

BatchRunner::BatchRunner(Session &session) : m_session(session) {}

void BatchRunner::run(const std::string &batchText)
{
    const std::string text = rewriteForSqlite(batchText);
    Flow flow = Flow::Next;
    if (text.find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
        sendMessage(true, 102, 16, 1, "The batch is empty: there is no statement to run.");
        finishStatement({DoneError, CommandNone, 0});
        flow = Flow::EndBatch;
    }
    size_t pos = 0;
    size_t lineCountedTo = 0;
    while (flow == Flow::Next) {
        pos = skipBlanksAndComments(text, pos);
        if (pos >= text.size())
            break;
        m_line += static_cast<unsigned>(countLines(text, lineCountedTo, pos));
        lineCountedTo = pos;
        flow = m_session.stopRequested() ? stopped() : runStatement(text, pos);
        flush();
    }
    if (flow != Flow::Stopped && m_session.channel().attentionReceived())
        flow = stopped();
    if (flow == Flow::Stopped) {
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

BatchRunner::Flow BatchRunner::runStatement(const std::string &text, size_t &pos)
{
    const std::string word = firstWordAt(text, pos);
    static const char *const ownCommands[] = {"USE",     "SET",   "PRINT",  "RAISERROR",
                                              "WAITFOR", "BEGIN", "COMMIT", "ROLLBACK"};
    bool own = false;
    for (const char *command : ownCommands)
        own = own || word == command;
    if (!own)
        return runSqlite(text, pos);

    const size_t end = findStatementEnd(text, pos);
    const std::string_view statement = std::string_view(text).substr(pos, end - pos);
    const std::vector<Lexeme> words = lex(statement);
    // SQLite's own forms (BEGIN; BEGIN IMMEDIATE; ROLLBACK TO x) are left to SQLite.
    if (word == "BEGIN" && !(words.size() >= 2 && isTranWord(words[1])))
        return runSqlite(text, pos);
    if (word == "ROLLBACK" && words.size() >= 2 && isWord(words[1], "TO"))
        return runSqlite(text, pos);
    pos = end < text.size() ? end + 1 : end;

    if (word == "USE")
        return runUse(words);
    if (word == "SET") {
        finishStatement({DoneFinal, CommandNone, 0});
        return Flow::Next;
    }
    if (word == "PRINT")
        return runPrint(statement, words);
    if (word == "RAISERROR")
        return runRaiserror(words);
    if (word == "WAITFOR")
        return runWaitfor(words);
    // Transaction statements: only an optional TRAN word and a transaction name may follow.
    const size_t allowed =
        word == "BEGIN" ? 3 : (words.size() >= 2 && isTranWord(words[1]) ? 3 : 2);
    if (words.size() > allowed)
        return syntaxError(words[allowed].text);
    if (word == "BEGIN")
        return runSimpleSqlite("BEGIN");
    return runSimpleSqlite(word == "COMMIT" ? "COMMIT" : "ROLLBACK");
}

BatchRunner::Flow BatchRunner::runSqlite(const std::string &text, size_t &pos)
{
    sqlite3_stmt *statement = nullptr;
    const char *start = text.data() + pos;
    const char *tail = nullptr;
    // The batch text is a std::string: counting its terminating NUL lets SQLite parse it in
    // place instead of copying the rest of the batch for every statement.
    const int rc = sqlite3_prepare_v2(m_session.database(), start,
                                      static_cast<int>(text.size() - pos + 1), &statement, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return sqliteFailure(rc, sqlite3_errmsg(m_session.database()));
    }
    pos = tail ? static_cast<size_t>(tail - text.data()) : text.size();
    if (!statement) // only blanks or comments were left
        return Flow::Next;
    const Flow flow =
        runPreparedSqlite(statement, firstWordAt(std::string_view(start, tail - start), 0));
    sqlite3_finalize(statement);
    return flow;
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
    sendMessage(true, sqlServerErrorNumber(message), 16, 1, message);
    finishStatement({DoneError, CommandNone, 0});
    return Flow::EndBatch;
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
    return Flow::Next;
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

BatchRunner::Flow BatchRunner::syntaxError(const std::string &near)
{
    sendMessage(true, 102, 15, 1, "Incorrect syntax near '" + near + "'.");
    finishStatement({DoneError, CommandNone, 0});
    return Flow::EndBatch;
}

void BatchRunner::sendMessage(bool error, int32_t number, uint8_t severity, uint8_t state,
                              const std::string &text)
{
    if (m_pendingDone) {
        writeDone(m_tokens, m_pendingDone->status | DoneMore, m_pendingDone->command,
                  m_pendingDone->rows);
        m_pendingDone.reset();
    }
    writeMessage(m_tokens, error, {number, state, severity, text, m_session.serverName(), m_line});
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
