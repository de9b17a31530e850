#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>

namespace db {

// One connected TCP socket of this process: its descriptor and both of its addresses. The
// addresses tell the same connection apart from a later one that reuses the descriptor.
struct TcpSocket {
    qintptr handle = -1;
    QByteArray local; // the socket's own address, as the system gives it
    QByteArray peer;  // the address it is connected to
};

bool operator==(const TcpSocket &a, const TcpSocket &b);

// The connected TCP sockets the process holds now. Empty where the system gives no way to
// list them (Windows): there, only the driver's own time-outs bound a wait.
QList<TcpSocket> connectedTcpSockets();

// Milliseconds since data last arrived on the connection; nothing when the descriptor no
// longer holds that same connection or the system does not tell.
std::optional<qint64> millisecondsSinceDataArrived(const TcpSocket &socket);

// Shuts the connection down in both directions, so that whoever waits on it wakes with an
// error; the descriptor itself stays open for its owner to close. Does nothing, and returns
// false, when the descriptor no longer holds that same connection.
bool shutDownTcpSocket(const TcpSocket &socket);

} // namespace db
