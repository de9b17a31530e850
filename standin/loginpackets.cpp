#include "loginpackets.h"

#include "tdschannel.h"
#include "textcodec.h"

namespace standin {

namespace {

constexpr size_t kLoginFixedSize = 94;

uint16_t readU16(const std::vector<uint8_t> &p, size_t at)
{
    return uint16_t(p[at] | (p[at + 1] << 8));
}

uint32_t readU32(const std::vector<uint8_t> &p, size_t at)
{
    return uint32_t(p[at]) | (uint32_t(p[at + 1]) << 8) | (uint32_t(p[at + 2]) << 16) |
           (uint32_t(p[at + 3]) << 24);
}

// An (offset, character count) pair of the LOGIN7 fixed part, checked against the message.
std::u16string fieldText(const std::vector<uint8_t> &p, size_t pairAt, const char *name)
{
    const size_t offset = readU16(p, pairAt);
    const size_t bytes = size_t(readU16(p, pairAt + 2)) * 2;
    if (bytes == 0)
        return {};
    if (offset < kLoginFixedSize || offset + bytes > p.size())
        throw ProtocolError(std::string("LOGIN7 field ") + name + " lies outside the message");
    return utf16FromLittleEndian(p.data() + offset, bytes);
}

} // namespace

std::u16string unscramblePassword(const uint8_t *bytes, size_t byteCount)
{
    std::vector<uint8_t> plain(bytes, bytes + byteCount);
    for (uint8_t &b : plain) {
        b ^= 0xA5;
        b = static_cast<uint8_t>((b << 4) | (b >> 4));
    }
    return utf16FromLittleEndian(plain.data(), plain.size());
}

Login7 parseLogin7(const std::vector<uint8_t> &p)
{
    if (p.size() < kLoginFixedSize)
        throw ProtocolError("LOGIN7 message of " + std::to_string(p.size()) +
                            " bytes is shorter than its fixed part");
    const uint32_t declared = readU32(p, 0);
    if (declared != p.size())
        throw ProtocolError("LOGIN7 declares " + std::to_string(declared) + " bytes but " +
                            std::to_string(p.size()) + " arrived");
    Login7 login;
    login.tdsVersion = readU32(p, 4);
    login.packetSize = readU32(p, 8);
    const uint8_t optionFlags2 = p[25];
    login.hostName = utf16ToUtf8(fieldText(p, 36, "HostName"));
    login.userName = utf16ToUtf8(fieldText(p, 40, "UserName"));
    {
        const size_t offset = readU16(p, 44);
        const size_t bytes = size_t(readU16(p, 46)) * 2;
        if (bytes > 0 && (offset < kLoginFixedSize || offset + bytes > p.size()))
            throw ProtocolError("LOGIN7 field Password lies outside the message");
        login.password = utf16ToUtf8(unscramblePassword(p.data() + offset, bytes));
    }
    login.appName = utf16ToUtf8(fieldText(p, 48, "AppName"));
    login.serverName = utf16ToUtf8(fieldText(p, 52, "ServerName"));
    fieldText(p, 60, "CltIntName");
    login.language = utf16ToUtf8(fieldText(p, 64, "Language"));
    login.database = utf16ToUtf8(fieldText(p, 68, "Database"));
    const size_t sspiOffset = readU16(p, 78);
    size_t sspiBytes = readU16(p, 80);
    if (sspiBytes == 0xFFFF)
        sspiBytes = readU32(p, 90);
    if (sspiBytes > 0 && (sspiOffset < kLoginFixedSize || sspiOffset + sspiBytes > p.size()))
        throw ProtocolError("LOGIN7 SSPI data lies outside the message");
    login.integratedSecurity = (optionFlags2 & 0x80) != 0 || sspiBytes > 0;
    return login;
}

void checkPrelogin(const std::vector<uint8_t> &p)
{
    size_t at = 0;
    for (;;) {
        if (at >= p.size())
            throw ProtocolError("PRELOGIN option table has no terminator");
        const uint8_t token = p[at];
        if (token == 0xFF)
            return;
        if (at + 5 > p.size())
            throw ProtocolError("PRELOGIN option table is truncated");
        const size_t offset = (size_t(p[at + 1]) << 8) | p[at + 2];
        const size_t length = (size_t(p[at + 3]) << 8) | p[at + 4];
        if (offset + length > p.size())
            throw ProtocolError("PRELOGIN option lies outside the message");
        at += 5;
    }
}

std::vector<uint8_t> preloginResponse()
{
    // VERSION 16.0.1000, ENCRYPTION not supported, INSTOPT ok, MARS off.
    const uint8_t options[][2] = {{0x00, 6}, {0x01, 1}, {0x02, 1}, {0x04, 1}};
    const size_t count = sizeof options / sizeof options[0];
    std::vector<uint8_t> out;
    size_t dataAt = count * 5 + 1;
    for (const auto &option : options) {
        out.push_back(option[0]);
        out.push_back(static_cast<uint8_t>(dataAt >> 8));
        out.push_back(static_cast<uint8_t>(dataAt));
        out.push_back(0);
        out.push_back(option[1]);
        dataAt += option[1];
    }
    out.push_back(0xFF);
    const uint8_t data[] = {
        16,           0, 0x03, 0xE8, 0, 0, /*encryption*/ 0x02, /*instopt*/ 0x00,
        /*mars*/ 0x00};
    out.insert(out.end(), data, data + sizeof data);
    return out;
}

} // namespace standin
