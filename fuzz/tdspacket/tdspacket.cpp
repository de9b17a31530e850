// The stand-in's packet reader on any bytes a client could send: the bytes arrive on a
// socket that is then closed, and messages are read until the channel refuses or ends.
#include "standin/tdschannel.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr size_t kMaxInput = 64 * 1024; // fits a socket buffer, so one write suffices
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    int sockets[2];
    int stop[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0 || ::pipe(stop) != 0)
        __builtin_trap();
    int bufferSize = int(kMaxInput) * 2;
    ::setsockopt(sockets[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    ::setsockopt(sockets[0], SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    ::fcntl(sockets[1], F_SETFL, O_NONBLOCK);
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(sockets[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the buffer is full: the reader sees what fitted
        sent += size_t(n);
    }
    ::close(sockets[1]);

    standin::TdsChannel channel(sockets[0], stop[0]);
    // A small negotiated size after the first message, as after a login.
    try {
        standin::TdsMessage message;
        for (int count = 0; channel.readMessage(message); ++count) {
            if (message.size() > size)
                __builtin_trap();
            channel.setPacketSize(512);
            channel.setMaxMessageSize(16 * 1024);
        }
    } catch (const standin::ProtocolError &) {
    } catch (const standin::ConnectionClosed &) {
    }
    ::close(sockets[0]);
    ::close(stop[0]);
    ::close(stop[1]);
    return 0;
}
