// The T-SQL statements the stand-in runs itself rather than handing them to SQLite: USE,
// SET, PRINT, RAISERROR and WAITFOR (BEGIN, COMMIT and ROLLBACK TRANSACTION and CREATE
// DATABASE are in transactionstatements.cpp).
#include "tsqlstatements.h"

#include "batchrunner.h"
#include "definitionchecks.h"
#include "session.h"
#include "textcodec.h"

#include <algorithm>
#include <chrono>
#include <sqlite3.h>

namespace standin {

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

BatchRunner::Flow BatchRunner::runSet(const std::vector<Lexeme> &words)
{
    // SET XACT_ABORT ON|OFF is honoured; the other options change nothing here.
    if (words.size() == 3 && isWord(words[1], "XACT_ABORT"))
        m_session.setXactAbort(isWord(words[2], "ON"));
    if (words.size() > 3 && isWord(words[1], "IDENTITY_INSERT")) {
        std::string table;
        for (size_t i = 2; i + 1 < words.size(); ++i)
            table += words[i].text;
        if (const auto error = checkIdentityInsertTarget(m_session.database(), table))
            return definitionRefused({*error});
    }
    finishStatement({DoneFinal, CommandNone, 0});
    return Flow::Next;
}

BatchRunner::Flow BatchRunner::runUse(const std::vector<Lexeme> &words)
{
    if (words.size() != 2 || words[1].kind != Lexeme::Word)
        return syntaxError(words.size() > 1 ? words[1].text : "USE");
    const std::string previous = m_session.databaseName();
    // One SQLite file a connection: a transaction cannot reach into a second one.
    if (m_session.transactions().count(m_session.database()) > 0 &&
        !m_session.isCurrentDatabase(words[1].text)) {
        sendMessage(true, 50000, 16, 1,
                    "The SQL stand-in cannot change the database inside a transaction (USE " +
                        words[1].text + ").");
        finishStatement({DoneError, CommandNone, 0});
        return Flow::EndBatch;
    }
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

} // namespace standin
