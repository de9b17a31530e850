#pragma once

#include "batchtext.h"
#include "sqlerrors.h"
#include "tdstokens.h"

#include <optional>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace standin {

class Session;

// Runs one SQL batch as SQL Server does and sends the answer: results, messages, one DONE
// per statement.
// - The batch is first cut into statements and compiled: a syntax error, or a column
//   missing from a table that exists, is sent and nothing runs. A statement that names a
//   table the batch has not made yet is resolved when it runs.
// - Statements need no semicolons: where SQLite's parser stops at a statement keyword
//   that begins a line, the next statement begins.
// - A duplicate key, a NULL into NOT NULL, a foreign key or check conflict or RAISERROR
//   ends only its statement; other run-time errors end the batch; under SET XACT_ABORT ON
//   every run-time error ends the batch and rolls back an open transaction.
// - An ATTENTION from the client stops it with an acknowledging DONE.
class BatchRunner {
public:
    explicit BatchRunner(Session &session);
    ~BatchRunner();
    BatchRunner(const BatchRunner &) = delete;
    BatchRunner &operator=(const BatchRunner &) = delete;

    void run(std::string batchText);

private:
    struct Done {
        uint16_t status;
        uint16_t command;
        uint64_t rows;
    };
    // Why a statement ended the batch early.
    enum class Flow { Next, EndBatch, Stopped };

    // One statement of the batch: handled by the stand-in itself (`command` is USE, SET,
    // PRINT, ...) or by SQLite, prepared by the compile check when it could be kept.
    struct Statement {
        size_t begin = 0;
        size_t end = 0;
        unsigned line = 1;
        std::string command;
        std::vector<Lexeme> words;
        sqlite3_stmt *prepared = nullptr;
        // IF: its condition, and the statement to go on with when it is false; JUMP: where
        // it goes.
        std::string condition;
        size_t target = 0;
    };
    // An IF or a BEGIN ... END block the compile check is inside of.
    struct OpenFlow {
        bool block;       // BEGIN ... END, else IF
        size_t statement; // the IF's or the BEGIN's statement
        bool inElse;      // an IF's ELSE branch
        size_t jump;      // the jump over the ELSE branch
    };
    struct CompileError {
        int32_t number;
        uint8_t severity;
        std::string text;
        unsigned line;
    };

    // The compile check (batchcompile.cpp).
    std::optional<CompileError> compile();
    std::optional<CompileError> planOwnStatement(size_t pos, unsigned line, bool *own);
    std::optional<CompileError> planSqliteStatement(size_t pos, unsigned line);
    size_t statementEndByTokens(size_t pos, size_t limit) const;
    // Rules SQL Server's compilation applies to a statement once it is cut out.
    std::optional<CompileError> checkPlanned(const Statement &statement);

    // Control of flow: IF ... ELSE, BEGIN ... END, RETURN (controlflow.cpp).
    std::optional<CompileError> planControlFlow(size_t pos, unsigned line, bool *planned);
    // After a statement is planned: closes the IFs it completes, taking an ELSE that
    // follows; returns where the next statement begins.
    size_t closeCompletedFlow(size_t pos);
    std::optional<CompileError> checkFlowClosed() const;
    Flow runControlFlow(Statement &statement);

    // The statement runner (batchrunner.cpp).
    Flow runStatement(Statement &statement);
    Flow runSqlite(Statement &statement);
    Flow runPreparedSqlite(sqlite3_stmt *statement, std::string_view firstWord);
    Flow sendRows(sqlite3_stmt *statement);
    Flow runSimpleSqlite(const char *sql);
    Flow sqliteFailure(int code, const std::string &message);
    // Errors SQL Server gives for a definition SQLite would run (definitionchecks.h).
    Flow definitionRefused(const std::vector<SqlServerError> &errors);
    Flow stopped();
    // Waits for the client's ATTENTION before a statement (ServerOptions::pauseBeforeLine).
    void pauseForAttention();

    // The stand-in's own T-SQL statements (tsqlstatements.cpp).
    Flow runUse(const std::vector<Lexeme> &words);
    Flow runSet(const std::vector<Lexeme> &words);
    Flow runPrint(std::string_view statement, const std::vector<Lexeme> &words);
    Flow runRaiserror(const std::vector<Lexeme> &words);
    Flow runWaitfor(const std::vector<Lexeme> &words);
    // BEGIN TRAN, COMMIT, ROLLBACK with SQL Server's nesting, and CREATE DATABASE, which
    // SQL Server refuses inside a transaction (transactionstatements.cpp).
    Flow runTransactionStatement(const std::string &command);
    Flow runCreateDatabase(const std::vector<Lexeme> &words);

    // The answer, written by all three (batchrunner.cpp).
    void sendMessage(bool error, int32_t number, uint8_t severity, uint8_t state,
                     const std::string &text, const std::string &procedure = {}, uint32_t line = 0);
    Flow syntaxError(const std::string &near);
    void finishStatement(Done done);
    void flush();

    Session &m_session;
    std::string m_text;
    std::vector<Statement> m_statements;
    std::vector<OpenFlow> m_openFlow;
    // Set by a statement that goes elsewhere than the next one (IF, JUMP, RETURN).
    std::optional<size_t> m_jumpTo;
    size_t m_keptBytes = 0;
    bool m_afterUse = false;
    std::string_view m_currentSql;
    bool m_transactionBefore = false;
    TokenBuffer m_tokens;
    std::optional<Done> m_pendingDone;
    unsigned m_line = 1;
};

} // namespace standin
