#pragma once

#include <string>
#include <string_view>

namespace standin {

// TDS carries text as UTF-16LE; SQLite and our logs want UTF-8. Invalid sequences
// (lone surrogates, broken UTF-8) become U+FFFD instead of failing the connection.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
std::u16string utf16FromLittleEndian(const unsigned char *bytes, size_t byteCount);

// JSON string body (without the quotes) for UTF-16 text. Lone surrogates are kept as
// \uXXXX escapes so the journal shows exactly the code units a client sent.
std::string jsonEscape(std::u16string_view utf16);

std::string asciiUpper(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace standin
