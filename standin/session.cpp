#include "session.h"

#include "batchrunner.h"
#include "catalog.h"
#include "databasefiles.h"
#include "journal.h"
#include "loginpackets.h"
#include "sqlitesandbox.h"
#include "textcodec.h"
#include "tsqlfunctions.h"

#include <sqlite3.h>

namespace standin {

namespace {

constexpr size_t kDefaultPacketSize = 4096;
// PRELOGIN and LOGIN7 are a few hundred bytes; a stranger gets no more memory than this.
constexpr size_t kPreLoginMessageCap = 64 * 1024;
constexpr size_t kMessageCap = 256u * 1024 * 1024;

void dbNameFunction(sqlite3_context *context, int, sqlite3_value **)
{
    const auto *session = static_cast<Session *>(sqlite3_user_data(context));
    sqlite3_result_text(context, session->databaseName().c_str(), -1, SQLITE_TRANSIENT);
}

void versionFunction(sqlite3_context *context, int, sqlite3_value **)
{
    const std::string version = "Microsoft SQL Server 2022 (RTM) - 16.0.1000.6 (X64)\n"
                                "\tSQL stand-in on SQLite " +
                                std::string(sqlite3_libversion());
    sqlite3_result_text(context, version.c_str(), -1, SQLITE_TRANSIENT);
}

void spidFunction(sqlite3_context *context, int, sqlite3_value **)
{
    const auto *session = static_cast<Session *>(sqlite3_user_data(context));
    sqlite3_result_int(context, session->spid());
}

void tranCountFunction(sqlite3_context *context, int, sqlite3_value **)
{
    auto *session = static_cast<Session *>(sqlite3_user_data(context));
    sqlite3_result_int(context, session->transactions().count(session->database()));
}

// How long a statement runs before the log says so.
constexpr std::chrono::milliseconds kLongStatement{200};

int progressHandler(void *data)
{
    auto *session = static_cast<Session *>(data);
    session->noteLongStatement();
    return session->stopRequested() ? 1 : 0;
}

} // namespace

Session::Session(int socketFd, int number, const ServerOptions &options, Journal *journal,
                 int stopFd, MessageBytesBudget *budget)
    : m_channel(socketFd, stopFd), m_number(number), m_options(options), m_journal(journal),
      m_budget(budget), m_serverName(serverDisplayName(options)),
      m_spid(static_cast<uint16_t>(50 + number % 30000))
{
    if (options.hostile == HostileMode::Trickle)
        m_channel.setTrickleInterval(options.trickleInterval);
    m_channel.setMaxMessageSize(kPreLoginMessageCap);
    m_channel.setReadBudget(options.loginIdleTimeout);
}

Session::~Session()
{
    if (m_db) {
        // A transaction the client left open is rolled back, as SQL Server does.
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
}

std::string Session::run()
{
    try {
        if (!serveLogin())
            return "login refused";
        m_channel.setMaxMessageSize(kMessageCap);
        m_channel.setReadBudget(std::chrono::milliseconds(0));
        m_channel.setMessageBudget(m_budget);
        m_channel.setMessageIdleLimit(m_options.messageIdleTimeout);
        const HostileMode hostile = m_options.hostile;
        if (hostile == HostileMode::TrickleAfterLogin)
            m_channel.setTrickleInterval(m_options.trickleInterval);
        int batchesAnswered = 0;
        auto silentNow = [&] {
            return hostile == HostileMode::SilentAfterLogin ||
                   (hostile == HostileMode::SilentAfterBatch &&
                    batchesAnswered >= m_options.answeredBatches);
        };
        TdsMessage message;
        while (!silentNow() && m_channel.readMessage(message)) {
            switch (message.type) {
            case PacketSqlBatch:
                serveBatch(message);
                ++batchesAnswered;
                break;
            case PacketAttention:
                // The batch had already ended when the client gave up on it.
                {
                    recordAttention("after the batch", 0, -1);
                    TokenBuffer tokens;
                    writeDone(tokens, DoneAttention, 0, 0);
                    m_channel.write(tokens);
                    m_channel.endMessage();
                }
                break;
            case PacketTransactionManager: {
                const size_t headers = allHeadersLength(message);
                std::vector<uint8_t> request;
                message.visit(headers, [&](const uint8_t *data, size_t count) {
                    request.insert(request.end(), data, data + count);
                });
                serveTransactionRequest(request);
                break;
            }
            case PacketRpc:
            case PacketBulkLoad:
                refuseRequest("The SQL stand-in runs SQL batches only; remote procedure calls "
                              "and bulk load requests are not supported.");
                break;
            default:
                throw ProtocolError("unexpected packet type " + std::to_string(message.type) +
                                    " after login");
            }
        }
        if (silentNow()) {
            if (m_options.log)
                m_options.log("connection " + std::to_string(m_number) + " stops answering (" +
                              hostileModeName(hostile) + ")");
            // The next batch is read and left unanswered, and said so: a client's test can
            // then act while the client waits for the answer.
            if (hostile == HostileMode::SilentAfterBatch && m_channel.readMessage(message) &&
                m_options.log)
                m_options.log("connection " + std::to_string(m_number) +
                              " read a batch it leaves unanswered");
            m_channel.playDead();
            return "client disconnected from a server that had stopped answering";
        }
        return "client disconnected";
    } catch (const ProtocolError &e) {
        return std::string("protocol error: ") + e.what();
    } catch (const ConnectionClosed &e) {
        return e.what();
    } catch (const std::exception &e) {
        return std::string("internal error: ") + e.what();
    }
}

bool Session::serveLogin()
{
    TdsMessage message;
    if (!m_channel.readMessage(message))
        throw ConnectionClosed("client closed the connection before logging in");
    if (message.type == PacketPrelogin) {
        checkPrelogin(message.bytes());
        const std::vector<uint8_t> answer = preloginResponse();
        TokenBuffer tokens;
        tokens.bytes(answer.data(), answer.size());
        m_channel.write(tokens);
        m_channel.endMessage();
        if (!m_channel.readMessage(message))
            throw ConnectionClosed("client closed the connection before logging in");
    }
    if (message.type != PacketLogin7)
        throw ProtocolError("expected LOGIN7, got packet type " + std::to_string(message.type));
    const Login7 login = parseLogin7(message.bytes());
    if (login.tdsVersion < 0x72000000)
        throw ProtocolError("TDS versions before 7.2 are not served");
    m_channel.setSpid(m_spid);

    if (login.integratedSecurity) {
        refuseLogin(18452, 14,
                    "Login failed. The login is from an untrusted domain and cannot be used with "
                    "Integrated authentication.");
        return false;
    }
    const LoginAccount *account = nullptr;
    for (const LoginAccount &candidate : m_options.logins) {
        if (equalsIgnoringAsciiCase(candidate.name, login.userName) &&
            candidate.password == login.password) {
            account = &candidate;
            break;
        }
    }
    if (!account) {
        refuseLogin(18456, 14, "Login failed for user '" + login.userName + "'.");
        return false;
    }
    const std::string requested =
        login.database.empty() ? account->defaultDatabase : login.database;
    std::string error;
    m_db = openDatabase(requested, &m_databaseName, &error);
    if (!m_db) {
        refuseLogin(4060, 11,
                    "Cannot open database \"" + requested +
                        "\" requested by the login. The login failed.");
        return false;
    }
    m_loginName = login.userName;

    size_t packetSize = login.packetSize == 0 ? kDefaultPacketSize : login.packetSize;
    packetSize = std::clamp<size_t>(packetSize, 512, 32767);
    TokenBuffer tokens;
    writeEnvChange(tokens, EnvChange::Database, m_databaseName, "master");
    writeMessage(
        tokens, false,
        {5701, 2, 0, "Changed database context to '" + m_databaseName + "'.", m_serverName, 0, {}});
    writeCollationEnvChange(tokens);
    writeEnvChange(tokens, EnvChange::Language, "us_english", "");
    writeEnvChange(tokens, EnvChange::PacketSize, std::to_string(packetSize),
                   std::to_string(m_channel.packetSize()));
    writeLoginAck(tokens);
    writeDone(tokens, DoneFinal, 0, 0);
    m_channel.write(tokens);
    m_channel.endMessage();
    m_channel.setPacketSize(packetSize);
    if (m_options.log)
        m_options.log("connection " + std::to_string(m_number) + " logged in as " + m_loginName +
                      " to " + m_databaseName);
    return true;
}

void Session::refuseLogin(int32_t number, uint8_t severity, const std::string &text)
{
    TokenBuffer tokens;
    writeMessage(tokens, true, {number, 1, severity, text, m_serverName, 1, {}});
    writeDone(tokens, DoneError, 0, 0);
    m_channel.write(tokens);
    m_channel.endMessage();
}

void Session::refuseRequest(const std::string &text)
{
    TokenBuffer tokens;
    writeMessage(tokens, true, {50000, 1, 16, text, m_serverName, 1, {}});
    writeDone(tokens, DoneError, 0, 0);
    m_channel.write(tokens);
    m_channel.endMessage();
}

size_t Session::allHeadersLength(const TdsMessage &message) const
{
    // ALL_HEADERS: a total length that counts itself, then headers that each count themselves.
    if (message.size() < 4) // (the first block holds at least 4 bytes when the message does)
        throw ProtocolError("request without ALL_HEADERS");
    const uint8_t *p = message.blocks.front().data();
    const size_t total =
        size_t(p[0]) | (size_t(p[1]) << 8) | (size_t(p[2]) << 16) | (size_t(p[3]) << 24);
    if (total < 4 || total > message.size())
        throw ProtocolError("ALL_HEADERS length " + std::to_string(total) +
                            " does not fit the message");
    std::vector<uint8_t> h;
    h.reserve(total);
    message.visit(0, [&](const uint8_t *data, size_t count) {
        h.insert(h.end(), data, data + std::min(count, total - h.size()));
    });
    for (size_t at = 4; at < total;) {
        if (at + 6 > total)
            throw ProtocolError("a header of ALL_HEADERS is truncated");
        const size_t length = size_t(h[at]) | (size_t(h[at + 1]) << 8) | (size_t(h[at + 2]) << 16) |
                              (size_t(h[at + 3]) << 24);
        if (length < 6 || length > total - at)
            throw ProtocolError("a header's length does not fit ALL_HEADERS");
        at += length;
    }
    return total;
}

void Session::serveBatch(const TdsMessage &message)
{
    const size_t total = allHeadersLength(message);
    if ((message.size() - total) % 2 != 0)
        throw ProtocolError("SQL batch text has an odd number of bytes");
    if (m_journal)
        m_journal->recordBatch(m_number, m_loginName, m_databaseName, message, total);
    BatchRunner runner(*this);
    runner.run(utf8FromUtf16Pieces([&](auto visit) { message.visit(total, visit); }));
}

bool Session::stopRequested()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastStopCheck < std::chrono::milliseconds(5))
        return m_channel.attentionReceived();
    m_lastStopCheck = now;
    return m_channel.stopRequested();
}

sqlite3 *Session::openDatabase(const std::string &name, std::string *canonicalName,
                               std::string *error)
{
    const auto file = findDatabaseFile(m_options.dataDir, name);
    if (!file) {
        *error = "no such database";
        return nullptr;
    }
    sqlite3 *db = openDatabaseFile(*file, false, error);
    if (!db)
        return nullptr;
    confineConnection(db, m_options.maxValueBytes);
    sqlite3_create_function(db, "db_name", 0, SQLITE_UTF8, this, dbNameFunction, nullptr, nullptr);
    sqlite3_create_function(db, "standin_version", 0, SQLITE_UTF8, this, versionFunction, nullptr,
                            nullptr);
    sqlite3_create_function(db, "standin_spid", 0, SQLITE_UTF8, this, spidFunction, nullptr,
                            nullptr);
    sqlite3_create_function(db, "standin_trancount", 0, SQLITE_UTF8, this, tranCountFunction,
                            nullptr, nullptr);
    registerTsqlFunctions(db);
    registerCatalog(db);
    sqlite3_progress_handler(db, 1000, progressHandler, this);
    const std::string stem = file->stem().string();
    *canonicalName = stem;
    return db;
}

bool Session::isCurrentDatabase(const std::string &name) const
{
    const auto file = findDatabaseFile(m_options.dataDir, name);
    return file && file->stem().string() == m_databaseName;
}

bool Session::switchDatabase(const std::string &name, std::string *error)
{
    if (isCurrentDatabase(name))
        return true;
    std::string canonical;
    sqlite3 *db = openDatabase(name, &canonical, error);
    if (!db)
        return false;
    sqlite3_close_v2(m_db);
    m_db = db;
    m_databaseName = canonical;
    return true;
}

void Session::logEvent(const std::string &what) const
{
    if (m_options.log)
        m_options.log("connection " + std::to_string(m_number) + " " + what);
}

void Session::beginStatement(unsigned line)
{
    m_statementLine = line;
    m_statementStart = std::chrono::steady_clock::now();
    m_longStatementLogged = false;
}

void Session::noteLongStatement()
{
    if (m_longStatementLogged || m_statementLine == 0 ||
        std::chrono::steady_clock::now() - m_statementStart < kLongStatement)
        return;
    m_longStatementLogged = true;
    logEvent("still runs line " + std::to_string(m_statementLine));
}

void Session::recordAttention(const std::string &where, unsigned line, long long statementsEnded)
{
    if (m_journal)
        m_journal->recordAttention(m_number, m_loginName, m_databaseName, where, line,
                                   statementsEnded);
    logEvent("answered an attention " + where +
             (line > 0 ? " (line " + std::to_string(line) + ")" : std::string()));
}

} // namespace standin
