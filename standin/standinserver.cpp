#include "standinserver.h"

#include "browserresponder.h"
#include "databasefiles.h"
#include "journal.h"
#include "session.h"
#include "sqlitesandbox.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace standin {

namespace {

constexpr int kAcceptBackoffMs = 100;

} // namespace

std::string serverDisplayName(const ServerOptions &options)
{
    return options.instanceName.empty() ? "SQLSTANDIN" : "SQLSTANDIN\\" + options.instanceName;
}

StandinServer::StandinServer(ServerOptions options)
    : m_options(std::move(options)), m_batchBytes(m_options.batchBytesInFlight)
{
}

StandinServer::~StandinServer()
{
    stop();
}

void StandinServer::start()
{
    if (m_running)
        return;
    if (!std::filesystem::is_directory(m_options.dataDir))
        throw std::runtime_error("data folder " + m_options.dataDir.string() + " does not exist");
    ensureMasterDatabase(m_options.dataDir);
    limitSqliteMemory();
    if (!m_options.journalFile.empty())
        m_journal = std::make_unique<Journal>(m_options.journalFile.string());

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_options.port);
    if (::inet_pton(AF_INET, m_options.host.c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("host " + m_options.host + " is not an IPv4 address");
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 64) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(m_listenFd);
        m_listenFd = -1;
        throw std::runtime_error("cannot listen on " + m_options.host + ":" +
                                 std::to_string(m_options.port) + ": " + reason);
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopFd < 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    }
    if (m_options.browser) {
        try {
            m_browser =
                std::make_unique<BrowserResponder>(m_options.instanceName, m_port, m_stopFd);
        } catch (...) {
            ::close(m_listenFd);
            ::close(m_stopFd);
            m_listenFd = m_stopFd = -1;
            throw;
        }
    }
    m_running = true;
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

void StandinServer::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // The stop descriptor stays readable: every wait of every thread sees it.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    m_browser.reset();
    reapFinished(true);
    ::close(m_listenFd);
    ::close(m_stopFd);
    m_listenFd = m_stopFd = -1;
    m_journal.reset();
}

void StandinServer::acceptLoop()
{
    bool outOfResources = false;
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, 1000);
        reapFinished(false);
        if (n < 0 && errno != EINTR)
            return;
        if (n <= 0)
            continue;
        if (fds[1].revents)
            return;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr *>(&peer), &peerLength,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The waiting client stays queued and the listener readable: without a
                // pause this loop would spin until a descriptor is free again.
                if (!outOfResources)
                    log(std::string("cannot accept: ") + std::strerror(errno) +
                        "; trying again every " + std::to_string(kAcceptBackoffMs) + " ms");
                outOfResources = true;
                pollfd stop = {m_stopFd, POLLIN, 0};
                if (::poll(&stop, 1, kAcceptBackoffMs) > 0)
                    return;
            }
            continue; // otherwise the client left before we took it
        }
        outOfResources = false;
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        char ip[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        const std::string peerText = std::string(ip) + ":" + std::to_string(ntohs(peer.sin_port));
        const int number = ++m_accepted;
        ++m_open;
        std::lock_guard lock(m_connectionsMutex);
        Connection &connection = m_connections.emplace_back();
        try {
            connection.thread = std::thread([this, fd, number, &connection, peerText] {
                serveConnection(fd, number, &connection, peerText);
            });
        } catch (const std::system_error &) {
            ::close(fd);
            --m_open;
            m_connections.pop_back();
        }
    }
}

void StandinServer::serveConnection(int fd, int number, Connection *connection, std::string peer)
{
    log("connection " + std::to_string(number) + " opened from " + peer);
    std::string reason;
    {
        Session session(fd, number, m_options, m_journal.get(), m_stopFd, &m_batchBytes);
        reason = session.run();
    }
    ::close(fd);
    --m_open;
    log("connection " + std::to_string(number) + " closed: " + reason);
    connection->finished = true;
}

void StandinServer::reapFinished(bool all)
{
    std::list<Connection> done;
    {
        std::lock_guard lock(m_connectionsMutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            auto next = std::next(it);
            if (all || it->finished)
                done.splice(done.end(), m_connections, it);
            it = next;
        }
    }
    for (Connection &connection : done) {
        if (connection.thread.joinable())
            connection.thread.join();
    }
}

void StandinServer::log(const std::string &line) const
{
    if (m_options.log)
        m_options.log(line);
}

} // namespace standin
