#include "connection/tcpsockets.h"

#if !defined(Q_OS_WIN)
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace db {

bool operator==(const TcpSocket &a, const TcpSocket &b)
{
    return a.handle == b.handle && a.local == b.local && a.peer == b.peer;
}

#if defined(Q_OS_WIN)

QList<TcpSocket> connectedTcpSockets()
{
    return {};
}

std::optional<qint64> millisecondsSinceDataArrived(const TcpSocket &)
{
    return std::nullopt;
}

bool shutDownTcpSocket(const TcpSocket &)
{
    return false;
}

#else

namespace {

// The socket's addresses when `fd` is a connected TCP socket (IPv4 or IPv6).
bool describe(int fd, TcpSocket &out)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
        (local.ss_family != AF_INET && local.ss_family != AF_INET6))
        return false;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
        return false;
    out.handle = fd;
    out.local = QByteArray(reinterpret_cast<const char *>(&local), int(localLength));
    out.peer = QByteArray(reinterpret_cast<const char *>(&peer), int(peerLength));
    return true;
}

} // namespace

QList<TcpSocket> connectedTcpSockets()
{
    QList<TcpSocket> sockets;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return sockets;
    const int own = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        TcpSocket socket;
        if (describe(int(fd), socket))
            sockets.append(socket);
    }
    ::closedir(dir);
    return sockets;
}

std::optional<qint64> millisecondsSinceDataArrived(const TcpSocket &socket)
{
    TcpSocket now;
    if (!describe(int(socket.handle), now) || !(now == socket))
        return std::nullopt;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(int(socket.handle), IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return std::nullopt;
    return qint64(info.tcpi_last_data_recv);
}

bool shutDownTcpSocket(const TcpSocket &socket)
{
    TcpSocket now;
    if (!describe(int(socket.handle), now) || !(now == socket))
        return false;
    return ::shutdown(int(socket.handle), SHUT_RDWR) == 0;
}

#endif

} // namespace db
