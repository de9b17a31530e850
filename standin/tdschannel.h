#pragma once

#include "tdstokens.h"

#include <atomic>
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

// Bytes of client messages held at once by all connections together, so that a few
// clients sending huge batches cannot take the server's memory.
class MessageBytesBudget {
public:
    explicit MessageBytesBudget(size_t cap) : m_cap(cap) {}
    // False (and nothing taken) when `count` more would pass the cap.
    bool take(size_t count);
    void give(size_t count) { m_used -= count; }
    size_t cap() const { return m_cap; }

private:
    const size_t m_cap;
    std::atomic<size_t> m_used{0};
};

// A run of a message's bytes: memory that recv fills directly (never zeroed first), and
// that stays where it is while the block is filled.
class MessageBlock {
public:
    // `large`: 2 MB-aligned with huge-page advice (for a message already known to be huge).
    MessageBlock(size_t capacity, bool large);
    ~MessageBlock();
    MessageBlock(MessageBlock &&other) noexcept;
    MessageBlock &operator=(MessageBlock &&other) noexcept;
    MessageBlock(const MessageBlock &) = delete;
    MessageBlock &operator=(const MessageBlock &) = delete;

    const uint8_t *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }

private:
    friend class TdsChannel;
    void release();
    uint8_t *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_large = false;
};

// A client message: the bodies of its packets in blocks that are filled once and never
// moved, so a batch of any size arrives without its buffer being regrown and copied.
struct TdsMessage {
    TdsMessage() = default;
    ~TdsMessage() { clear(); }
    TdsMessage(const TdsMessage &) = delete;
    TdsMessage &operator=(const TdsMessage &) = delete;

    uint8_t type = 0;
    std::vector<MessageBlock> blocks;

    size_t size() const { return m_size; }
    // The whole message as one buffer (for the small login messages).
    std::vector<uint8_t> bytes() const;
    // The bytes [from, size()) in order, block by block.
    template <typename Visit> void visit(size_t from, Visit visit) const
    {
        for (const MessageBlock &block : blocks) {
            if (from >= block.size()) {
                from -= block.size();
                continue;
            }
            visit(block.data() + from, block.size() - from);
            from = 0;
        }
    }
    void clear();

private:
    friend class TdsChannel;
    size_t m_size = 0;
    MessageBytesBudget *m_budget = nullptr; // what the held bytes are counted against
    size_t m_counted = 0;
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
    // Messages' bytes are counted against `budget` (shared by all connections); a message
    // that would pass it ends the connection. Null: not counted.
    void setMessageBudget(MessageBytesBudget *budget) { m_budget = budget; }
    // Bounds the time spent waiting for the rest of a message once its first byte came,
    // summed over its waits; past it, reading throws ConnectionClosed. Zero: no bound.
    void setMessageIdleLimit(std::chrono::milliseconds limit) { m_messageIdleLimit = limit; }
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
    void waitForClientBytes(bool midMessage);
    void readBody(TdsMessage &message, size_t count);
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
    std::chrono::milliseconds m_messageIdleLimit{0};
    std::chrono::milliseconds m_messageIdleLeft{0};
    MessageBytesBudget *m_budget = nullptr;
    std::vector<uint8_t> m_pending; // bytes read ahead while looking for ATTENTION
    std::vector<uint8_t> m_out;
};

} // namespace standin
