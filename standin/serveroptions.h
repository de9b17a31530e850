#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace standin {

struct LoginAccount {
    std::string name;
    std::string password;
    std::string defaultDatabase = "master";
};

// Ways the server can misbehave on purpose, so that tests of a client's time-outs run
// against a real socket: a server that stops answering (a dropped link without a reset)
// or one that answers a byte at a time.
enum class HostileMode {
    None,
    SilentAfterLogin, // answers the login, then reads and sends nothing more
    SilentAfterBatch, // answers `answeredBatches` batches, then reads and sends nothing more
    Trickle,          // sends every answer, the login's included, one byte at a time
    TrickleAfterLogin // a normal login; every later answer one byte at a time
};

struct ServerOptions {
    std::filesystem::path dataDir;
    std::string host = "127.0.0.1";
    uint16_t port = 0; // 0: any free port
    std::vector<LoginAccount> logins;
    std::filesystem::path journalFile; // empty: no journal
    bool browser = false;
    std::string instanceName;
    // A connection that has not logged in after waiting this long in all for the client's
    // bytes is closed (the server's own trickled answers do not count).
    std::chrono::milliseconds loginIdleTimeout{30000};
    // Bytes of batches held at once by all logged-in connections together; a batch that
    // would pass it ends its connection.
    size_t batchBytesInFlight = 512u * 1024 * 1024;
    // A logged-in client that has waited this long in all within one message (stopped or
    // trickling in the middle of it) is let go.
    std::chrono::milliseconds messageIdleTimeout{30000};
    // Bytes of rows one result set may send; past it the statement ends with an error (a
    // result is streamed, so this bounds a client's wait and the wire, not memory).
    uint64_t maxResultBytes = 1024ull * 1024 * 1024;
    // Bytes of the largest text or blob a statement may make (a value, a literal, a row).
    int maxValueBytes = 128 * 1024 * 1024;
    HostileMode hostile = HostileMode::None;
    int answeredBatches = 1;
    std::chrono::milliseconds trickleInterval{2000};
    // Before the statement that begins on this line of a batch (0: never), the server sends
    // what the batch has produced, says so in its log and waits for the client's ATTENTION
    // (a minute at most): a test can then stop a batch between two statements.
    unsigned pauseBeforeLine = 0;
    // Receives one line per connection event; may be called from several threads.
    std::function<void(const std::string &)> log;
};

// The command-line name of a mode ("silent-after-login", ...) and back; nullopt: unknown.
std::optional<HostileMode> hostileModeFromName(const std::string &name);
std::string hostileModeName(HostileMode mode);

// The name the server gives in its messages: SQLSTANDIN or SQLSTANDIN\INSTANCE.
std::string serverDisplayName(const ServerOptions &options);

} // namespace standin
