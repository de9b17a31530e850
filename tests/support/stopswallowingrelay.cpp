// A test tool: a relay on loopback in front of a TDS server that never lets a client's stop
// through (see StopSwallowingRelay below). A process of its own, so that its sockets are not
// the test program's: the database service tells its own connection apart by the sockets
// that appear in its process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

namespace {

// Writes a line for the test at once.
void say(const std::string &line)
{
    (void)!::write(1, line.data(), line.size());
}

// A relay on 127.0.0.1 in front of a TDS server on another loopback port: it passes every
// packet on both ways until a client sends an ATTENTION (the driver's cancel). That packet
// never reaches the server, and from then on the connection hears nothing more: a server
// that never acknowledges a stop. The server goes on with its batch; once its answer has
// ended and the client has hung up, the relay hangs up on the server too, so that what the
// server did after the stop is what a real server that ignored it would have done.
class StopSwallowingRelay {
public:
    explicit StopSwallowingRelay(int serverPort) : m_serverPort(serverPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    StopSwallowingRelay(const StopSwallowingRelay &) = delete;
    StopSwallowingRelay &operator=(const StopSwallowingRelay &) = delete;

    int port() const { return m_port; }
    // Runs until the process is ended.
    void run() { relay(); }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        return address;
    }

    // One direction's bytes cut into TDS packets: an 8-byte header whose bytes 2-3 give the
    // packet's length, header included.
    struct Packets {
        std::vector<char> pending;
        // Takes `bytes`; returns the whole packets they complete, in order.
        std::vector<std::vector<char>> take(const char *bytes, size_t size)
        {
            pending.insert(pending.end(), bytes, bytes + size);
            std::vector<std::vector<char>> whole;
            for (;;) {
                if (pending.size() < 8)
                    break;
                const size_t length = (size_t(uint8_t(pending[2])) << 8) | uint8_t(pending[3]);
                if (length < 8 || pending.size() < length)
                    break;
                whole.emplace_back(pending.begin(), pending.begin() + long(length));
                pending.erase(pending.begin(), pending.begin() + long(length));
            }
            return whole;
        }
    };

    struct Link {
        int client = -1;
        int server = -1;
        Packets fromClient;
        Packets fromServer;
        bool stopSwallowed = false;
        bool serverAnswerEnded = false; // the server's answer after the swallowed stop
        bool clientGone = false;
        bool done = false;
        void closeBoth()
        {
            if (client >= 0)
                ::close(client);
            if (server >= 0)
                ::close(server);
            client = server = -1;
            done = true;
        }
    };

    static void sendAll(int fd, const std::vector<char> &bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += size_t(n);
        }
    }

    void accept()
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(m_serverPort);
        if (::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        Link link;
        link.client = client;
        link.server = server;
        m_links.push_back(std::move(link));
    }

    void fromClient(Link &link)
    {
        char buffer[65536];
        const ssize_t n = ::recv(link.client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            link.clientGone = true;
            ::close(link.client);
            link.client = -1;
            // Hung up with the server's answer still coming: the server finishes first.
            if (!link.stopSwallowed || link.serverAnswerEnded)
                link.closeBoth();
            return;
        }
        for (std::vector<char> &packet : link.fromClient.take(buffer, size_t(n))) {
            if (link.stopSwallowed)
                continue;
            if (packet[0] == 0x06) {
                link.stopSwallowed = true;
                say("swallowed an attention\n");
                continue;
            }
            sendAll(link.server, packet);
        }
    }

    void fromServer(Link &link)
    {
        char buffer[65536];
        const ssize_t n = ::recv(link.server, buffer, sizeof buffer, 0);
        if (n <= 0) {
            link.closeBoth();
            return;
        }
        for (std::vector<char> &packet : link.fromServer.take(buffer, size_t(n))) {
            if (!link.stopSwallowed) {
                if (link.client >= 0)
                    sendAll(link.client, packet);
                continue;
            }
            if (packet[1] & 0x01) // the end of the server's message
                link.serverAnswerEnded = true;
        }
        if (link.clientGone && link.serverAnswerEnded)
            link.closeBoth();
    }

    void relay()
    {
        for (;;) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            std::vector<std::pair<Link *, bool>> owners; // the link, and whether the client
            for (Link &link : m_links) {
                if (link.client >= 0) {
                    fds.push_back({link.client, POLLIN, 0});
                    owners.emplace_back(&link, true);
                }
                if (link.server >= 0) {
                    fds.push_back({link.server, POLLIN, 0});
                    owners.emplace_back(&link, false);
                }
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                auto [link, isClient] = owners[i - 1];
                // A socket closed earlier in this round is no longer the link's.
                if (isClient && link->client == fds[i].fd)
                    fromClient(*link);
                else if (!isClient && link->server == fds[i].fd)
                    fromServer(*link);
            }
            if (fds[0].revents)
                accept();
            m_links.remove_if([](const Link &link) { return link.done; });
        }
    }

    int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    std::list<Link> m_links;
};

} // namespace

// stop_swallowing_relay SERVER_PORT: prints "listening on 127.0.0.1:PORT", then one line
// "swallowed an attention" for each stop it keeps from the server; ends when it is ended.
int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    StopSwallowingRelay relay(std::atoi(argv[1]));
    say("listening on 127.0.0.1:" + std::to_string(relay.port()) + "\n");
    relay.run();
}
