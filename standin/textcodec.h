#pragma once

#include "largebuffer.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace standin {

// TDS carries text as UTF-16LE; SQLite and our logs want UTF-8. Invalid sequences
// (lone surrogates, broken UTF-8) become U+FFFD instead of failing the connection.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
std::u16string utf16FromLittleEndian(const unsigned char *bytes, size_t byteCount);

// UTF-16LE arriving in pieces (a piece may end inside a unit or a surrogate pair), turned
// into UTF-8 or a JSON string body without a UTF-16 copy of the whole.
class Utf16Reader {
public:
    // Calls `unit` for each UTF-16 unit in order; a last odd byte is dropped.
    template <typename Pieces, typename Unit> static void units(Pieces pieces, Unit unit)
    {
        int carry = -1;
        pieces([&](const uint8_t *data, size_t count) {
            size_t i = 0;
            if (carry >= 0 && count > 0) {
                unit(static_cast<char16_t>(carry | (data[0] << 8)));
                carry = -1;
                i = 1;
            }
            for (; i + 1 < count; i += 2)
                unit(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
            if (i < count)
                carry = data[i];
        });
    }
};

// UTF-8 for UTF-16LE given piece by piece through `pieces(visit)`: the text's size is
// counted first, so the string is allocated once.
template <typename Pieces> std::string utf8FromUtf16Pieces(Pieces pieces);

// The UTF-8 bytes for a code point, into `out` (at least 4 bytes); returns how many.
inline size_t encodeUtf8(char32_t cp, char *out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Turns UTF-16 units, fed one by one, into code points: pairs joined, lone surrogates U+FFFD
// (or kept, for the journal's escapes).
class Utf16Decoder {
public:
    template <typename Emit> void feed(char16_t c, Emit emit)
    {
        if (m_high) {
            const char16_t high = m_high;
            m_high = 0;
            if (c >= 0xDC00 && c <= 0xDFFF) {
                emit(0x10000 + ((char32_t(high) - 0xD800) << 10) + (c - 0xDC00), false);
                return;
            }
            emit(high, true);
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            m_high = c;
            return;
        }
        emit(c, c >= 0xDC00 && c <= 0xDFFF);
    }
    bool pending() const { return m_high != 0; }
    template <typename Emit> void finish(Emit emit)
    {
        if (m_high)
            emit(m_high, true);
        m_high = 0;
    }

private:
    char16_t m_high = 0;
};

namespace detail {

// One pass over UTF-16LE pieces: counts the UTF-8 bytes, or writes them to `out` as well.
// Runs of ASCII (most of a script) go four units at a time.
template <bool write, typename Pieces> size_t utf8FromUtf16Pass(Pieces &pieces, char *out)
{
    size_t size = 0;
    Utf16Decoder decoder;
    auto emit = [&](char32_t cp, bool lone) {
        if constexpr (write)
            size += encodeUtf8(lone ? 0xFFFD : cp, out + size);
        else
            size += lone ? 3 : (cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4);
    };
    int carry = -1; // a unit's first byte, when a piece ended inside the unit
    pieces([&](const uint8_t *data, size_t count) {
        size_t i = 0;
        if (carry >= 0 && count > 0) {
            decoder.feed(static_cast<char16_t>(carry | (data[0] << 8)), emit);
            carry = -1;
            i = 1;
        }
        while (i + 1 < count) {
            if constexpr (std::endian::native == std::endian::little) {
                if (!decoder.pending()) {
                    for (uint64_t units; i + 8 <= count; i += 8) {
                        std::memcpy(&units, data + i, 8);
                        if (units & 0xFF80FF80FF80FF80u) // a unit that is not ASCII
                            break;
                        if constexpr (write) {
                            out[size] = static_cast<char>(data[i]);
                            out[size + 1] = static_cast<char>(data[i + 2]);
                            out[size + 2] = static_cast<char>(data[i + 4]);
                            out[size + 3] = static_cast<char>(data[i + 6]);
                        }
                        size += 4;
                    }
                    if (i + 1 >= count)
                        break;
                }
            }
            decoder.feed(static_cast<char16_t>(data[i] | (data[i + 1] << 8)), emit);
            i += 2;
        }
        if (i < count)
            carry = data[i];
    });
    decoder.finish(emit);
    return size;
}

} // namespace detail

template <typename Pieces> std::string utf8FromUtf16Pieces(Pieces pieces)
{
    const size_t size = detail::utf8FromUtf16Pass<false>(pieces, nullptr);
    std::string out;
    reserveLarge(out, size); // advised before resize first touches it
    out.resize(size);
    detail::utf8FromUtf16Pass<true>(pieces, out.data());
    return out;
}

// JSON string body (without the quotes) for UTF-16 text. Lone surrogates are kept as
// \uXXXX escapes so the journal shows exactly the code units a client sent.
std::string jsonEscape(std::u16string_view utf16);

std::string asciiUpper(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace standin
