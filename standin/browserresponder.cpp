#include "browserresponder.h"

#include "textcodec.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace standin {

std::vector<uint8_t> browserReply(const std::vector<uint8_t> &request, const std::string &instance,
                                  uint16_t tcpPort)
{
    if (request.empty())
        return {};
    const uint8_t kind = request[0];
    if (kind == 0x04) {
        // The name may or may not be NUL-terminated; anything after a NUL is ignored.
        std::string asked(request.begin() + 1, request.end());
        asked = asked.substr(0, asked.find('\0'));
        if (!equalsIgnoringAsciiCase(asked, instance))
            return {};
    } else if (kind != 0x02 && kind != 0x03) {
        return {};
    }
    const std::string text = "ServerName;SQLSTANDIN;InstanceName;" + instance +
                             ";IsClustered;No;Version;16.0.1000.6;tcp;" + std::to_string(tcpPort) +
                             ";;";
    std::vector<uint8_t> reply(3 + text.size());
    reply[0] = 0x05;
    reply[1] = static_cast<uint8_t>(text.size());
    reply[2] = static_cast<uint8_t>(text.size() >> 8);
    std::memcpy(reply.data() + 3, text.data(), text.size());
    return reply;
}

BrowserResponder::BrowserResponder(std::string instanceName, uint16_t tcpPort, int stopFd)
    : m_instance(std::move(instanceName)), m_tcpPort(tcpPort), m_stopFd(stopFd)
{
    if (m_instance.empty())
        throw std::runtime_error("--browser needs --instance NAME");
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(1434);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(m_fd);
        throw std::runtime_error("cannot bind UDP 127.0.0.1:1434 for the browser: " + reason);
    }
    m_thread = std::thread([this] { serve(); });
}

BrowserResponder::~BrowserResponder()
{
    // The owner has signalled the stop descriptor before destroying us.
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_fd);
}

void BrowserResponder::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || fds[1].revents)
            return;
        std::vector<uint8_t> request(2048);
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const ssize_t got = ::recvfrom(m_fd, request.data(), request.size(), 0,
                                       reinterpret_cast<sockaddr *>(&peer), &peerLength);
        if (got <= 0)
            continue;
        request.resize(static_cast<size_t>(got));
        const std::vector<uint8_t> reply = browserReply(request, m_instance, m_tcpPort);
        if (!reply.empty())
            ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&peer),
                     peerLength);
    }
}

} // namespace standin
