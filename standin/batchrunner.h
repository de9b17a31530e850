#pragma once

#include "batchtext.h"
#include "tdstokens.h"

#include <optional>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace standin {

class Session;

// Runs one SQL batch statement by statement on the session's SQLite database and sends
// the answer: results, messages, one DONE per statement. The first failing statement
// ends the batch; an ATTENTION from the client stops it with an acknowledging DONE.
class BatchRunner {
public:
    explicit BatchRunner(Session &session);
    void run(const std::string &batchText);

private:
    struct Done {
        uint16_t status;
        uint16_t command;
        uint64_t rows;
    };
    // Why a statement ended the batch early.
    enum class Flow { Next, EndBatch, Stopped };

    Flow runStatement(const std::string &text, size_t &pos);
    Flow runSqlite(const std::string &text, size_t &pos);
    Flow runPreparedSqlite(sqlite3_stmt *statement, std::string_view firstWord);
    Flow sendRows(sqlite3_stmt *statement);
    Flow runUse(const std::vector<Lexeme> &words);
    Flow runPrint(std::string_view statement, const std::vector<Lexeme> &words);
    Flow runRaiserror(const std::vector<Lexeme> &words);
    Flow runWaitfor(const std::vector<Lexeme> &words);
    Flow runSimpleSqlite(const char *sql);
    Flow sqliteFailure(int code, const std::string &message);
    Flow stopped();

    void sendMessage(bool error, int32_t number, uint8_t severity, uint8_t state,
                     const std::string &text);
    Flow syntaxError(const std::string &near);
    void finishStatement(Done done);
    void flush();

    Session &m_session;
    TokenBuffer m_tokens;
    std::optional<Done> m_pendingDone;
    unsigned m_line = 1;
};

// SQL Server's number for a SQLite failure, so clients can tell them apart.
int32_t sqlServerErrorNumber(const std::string &sqliteMessage);
// "hh:mm[:ss[.mmm]]" as milliseconds, or -1 when malformed or beyond 24 hours.
long long parseWaitforDelay(const std::string &text);
// RAISERROR's printf-like formatting: %d %i %u %s %x %o with flags and widths skipped.
std::string formatRaiserrorText(const std::string &format, const std::vector<Lexeme> &args);

} // namespace standin
