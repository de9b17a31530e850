#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace standin {

struct LoginAccount {
    std::string name;
    std::string password;
    std::string defaultDatabase = "master";
};

struct ServerOptions {
    std::filesystem::path dataDir;
    std::string host = "127.0.0.1";
    uint16_t port = 0; // 0: any free port
    std::vector<LoginAccount> logins;
    std::filesystem::path journalFile; // empty: no journal
    bool browser = false;
    std::string instanceName;
    // Receives one line per connection event; may be called from several threads.
    std::function<void(const std::string &)> log;
};

// The name the server gives in its messages: SQLSTANDIN or SQLSTANDIN\INSTANCE.
std::string serverDisplayName(const ServerOptions &options);

} // namespace standin
