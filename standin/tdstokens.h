#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// Little-endian byte builder for the token stream of a server response.
class TokenBuffer {
public:
    void u8(uint8_t v) { m_bytes.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void bytes(const void *data, size_t count);
    void utf16(std::u16string_view text);
    // B_VARCHAR: one-byte character count (text cut at 255 characters).
    void byteLengthText(std::string_view utf8);
    // US_VARCHAR: two-byte character count (text cut at 65535 characters).
    void ushortLengthText(std::string_view utf8);
    void patchU16(size_t at, uint16_t v);

    size_t size() const { return m_bytes.size(); }
    const std::vector<uint8_t> &data() const { return m_bytes; }
    void clear() { m_bytes.clear(); }
    // Drops what was written after the first `size` bytes.
    void truncate(size_t size) { m_bytes.resize(std::min(size, m_bytes.size())); }

private:
    std::vector<uint8_t> m_bytes;
};

// What the status word of a DONE token says.
enum DoneStatus : uint16_t {
    DoneFinal = 0x00,
    DoneMore = 0x01,
    DoneError = 0x02,
    DoneCount = 0x10,
    DoneAttention = 0x20,
};

// The statement a DONE token reports on (its CurCmd), for the row counts a client reads.
enum CurrentCommand : uint16_t {
    CommandNone = 0,
    CommandSelect = 0xC1,
    CommandInsert = 0xC3,
    CommandDelete = 0xC4,
    CommandUpdate = 0xC5,
};

enum class EnvChange : uint8_t { Database = 1, Language = 2, PacketSize = 4, Collation = 7 };

// The collation every text column and the login report (Latin1_General, case-insensitive).
extern const uint8_t kCollation[5];

constexpr uint32_t kTdsVersion74 = 0x74000004;

void writeEnvChange(TokenBuffer &out, EnvChange type, std::string_view newValue,
                    std::string_view oldValue);
void writeCollationEnvChange(TokenBuffer &out);

struct ServerMessage {
    int32_t number = 0;
    uint8_t state = 1;
    uint8_t severity = 0;
    std::string text;
    std::string serverName;
    uint32_t line = 0;
    std::string procedure; // the trigger (module) the error was raised in, if any
};
// ERROR (0xAA) when `error`, INFO (0xAB) otherwise.
void writeMessage(TokenBuffer &out, bool error, const ServerMessage &message);
void writeLoginAck(TokenBuffer &out);
void writeDone(TokenBuffer &out, uint16_t status, uint16_t currentCommand, uint64_t rowCount);

} // namespace standin
