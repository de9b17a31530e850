#include "batchrunner.h"

#include "definitionchecks.h"
#include "resultset.h"
#include "session.h"
#include "sqlerrors.h"
#include "textcodec.h"
#include "tsqlforms.h"
#include "tsqlrewrite.h"

#include <algorithm>
#include <chrono>
#include <sqlite3.h>

namespace standin {

namespace {

// Result rows are sent whenever this much is waiting.
constexpr size_t kFlushBytes = 256 * 1024;

std::string firstWordAt(std::string_view text, size_t pos)
{
    size_t end = pos;
    while (end < text.size() &&
           (std::isalpha(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    return asciiUpper(text.substr(pos, end - pos));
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

BatchRunner::BatchRunner(Session &session) : m_session(session) {}

BatchRunner::~BatchRunner()
{
    for (Statement &statement : m_statements)
        sqlite3_finalize(statement.prepared);
}

void BatchRunner::run(std::string batchText)
{
    m_text = rewriteForSqlite(rewriteTsqlForms(std::move(batchText)));
    Flow flow = Flow::Next;
    // An empty batch, or one of blanks and comments, compiles to no statement and runs none.
    if (const auto error = compile()) {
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
            m_jumpTo.reset();
            flow = runStatement(m_statements[i]);
            if (m_jumpTo)
                i = *m_jumpTo - 1; // the loop's ++i makes it the statement to go on with
            m_session.transactions().tellChange(m_session.database(),
                                                m_statements[i].command == "COMMIT", m_tokens);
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

BatchRunner::Flow BatchRunner::runStatement(Statement &statement)
{
    const std::string &word = statement.command;
    if (word.empty())
        return runSqlite(statement);
    if (word == "IF" || word == "JUMP" || word == "BLOCK" || word == "RETURN")
        return runControlFlow(statement);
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
    if (word == "CREATE DATABASE")
        return runCreateDatabase(words);
    return runTransactionStatement(word);
}

BatchRunner::Flow BatchRunner::runSqlite(Statement &s)
{
    sqlite3 *db = m_session.database();
    m_currentSql = std::string_view(m_text).substr(s.begin, s.end - s.begin);
    m_transactionBefore = !sqlite3_get_autocommit(db);
    if (const auto errors = checkDefinition(db, m_session.databaseName(), m_currentSql);
        !errors.empty())
        return definitionRefused(errors);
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
    // Rows past the result set's limit end the statement after the rows before them.
    const uint64_t limit = m_session.options().maxResultBytes;
    uint64_t sent = 0;
    auto write = [&](const ResultSet::Row &row) {
        const size_t before = m_tokens.size();
        if (!rows.writeRow(m_tokens, row, &error))
            return false;
        sent += m_tokens.size() - before;
        if (sent > limit) {
            m_tokens.truncate(before);
            error = "The result set passes the stand-in's limit of " + std::to_string(limit) +
                    " bytes.";
            return false;
        }
        if (m_tokens.size() > kFlushBytes)
            flush();
        return true;
    };
    uint64_t count = 0;
    bool written = true;
    for (const ResultSet::Row &row : rows.heldRows()) {
        if (!(written = write(row)))
            break;
        ++count;
    }
    // The rest goes out as SQLite produces it: memory stays bounded whatever the result.
    ResultSet::Row row;
    while (written && rc == SQLITE_ROW && (rc = rows.nextRow(row)) == SQLITE_ROW) {
        if (!(written = write(row)))
            break;
        ++count;
    }
    if (!written) {
        sendMessage(true, 50000, 16, 1, error);
        finishStatement({DoneError, CommandNone, 0});
        return Flow::EndBatch;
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

BatchRunner::Flow BatchRunner::definitionRefused(const std::vector<SqlServerError> &errors)
{
    bool statementOnly = true;
    for (const SqlServerError &e : errors) {
        sendMessage(true, e.number, e.severity, 1, e.text);
        statementOnly = statementOnly && e.statementOnly;
    }
    finishStatement({DoneError, CommandNone, 0});
    sqlite3 *db = m_session.database();
    if (m_session.xactAbort()) {
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return Flow::EndBatch;
    }
    return statementOnly ? Flow::Next : Flow::EndBatch;
}

BatchRunner::Flow BatchRunner::stopped()
{
    // An ATTENTION is answered; a vanished client or a stopping server ends the connection.
    if (!m_session.channel().attentionReceived())
        throw ConnectionClosed("client went away or the server is stopping during a batch");
    return Flow::Stopped;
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
