/*
 * Appends TDS response tokens to a TokenBuffer as little-endian bytes: environment changes, error
 * or info messages, the login acknowledgement and done tokens. Tokens with a two-byte length
 * reserve it with beginLengthToken, write their body, and then endLengthToken patches in the
 * body's size, so the whole body must be appended between those two calls. Text is converted from
 * UTF-8 to UTF-16 and written after a one- or two-byte count of its code units.
 */
#include "tdstokens.h"

#include "textcodec.h"

#include <algorithm>
#include <cstring>

namespace standin {

const uint8_t kCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};

// Low byte first, as for every integer of the stream but the login version.
void TokenBuffer::u16(uint16_t v)
{
    m_bytes.push_back(static_cast<uint8_t>(v));
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void TokenBuffer::u32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void TokenBuffer::u64(uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void TokenBuffer::bytes(const void *data, size_t count)
{
    const auto *p = static_cast<const uint8_t *>(data);
    m_bytes.insert(m_bytes.end(), p, p + count);
}

void TokenBuffer::utf16(std::u16string_view text)
{
    const size_t at = m_bytes.size();
    // Resizing once and then filling in place writes each UTF-16 code unit low byte first.
    m_bytes.resize(at + 2 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        m_bytes[at + 2 * i] = static_cast<uint8_t>(text[i]);
        m_bytes[at + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
}

void TokenBuffer::byteLengthText(std::string_view utf8)
{
    std::u16string text = utf8ToUtf16(utf8);
    // The count is one byte of code units, so longer text is cut at 255 units.
    if (text.size() > 255)
        text.resize(255);
    u8(static_cast<uint8_t>(text.size()));
    utf16(text);
}

void TokenBuffer::ushortLengthText(std::string_view utf8)
{
    std::u16string text = utf8ToUtf16(utf8);
    // The count is two bytes, so longer text is cut at 65535 units.
    if (text.size() > 65535)
        text.resize(65535);
    u16(static_cast<uint16_t>(text.size()));
    utf16(text);
}

void TokenBuffer::patchU16(size_t at, uint16_t v)
{
    m_bytes[at] = static_cast<uint8_t>(v);
    m_bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

namespace {

// Tokens whose body is preceded by a two-byte length: returns where to patch it.
size_t beginLengthToken(TokenBuffer &out, uint8_t token)
{
    out.u8(token);
    // The placeholder counts only the bytes that follow it.
    const size_t at = out.size();
    out.u16(0);
    return at;
}

void endLengthToken(TokenBuffer &out, size_t at)
{
    // The length excludes the token byte and the two length bytes; e.g. with the placeholder at
    // offset 1 and the buffer at 43 bytes, 43 - 1 - 2 gives a body of 40; anything over 0xFFFF is
    // clamped rather than wrapped.
    out.patchU16(at, static_cast<uint16_t>(std::min<size_t>(out.size() - at - 2, 0xFFFF)));
}

} // namespace

void writeEnvChange(TokenBuffer &out, EnvChange type, std::string_view newValue,
                    std::string_view oldValue)
{
    const size_t at = beginLengthToken(out, 0xE3);
    out.u8(static_cast<uint8_t>(type));
    out.byteLengthText(newValue);
    out.byteLengthText(oldValue);
    endLengthToken(out, at);
}

void writeCollationEnvChange(TokenBuffer &out)
{
    const size_t at = beginLengthToken(out, 0xE3);
    out.u8(static_cast<uint8_t>(EnvChange::Collation));
    // The new value is the collation bytes with their length; the old value is empty, a single
    // zero length.
    out.u8(sizeof kCollation);
    out.bytes(kCollation, sizeof kCollation);
    out.u8(0);
    endLengthToken(out, at);
}

void writeMessage(TokenBuffer &out, bool error, const ServerMessage &message)
{
    // The token length is two bytes: keep the text short enough for the whole to fit.
    std::u16string text = utf8ToUtf16(message.text);
    // 30000 units are 60000 bytes, which leaves room under 65535 for the other fields, whose two
    // names are each capped at 255 units.
    if (text.size() > 30000)
        text.resize(30000);
    // 0xAA marks an error and 0xAB an info message.
    const size_t at = beginLengthToken(out, error ? 0xAA : 0xAB);
    out.u32(static_cast<uint32_t>(message.number));
    out.u8(message.state);
    out.u8(message.severity);
    out.u16(static_cast<uint16_t>(text.size()));
    out.utf16(text);
    out.byteLengthText(message.serverName);
    out.byteLengthText(message.procedure);
    out.u32(message.line);
    endLengthToken(out, at);
}

void writeLoginAck(TokenBuffer &out)
{
    const size_t at = beginLengthToken(out, 0xAD);
    out.u8(1); // T-SQL interface
    // The version is the one field of the stream sent most significant byte first.
    out.u8(kTdsVersion74 >> 24);
    out.u8((kTdsVersion74 >> 16) & 0xFF);
    out.u8((kTdsVersion74 >> 8) & 0xFF);
    out.u8(kTdsVersion74 & 0xFF);
    out.byteLengthText("Microsoft SQL Server");
    const uint8_t version[4] = {16, 0, 0x03, 0xE8};
    out.bytes(version, 4);
    endLengthToken(out, at);
}

void writeDone(TokenBuffer &out, uint16_t status, uint16_t currentCommand, uint64_t rowCount)
{
    // The done token has no length prefix: it is always 13 bytes, the token byte, status, current
    // command and a 64-bit row count.
    out.u8(0xFD);
    out.u16(status);
    out.u16(currentCommand);
    out.u64(rowCount);
}

} // namespace standin
