/*
 * Moves TDS packets between one client socket and whole messages. readMessage reads 8-byte headers
 * and bodies through readExact, which first uses the bytes pullAvailable read ahead into m_pending
 * and otherwise waits with poll on both the socket and the server's stop descriptor. Message
 * bodies go into MessageBlocks whose bytes are charged to a MessageBytesBudget, and
 * TdsMessage::clear gives them back. While a batch runs, stopRequested and waitForStopRequest read
 * ahead, looking for an ATTENTION packet at the head of the pending bytes. Replies are queued in
 * m_out by write and cut into packets of the negotiated size; endMessage sends the last one
 * flagged as end of message, and sendAll sends either at once or one byte at a time.
 */
#include "tdschannel.h"

#include "largebuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace standin {

namespace {

// Each packet starts with this header: type, status, a two-byte big-endian length that includes
// the header, then spid, packet id and a zero byte, as sendPacket writes them.
constexpr size_t kHeaderSize = 8;

// Client-to-server types that readMessage accepts; PacketReply is absent, so a reply-typed packet
// from a client ends the connection with ProtocolError.
bool knownPacketType(uint8_t type)
{
    switch (type) {
    case PacketSqlBatch:
    case PacketRpc:
    case PacketAttention:
    case PacketBulkLoad:
    case PacketTransactionManager:
    case PacketLogin7:
    case PacketSspi:
    case PacketPrelogin:
        return true;
    default:
        return false;
    }
}

// Polls the socket for `events` and the stop descriptor; returns the socket's revents,
// or throws when the server is stopping.
short waitFor(int fd, int stopFd, short events, int timeoutMs)
{
    // Slot 1 watches the stop descriptor; any revents on it, even an error, count as a stop.
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeoutMs);
        // A signal restarts the wait with the full timeout, so an interrupted wait can last longer
        // than timeoutMs.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ConnectionClosed(std::string("poll failed: ") + std::strerror(errno));
        // The stop is checked before the socket result, so a stop wins even when client bytes are
        // ready too.
        if (fds[1].revents)
            throw ConnectionClosed("server stopping");
        // Zero means the timeout passed with nothing ready.
        return fds[0].revents;
    }
}

// Waits until the client hangs up (without reading what it sent) or the server stops;
// returns early only for those, so `timeoutMs` is also a pause that a stop cuts short.
// True when the client hung up.
bool waitForHangUp(int fd, int stopFd, int timeoutMs)
{
    // With timeoutMs of -1 the deadline is never consulted and the wait has no bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = -1;
        if (timeoutMs >= 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            // The +1 rounds the truncated milliseconds up, so the poll does not wake just short of
            // the deadline and loop again with 0; e.g. 2.6 ms left gives 3.
            left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
        }
        // Only hang-up bits are asked for, so data the client sends does not wake the loop;
        // revents without those bits just start another wait.
        const short revents = waitFor(fd, stopFd, POLLRDHUP, left);
        if (revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))
            return true;
    }
}

} // namespace

bool MessageBytesBudget::take(size_t count)
{
    size_t used = m_used.load();
    // compare_exchange_weak reloads `used` when it fails, so the cap check is redone against the
    // latest total each round; e.g. cap 100, used 90, take(20) returns false and changes nothing.
    do {
        if (used + count > m_cap)
            return false;
    } while (!m_used.compare_exchange_weak(used, used + count));
    return true;
}

MessageBlock::MessageBlock(size_t capacity, bool large) : m_capacity(capacity), m_large(large)
{
    // A null result is turned into std::bad_alloc, so both allocators fail the same way.
    m_data = large ? allocateLargeBlock(capacity) : new uint8_t[capacity];
    if (!m_data)
        throw std::bad_alloc();
}

MessageBlock::~MessageBlock()
{
    release();
}

MessageBlock::MessageBlock(MessageBlock &&other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity),
      m_large(other.m_large)
{
    // The source gives up its pointer, so the memory is freed only once, by this block.
    other.m_data = nullptr;
    other.m_size = other.m_capacity = 0;
}

MessageBlock &MessageBlock::operator=(MessageBlock &&other) noexcept
{
    // Self-move is skipped because release would free the memory being taken over.
    if (this != &other) {
        release();
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        m_large = other.m_large;
        other.m_data = nullptr;
        other.m_size = other.m_capacity = 0;
    }
    return *this;
}

void MessageBlock::release()
{
    // Memory goes back through the allocator that made it, which m_large records.
    if (m_large)
        releaseLargeBlock(m_data);
    else
        delete[] m_data;
    m_data = nullptr;
}

std::vector<uint8_t> TdsMessage::bytes() const
{
    // Reserving m_size makes the copy a single allocation; visit from 0 walks every block in
    // order.
    std::vector<uint8_t> out;
    out.reserve(m_size);
    visit(0, [&](const uint8_t *data, size_t count) { out.insert(out.end(), data, data + count); });
    return out;
}

void TdsMessage::clear()
{
    type = 0;
    blocks.clear();
    m_size = 0;
    // Gives back exactly what readMessage charged for this message; resetting m_budget makes a
    // second clear (such as the destructor's) give back nothing more.
    if (m_budget)
        m_budget->give(m_counted);
    m_budget = nullptr;
    m_counted = 0;
}

TdsChannel::TdsChannel(int socketFd, int stopFd) : m_fd(socketFd), m_stopFd(stopFd) {}

void TdsChannel::readExact(uint8_t *dest, size_t count, bool atMessageStart, bool *cleanClose)
{
    // Bytes read ahead by pullAvailable come first, so packets that arrived during a batch are
    // consumed in order before the socket is read.
    size_t got = std::min(count, m_pending.size());
    if (got > 0) {
        std::memcpy(dest, m_pending.data(), got);
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(got));
    }
    while (got < count) {
        // After recv has reported end of stream no more bytes can come, so a read that still needs
        // bytes fails at once instead of waiting.
        if (m_peerGone)
            throw ConnectionClosed("client closed the connection");
        // A wait counts as mid-message once any byte of this message has been read; only the wait
        // before a message's first byte is between messages.
        waitForClientBytes(!atMessageStart || got > 0);
        // The wait has already happened; EAGAIN or EINTR just loops back to wait again.
        const ssize_t n = ::recv(m_fd, dest + got, count - got, MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n == 0) {
            m_peerGone = true;
            // A close counts as clean only when it falls exactly between messages and the caller
            // asked to be told; a close inside a header or body throws.
            if (atMessageStart && got == 0 && cleanClose) {
                *cleanClose = true;
                return;
            }
            throw ConnectionClosed("client closed the connection in the middle of a packet");
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            throw ConnectionClosed(std::string("receive failed: ") + std::strerror(errno));
        }
    }
}

void TdsChannel::waitForClientBytes(bool midMessage)
{
    // With no read budget and either no idle limit or no message under way, the wait has no
    // time-out and ends only on data or a stop.
    if (m_readBudget.count() <= 0 && (!midMessage || m_messageIdleLimit.count() <= 0)) {
        waitFor(m_fd, m_stopFd, POLLIN, -1);
        return;
    }
    // Here a message is under way and an idle limit is set, so the poll gets what is left of this
    // message's idle allowance.
    if (m_readBudget.count() <= 0) {
        // A logged-in client that stops (or trickles) in the middle of a message.
        const auto start = std::chrono::steady_clock::now();
        const short revents =
            waitFor(m_fd, m_stopFd, POLLIN, static_cast<int>(m_messageIdleLeft.count()));
        // The allowance is charged with the real time waited, so short stalls add up; e.g. with a
        // 5000 ms limit, two 2000 ms waits leave 1000, and the third wait times out.
        m_messageIdleLeft -= std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (revents == 0 || m_messageIdleLeft.count() <= 0)
            throw ConnectionClosed("the client left a message unfinished for " +
                                   std::to_string(m_messageIdleLimit.count()) + " ms");
        return;
    }
    // A set read budget is charged for every wait, between messages too, and only setReadBudget
    // refills it.
    const auto start = std::chrono::steady_clock::now();
    const short revents = waitFor(m_fd, m_stopFd, POLLIN, static_cast<int>(m_readBudget.count()));
    m_readBudget -= std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // revents of 0 means poll timed out; a spent budget also ends the connection even when data
    // did arrive.
    if (revents == 0 || m_readBudget.count() <= 0)
        throw ConnectionClosed("the client did not log in in time");
}

bool TdsChannel::readMessage(TdsMessage &message)
{
    // Clearing first gives back the budget held by the previous message stored in this object.
    message.clear();
    // The idle allowance starts afresh for each message.
    m_messageIdleLeft = m_messageIdleLimit;
    bool first = true;
    for (;;) {
        uint8_t header[kHeaderSize];
        bool cleanClose = false;
        // Only the first header may end in a clean close; later headers pass first as false.
        readExact(header, kHeaderSize, first, &cleanClose);
        if (cleanClose)
            return false;
        const uint8_t type = header[0];
        const uint8_t status = header[1];
        // E.g. length bytes 0x10 0x00 give 4096, a body of 4088.
        const size_t length = (size_t(header[2]) << 8) | header[3];
        if (!knownPacketType(type))
            throw ProtocolError("unknown packet type " + std::to_string(type));
        if (!first && type != message.type)
            throw ProtocolError("packet type changed inside a message");
        if (length < kHeaderSize)
            throw ProtocolError("packet length " + std::to_string(length) + " is too small");
        // m_packetSize is 4096 until setPacketSize changes it.
        if (length > m_packetSize)
            throw ProtocolError("packet of " + std::to_string(length) +
                                " bytes is larger than the negotiated " +
                                std::to_string(m_packetSize));
        const size_t body = length - kHeaderSize;
        // Checked before the body is read, so an oversized message is rejected before its bytes
        // are stored.
        if (message.size() + body > m_maxMessageSize)
            throw ProtocolError("message larger than " + std::to_string(m_maxMessageSize) +
                                " bytes");
        // Each packet body is charged before it is read; bytes already charged stay on the message
        // until clear gives them back, even when this throws.
        if (m_budget) {
            if (!m_budget->take(body))
                throw ProtocolError("the batches in flight on all connections would pass " +
                                    std::to_string(m_budget->cap()) + " bytes");
            message.m_budget = m_budget;
            message.m_counted += body;
        }
        message.type = type;
        readBody(message, body);
        first = false;
        // Status bit 0x01 marks the end of the message.
        if (status & 0x01)
            return true;
        if (type == PacketAttention)
            throw ProtocolError("ATTENTION packet without end-of-message flag");
    }
}

void TdsChannel::readBody(TdsMessage &message, size_t count)
{
    // Blocks are reserved once: a small first one (most messages are small), then large ones.
    // From the third on the message is huge: its blocks get huge pages, which cost a whole
    // 2 MB page's clearing for a medium batch that would touch a fraction of its block.
    constexpr size_t kFirstBlock = 32 * 1024;
    constexpr size_t kLaterBlock = 4 * 1024 * 1024;
    while (count > 0) {
        // A new block starts only when the last one is full; e.g. a 5 MB body fills 32 KB, then 4
        // MB, and its last 992 KB go into a third block, which is large.
        if (message.blocks.empty() ||
            message.blocks.back().size() == message.blocks.back().capacity()) {
            const size_t index = message.blocks.size();
            message.blocks.emplace_back(index == 0 ? kFirstBlock : kLaterBlock, index >= 2);
        }
        MessageBlock &block = message.blocks.back();
        const size_t part = std::min(count, block.capacity() - block.size());
        // No clean-close handling inside a body: a close here always throws.
        readExact(block.m_data + block.m_size, part, false, nullptr);
        block.m_size += part;
        message.m_size += part;
        count -= part;
    }
}

void TdsChannel::pullAvailable()
{
    if (m_peerGone)
        return;
    uint8_t chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            // A client waiting for our answer sends nothing but ATTENTION; anything
            // larger than a few packets is not worth keeping in memory.
            if (m_pending.size() + size_t(n) > 4 * 65536)
                throw ProtocolError("client sent data while a batch was running");
            m_pending.insert(m_pending.end(), chunk, chunk + n);
            continue;
        }
        if (n == 0) {
            // End of stream is recorded, not thrown, so stopRequested can report the client's
            // disappearance to the running work.
            m_peerGone = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Any other receive error is treated as the client being gone.
        m_peerGone = true;
        return;
    }
}

bool TdsChannel::bufferedAttention()
{
    // Only an ATTENTION at the head of what is waiting counts; it is consumed here.
    if (m_pending.size() >= kHeaderSize && m_pending[0] == PacketAttention) {
        // Consumed only once the whole ATTENTION packet is buffered; a partial one stays for the
        // next call.
        const size_t length = (size_t(m_pending[2]) << 8) | m_pending[3];
        if (length < kHeaderSize || length > m_packetSize)
            throw ProtocolError("malformed ATTENTION packet");
        if (m_pending.size() >= length) {
            m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(length));
            m_attention = true;
        }
    }
    // m_attention stays set until clearAttention, so later calls keep reporting it.
    return m_attention;
}

bool TdsChannel::stopRequested()
{
    if (m_attention)
        return true;
    pollfd stop = {m_stopFd, POLLIN, 0};
    // A zero-timeout poll only samples whether the server is stopping.
    if (::poll(&stop, 1, 0) > 0)
        return true;
    pullAvailable();
    // Reading ahead before the check is what lets an ATTENTION sent during a long batch be
    // noticed.
    return bufferedAttention() || m_peerGone;
}

bool TdsChannel::waitForStopRequest(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (stopRequested())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        // Waits at most 60 s at a time, then rechecks through stopRequested; socket data also
        // wakes the loop so it can be read and searched for ATTENTION.
        const int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 60000)));
        // A failing poll is reported as a stop request, so the caller does not spin.
        if (n < 0 && errno != EINTR)
            return true;
        // A hang-up alone does not return here; the next stopRequested sees the end of stream
        // through recv.
        if (n > 0 && (fds[1].revents || (fds[0].revents & (POLLERR | POLLNVAL))))
            return true;
    }
}

void TdsChannel::write(const TokenBuffer &tokens)
{
    m_out.insert(m_out.end(), tokens.data().begin(), tokens.data().end());
    // The bytes each packet carries after its 8-byte header.
    const size_t body = m_packetSize - kHeaderSize;
    size_t sent = 0;
    // Keep at least one byte back so endMessage always has a packet to flag.
    while (m_out.size() - sent > body) {
        // E.g. with packet size 4096, 10000 queued bytes go out as two packets of 4088 and 1824
        // bytes stay queued.
        sendPacket(m_out.data() + sent, body, PacketReply, false);
        sent += body;
    }
    if (sent > 0)
        m_out.erase(m_out.begin(), m_out.begin() + static_cast<long>(sent));
}

void TdsChannel::endMessage(uint8_t type)
{
    const size_t body = m_packetSize - kHeaderSize;
    size_t sent = 0;
    while (m_out.size() - sent > body) {
        sendPacket(m_out.data() + sent, body, type, false);
        sent += body;
    }
    // With nothing queued the last packet is a header alone, which still marks the end of the
    // message.
    sendPacket(m_out.data() + sent, m_out.size() - sent, type, true);
    m_out.clear();
}

void TdsChannel::sendQueued()
{
    if (m_out.empty())
        return;
    // write leaves at most one packet body queued, so this packet stays within the negotiated
    // size.
    sendPacket(m_out.data(), m_out.size(), PacketReply, false);
    m_out.clear();
}

void TdsChannel::sendPacket(const uint8_t *data, size_t count, uint8_t type, bool last)
{
    std::vector<uint8_t> packet(kHeaderSize + count);
    const size_t length = packet.size();
    packet[0] = type;
    packet[1] = last ? 0x01 : 0x00;
    packet[2] = static_cast<uint8_t>(length >> 8);
    packet[3] = static_cast<uint8_t>(length);
    packet[4] = static_cast<uint8_t>(m_spid >> 8);
    packet[5] = static_cast<uint8_t>(m_spid);
    // The packet id goes up by one per packet and wraps at 256 through uint8_t arithmetic.
    packet[6] = m_packetId++;
    packet[7] = 0;
    if (count > 0)
        std::memcpy(packet.data() + kHeaderSize, data, count);
    sendAll(packet.data(), packet.size());
}

void TdsChannel::playDead()
{
    // A timeout of -1 waits with no bound; a server stop throws ConnectionClosed out of waitFor.
    waitForHangUp(m_fd, m_stopFd, -1);
    m_peerGone = true;
}

void TdsChannel::trickle(const uint8_t *data, size_t count)
{
    const int interval = static_cast<int>(m_trickleInterval.count());
    for (size_t i = 0; i < count; ++i) {
        // The pause before each byte doubles as a hang-up check, so a client that gives up ends
        // the trickle at once.
        if (waitForHangUp(m_fd, m_stopFd, interval)) {
            m_peerGone = true;
            throw ConnectionClosed("client closed the connection while answers trickled");
        }
        sendNow(data + i, 1);
    }
}

void TdsChannel::sendAll(const uint8_t *data, size_t count)
{
    if (m_trickleInterval.count() > 0)
        trickle(data, count);
    else
        sendNow(data, count);
}

void TdsChannel::sendNow(const uint8_t *data, size_t count)
{
    size_t done = 0;
    while (done < count) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; MSG_DONTWAIT lets a
        // full socket buffer be waited on through waitFor, which also watches the stop descriptor.
        const ssize_t n = ::send(m_fd, data + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitFor(m_fd, m_stopFd, POLLOUT, -1);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Marking the client gone makes later reads fail at once.
            m_peerGone = true;
            throw ConnectionClosed(std::string("send failed: ") + std::strerror(errno));
        }
    }
}

} // namespace standin
