#pragma once

#include "serveroptions.h"
#include "tdschannel.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace standin {

class Journal;
class BrowserResponder;

// The stand-in SQL Server: accepts TDS 7.4 connections and runs their batches on the
// SQLite files of a data folder. Each connection has its own thread; stop() (or the
// destructor) ends them all and waits for them.
class StandinServer {
public:
    explicit StandinServer(ServerOptions options);
    ~StandinServer();
    StandinServer(const StandinServer &) = delete;
    StandinServer &operator=(const StandinServer &) = delete;

    // Binds, creates master when missing and starts accepting. Throws std::runtime_error.
    void start();
    void stop();

    uint16_t port() const { return m_port; }
    const std::string &host() const { return m_options.host; }
    int connectionsAccepted() const { return m_accepted.load(); }
    int openConnections() const { return m_open.load(); }

private:
    struct Connection {
        std::thread thread;
        std::atomic<bool> finished{false};
    };
    void acceptLoop();
    void serveConnection(int fd, int number, Connection *connection, std::string peer);
    void reapFinished(bool all);
    void log(const std::string &line) const;

    ServerOptions m_options;
    MessageBytesBudget m_batchBytes;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<BrowserResponder> m_browser;
    int m_listenFd = -1;
    int m_stopFd = -1;
    uint16_t m_port = 0;
    std::thread m_acceptThread;
    std::mutex m_connectionsMutex;
    std::list<Connection> m_connections;
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_open{0};
    bool m_running = false;
};

} // namespace standin
