#include "rawtdsclient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void putU16(std::vector<uint8_t> &out, size_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> utf16le(const std::string &ascii)
{
    std::vector<uint8_t> out;
    for (const char c : ascii) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

} // namespace

RawTdsClient::~RawTdsClient()
{
    close();
}

bool RawTdsClient::connect(uint16_t port)
{
    close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

void RawTdsClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool RawTdsClient::sendRaw(const std::vector<uint8_t> &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool RawTdsClient::sendMessage(uint8_t type, const std::vector<uint8_t> &payload, size_t packetSize)
{
    const size_t body = packetSize - 8;
    size_t at = 0;
    uint8_t id = 1;
    do {
        const size_t n = std::min(body, payload.size() - at);
        const bool last = at + n == payload.size();
        std::vector<uint8_t> packet(8 + n, 0);
        packet[0] = type;
        packet[1] = last ? 1 : 0;
        packet[2] = uint8_t((n + 8) >> 8);
        packet[3] = uint8_t(n + 8);
        packet[6] = id++;
        std::copy_n(payload.begin() + long(at), n, packet.begin() + 8);
        if (!sendRaw(packet))
            return false;
        at += n;
    } while (at < payload.size());
    return true;
}

bool RawTdsClient::readMessage(std::vector<uint8_t> &payload, std::chrono::milliseconds timeout)
{
    payload.clear();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto readExact = [&](uint8_t *dest, size_t count) {
        size_t got = 0;
        while (got < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd = {m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) <= 0)
                return false;
            const ssize_t n = ::recv(m_fd, dest + got, count - got, 0);
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    };
    for (;;) {
        uint8_t header[8];
        if (!readExact(header, 8))
            return false;
        const size_t length = (size_t(header[2]) << 8) | header[3];
        if (length < 8)
            return false;
        const size_t at = payload.size();
        payload.resize(at + length - 8);
        if (!readExact(payload.data() + at, length - 8))
            return false;
        if (header[1] & 1)
            return true;
    }
}

std::vector<uint8_t> RawTdsClient::peekArrived(std::chrono::milliseconds timeout)
{
    pollfd fd = {m_fd, POLLIN, 0};
    if (::poll(&fd, 1, int(timeout.count())) <= 0)
        return {};
    std::vector<uint8_t> bytes(65536);
    const ssize_t n = ::recv(m_fd, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
    bytes.resize(n > 0 ? size_t(n) : 0);
    return bytes;
}

bool RawTdsClient::isOpenAndQuiet()
{
    uint8_t byte = 0;
    const ssize_t n = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

bool RawTdsClient::waitForClose(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    uint8_t buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd = {m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) <= 0)
            return false;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return true; // closed or reset
    }
}

std::vector<RawTdsClient::Token> RawTdsClient::login(const std::string &user,
                                                     const std::string &password,
                                                     const std::string &database, bool integrated)
{
    std::vector<uint8_t> reply;
    if (!sendMessage(0x12, preloginPayload()) || !readMessage(reply))
        return {};
    if (!sendMessage(0x10, login7Payload(user, password, database, integrated)) ||
        !readMessage(reply))
        return {};
    return parseSimpleTokens(reply);
}

std::vector<uint8_t> RawTdsClient::preloginPayload()
{
    // VERSION and ENCRYPTION off, as FreeTDS sends them.
    return {0x00, 0, 11, 0, 6, 0x01, 0, 17, 0, 1, 0xFF, 1, 3, 0, 0, 0, 0, 0x00};
}

std::vector<uint8_t> RawTdsClient::login7Payload(const std::string &user,
                                                 const std::string &password,
                                                 const std::string &database, bool integrated)
{
    std::vector<uint8_t> out(94, 0);
    putU32(out, 4, 0x74000004);
    putU32(out, 8, 4096);
    if (integrated)
        out[25] = 0x80;
    std::vector<uint8_t> scrambled = utf16le(password);
    for (uint8_t &b : scrambled)
        b = static_cast<uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5);
    const std::vector<uint8_t> fields[] = {utf16le("testhost"),
                                           utf16le(user),
                                           scrambled,
                                           utf16le("rawclient"),
                                           utf16le("127.0.0.1"),
                                           {},
                                           utf16le("raw"),
                                           {},
                                           utf16le(database)};
    size_t pairAt = 36;
    for (const auto &field : fields) {
        putU16(out, pairAt, static_cast<uint16_t>(out.size()));
        putU16(out, pairAt + 2, static_cast<uint16_t>(field.size() / 2));
        out.insert(out.end(), field.begin(), field.end());
        pairAt += 4;
    }
    putU16(out, 78, static_cast<uint16_t>(out.size()));
    if (integrated) {
        const std::vector<uint8_t> token = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
        putU16(out, 80, static_cast<uint16_t>(token.size()));
        out.insert(out.end(), token.begin(), token.end());
    }
    putU16(out, 82, static_cast<uint16_t>(out.size()));
    putU16(out, 86, static_cast<uint16_t>(out.size()));
    putU32(out, 0, static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> RawTdsClient::batchPayload(const std::u16string &text)
{
    // ALL_HEADERS with one transaction descriptor header, as TDS 7.2+ clients send.
    std::vector<uint8_t> out = {22, 0, 0, 0, 18, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (const char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

std::vector<RawTdsClient::Token> RawTdsClient::parseSimpleTokens(const std::vector<uint8_t> &p)
{
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < p.size()) {
        Token token;
        token.type = p[at];
        if (token.type == 0xFD || token.type == 0xFE || token.type == 0xFF) {
            if (at + 13 > p.size())
                break;
            token.doneStatus = uint16_t(p[at + 1] | (p[at + 2] << 8));
            at += 13;
        } else if (token.type == 0xAA || token.type == 0xAB || token.type == 0xE3 ||
                   token.type == 0xAD) {
            if (at + 3 > p.size())
                break;
            const size_t length = size_t(p[at + 1] | (p[at + 2] << 8));
            if (at + 3 + length > p.size())
                break;
            if (token.type == 0xAA || token.type == 0xAB) {
                const uint8_t *b = p.data() + at + 3;
                token.number = int32_t(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24));
                const size_t chars = size_t(b[6] | (b[7] << 8));
                for (size_t i = 0; i < chars && 8 + 2 * i + 1 < length; ++i)
                    token.text.push_back(char16_t(b[8 + 2 * i] | (b[9 + 2 * i] << 8)));
            }
            at += 3 + length;
        } else {
            break; // a token this helper does not read
        }
        tokens.push_back(token);
    }
    return tokens;
}
