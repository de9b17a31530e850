// T-SQL's control of flow in a batch: IF condition statement [ELSE statement], BEGIN ... END
// blocks and RETURN. The compile check plans them as statements of their own (IF with its
// condition and where to go when it is false, a jump over an ELSE branch, a block's BEGIN
// and END that do nothing), so that the statement runner only follows jumps; every
// statement of every branch is compiled before anything runs, as SQL Server compiles them.
#include "batchrunner.h"

#include "session.h"
#include "textcodec.h"

#include <sqlite3.h>

namespace standin {

namespace {

// A BEGIN that opens a block, not a transaction (BEGIN TRAN), TRY/CATCH or a dialog.
bool opensBlock(std::string_view text, const Lexeme &begin)
{
    Lexeme next;
    if (!nextLexeme(text, begin.end, next))
        return true;
    return !(isWord(next, "TRAN") || isWord(next, "TRANSACTION") || isWord(next, "TRY") ||
             isWord(next, "CATCH") || isWord(next, "DISTRIBUTED") || isWord(next, "DIALOG") ||
             isWord(next, "CONVERSATION") || isWord(next, "WORK") || isWord(next, "DEFERRED") ||
             isWord(next, "IMMEDIATE") || isWord(next, "EXCLUSIVE") || isPunct(next, ';'));
}

} // namespace

std::optional<BatchRunner::CompileError> BatchRunner::planControlFlow(size_t pos, unsigned line,
                                                                      bool *planned)
{
    const std::string_view text = m_text;
    Lexeme first;
    *planned = false;
    if (!nextLexeme(text, pos, first) || first.kind != Lexeme::Word)
        return std::nullopt;
    auto keywordError = [&](const Lexeme &l) {
        return CompileError{156, 15,
                            "Incorrect syntax near the keyword '" + asciiUpper(l.text) + "'.",
                            line + static_cast<unsigned>(countLines(text, pos, l.begin))};
    };
    Statement statement;
    statement.begin = pos;
    statement.end = first.end;
    statement.line = line;
    if (isWord(first, "IF")) {
        // The condition: up to the statement that begins outside parentheses.
        int depth = 0;
        Lexeme l;
        size_t at = first.end;
        size_t conditionEnd = first.end;
        while (nextLexeme(text, at, l)) {
            if (depth == 0 && l.kind == Lexeme::Word &&
                (isStatementKeyword(l.text) || isWord(l, "RETURN") || isWord(l, "BREAK")))
                break;
            if (isPunct(l, '('))
                ++depth;
            else if (isPunct(l, ')'))
                --depth;
            conditionEnd = l.end;
            at = l.end;
        }
        if (conditionEnd == first.end || at >= text.size() || !nextLexeme(text, at, l))
            return CompileError{102, 15,
                                "Incorrect syntax near '" +
                                    std::string(text.substr(first.begin, first.end - first.begin)) +
                                    "'.",
                                line};
        statement.command = "IF";
        statement.condition = std::string(text.substr(first.end, conditionEnd - first.end));
        statement.end = conditionEnd;
        // Compiled now: a syntax error or a missing column stops the batch.
        sqlite3_stmt *check = nullptr;
        const std::string query = "SELECT CASE WHEN (" + statement.condition + ") THEN 1 END";
        const int rc = sqlite3_prepare_v2(m_session.database(), query.c_str(), -1, &check, nullptr);
        const char *parameter = check && sqlite3_bind_parameter_count(check) > 0
                                    ? sqlite3_bind_parameter_name(check, 1)
                                    : nullptr;
        const std::string variable = parameter ? parameter : "";
        sqlite3_finalize(check);
        if (!variable.empty() && variable[0] == '@')
            return CompileError{137, 15, "Must declare the scalar variable \"" + variable + "\".",
                                line};
        if (!variable.empty())
            return CompileError{102, 15, "Incorrect syntax near '" + variable.substr(0, 1) + "'.",
                                line};
        if (rc != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(m_session.database());
            if (message.find("syntax error") != std::string::npos ||
                message.find("no such column") != std::string::npos ||
                message.find("no such function") != std::string::npos ||
                message.find("not authorized") != std::string::npos)
                return CompileError{102, 15, "Incorrect syntax near 'IF'.", line};
        }
        m_openFlow.push_back({false, m_statements.size(), false, 0});
    } else if (isWord(first, "BEGIN") && opensBlock(text, first)) {
        statement.command = "BLOCK";
        m_openFlow.push_back({true, m_statements.size(), false, 0});
    } else if (isWord(first, "END")) {
        if (m_openFlow.empty() || !m_openFlow.back().block)
            return keywordError(first);
        m_openFlow.pop_back();
        statement.command = "BLOCK";
    } else if (isWord(first, "ELSE")) {
        return keywordError(first); // an ELSE that follows no IF's statement
    } else if (isWord(first, "RETURN")) {
        statement.command = "RETURN";
    } else {
        return std::nullopt;
    }
    Lexeme semicolon;
    if (nextLexeme(text, statement.end, semicolon) && isPunct(semicolon, ';') &&
        statement.command != "IF")
        statement.end = semicolon.end;
    m_statements.push_back(std::move(statement));
    *planned = true;
    return std::nullopt;
}

size_t BatchRunner::closeCompletedFlow(size_t pos)
{
    const std::string_view text = m_text;
    const Statement &last = m_statements.back();
    // An IF or a BEGIN just planned waits for its statements.
    if (last.command == "IF" ||
        (last.command == "BLOCK" && !m_openFlow.empty() && m_openFlow.back().block &&
         m_openFlow.back().statement == m_statements.size() - 1))
        return pos;
    while (!m_openFlow.empty() && !m_openFlow.back().block) {
        OpenFlow &open = m_openFlow.back();
        Lexeme next;
        if (!open.inElse && nextLexeme(text, pos, next) && isWord(next, "ELSE")) {
            // The IF's statement is done: a jump over the ELSE branch, which comes next.
            Statement jump;
            jump.begin = next.begin;
            jump.end = next.end;
            jump.line = last.line;
            jump.command = "JUMP";
            open.jump = m_statements.size();
            m_statements.push_back(std::move(jump));
            m_statements[open.statement].target = m_statements.size();
            open.inElse = true;
            return next.end;
        }
        if (open.inElse)
            m_statements[open.jump].target = m_statements.size();
        else
            m_statements[open.statement].target = m_statements.size();
        m_openFlow.pop_back(); // the IF is a statement done in turn
    }
    return pos;
}

std::optional<BatchRunner::CompileError> BatchRunner::checkFlowClosed() const
{
    if (m_openFlow.empty())
        return std::nullopt;
    // An IF without its statement or a BEGIN without its END: SQL Server's parser stops at
    // the end of the batch.
    Lexeme last;
    std::string near;
    for (size_t p = 0; nextLexeme(m_text, p, last); p = last.end)
        near = last.text;
    return CompileError{102, 15, "Incorrect syntax near '" + near + "'.",
                        1 + static_cast<unsigned>(countLines(m_text, 0, m_text.size()))};
}

BatchRunner::Flow BatchRunner::runControlFlow(Statement &statement)
{
    if (statement.command == "JUMP") {
        m_jumpTo = statement.target;
        return Flow::Next;
    }
    if (statement.command == "BLOCK")
        return Flow::Next;
    if (statement.command == "RETURN") {
        m_jumpTo = m_statements.size();
        return Flow::Next;
    }
    // IF: the condition's value, as SQLite works it out; false (or unknown) goes on after
    // the statement it guards.
    sqlite3 *db = m_session.database();
    m_currentSql = statement.condition;
    const std::string query = "SELECT CASE WHEN (" + statement.condition + ") THEN 1 ELSE 0 END";
    sqlite3_stmt *select = nullptr;
    int rc = sqlite3_prepare_v2(db, query.c_str(), -1, &select, nullptr);
    if (rc != SQLITE_OK || !select) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(select);
        return sqliteFailure(rc == SQLITE_OK ? SQLITE_ERROR : rc, message);
    }
    rc = sqlite3_step(select);
    const bool holds = rc == SQLITE_ROW && sqlite3_column_int(select, 0) == 1;
    const std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(select);
    if (rc != SQLITE_ROW)
        return sqliteFailure(rc, message);
    if (!holds)
        m_jumpTo = statement.target;
    return Flow::Next;
}

} // namespace standin
