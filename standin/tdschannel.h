#pragma once

#include "tdstokens.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace standin {

// The client broke the protocol: the connection is ended, nothing else is affected.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The client went away (reset, closed mid-message) or the server is stopping.
class ConnectionClosed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum PacketType : uint8_t {
    PacketSqlBatch = 0x01,
    PacketRpc = 0x03,
    PacketReply = 0x04,
    PacketAttention = 0x06,
    PacketBulkLoad = 0x07,
    PacketTransactionManager = 0x0E,
    PacketLogin7 = 0x10,
    PacketSspi = 0x11,
    PacketPrelogin = 0x12,
};

struct TdsMessage {
    uint8_t type = 0;
    std::vector<uint8_t> payload;
};

// Packets in and out of one client socket (non-blocking; every wait also watches the
// server's stop descriptor). Every length the client sends is checked against what
// arrived and against the negotiated packet size.
class TdsChannel {
public:
    TdsChannel(int socketFd, int stopFd);

    // Blocks for the next whole message. Returns false when the client closed the
    // connection cleanly between messages.
    bool readMessage(TdsMessage &message);

    // Reads whatever is waiting without blocking and reports whether an ATTENTION packet
    // (or the client's disappearance, or a server stop) asks the running work to stop.
    bool stopRequested();
    // Waits until `deadline` unless an ATTENTION or a stop arrives first; true if one did.
    bool waitForStopRequest(std::chrono::steady_clock::time_point deadline);
    bool attentionReceived() const { return m_attention; }
    void clearAttention() { m_attention = false; }

    // Tokens are queued and sent in packets of the negotiated size; endMessage sends the
    // rest with the end-of-message flag.
    void write(const TokenBuffer &tokens);
    void endMessage(uint8_t type = PacketReply);
    // Sends what is queued now, in a packet that does not end the message (as SQL Server
    // does for RAISERROR WITH NOWAIT), so that a client sees it before a long wait.
    void sendQueued();

    void setPacketSize(size_t size) { m_packetSize = size; }
    size_t packetSize() const { return m_packetSize; }
    void setSpid(uint16_t spid) { m_spid = spid; }
    void setMaxMessageSize(size_t size) { m_maxMessageSize = size; }
    // Bounds the time spent waiting for the client's bytes, summed over all waits, until
    // the next call; zero: no bound. Past it, reading throws ConnectionClosed.
    void setReadBudget(std::chrono::milliseconds budget) { m_readBudget = budget; }
    // Zero: send normally. Otherwise every byte goes out alone, `interval` after the last
    // (a hostile mode for tests of clients' time-outs).
    void setTrickleInterval(std::chrono::milliseconds interval) { m_trickleInterval = interval; }
    // Reads and sends nothing more; returns when the client hangs up or the server stops.
    void playDead();

private:
    void readExact(uint8_t *dest, size_t count, bool atMessageStart, bool *cleanClose);
    void pullAvailable();
    void waitForClientBytes();
    void sendPacket(const uint8_t *data, size_t count, uint8_t type, bool last);
    void sendAll(const uint8_t *data, size_t count);
    void trickle(const uint8_t *data, size_t count);
    void sendNow(const uint8_t *data, size_t count);
    bool bufferedAttention();

    int m_fd;
    int m_stopFd;
    size_t m_packetSize = 4096;
    size_t m_maxMessageSize = 256u * 1024 * 1024;
    uint16_t m_spid = 0;
    uint8_t m_packetId = 1;
    bool m_attention = false;
    bool m_peerGone = false;
    std::chrono::milliseconds m_trickleInterval{0};
    std::chrono::milliseconds m_readBudget{0};
    std::vector<uint8_t> m_pending; // bytes read ahead while looking for ATTENTION
    std::vector<uint8_t> m_out;
};

} // namespace standin
