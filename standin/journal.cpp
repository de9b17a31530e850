#include "journal.h"

#include "tdschannel.h"
#include "textcodec.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace standin {

Journal::Journal(const std::string &path)
{
    m_file = std::fopen(path.c_str(), "ae");
    if (!m_file)
        throw std::runtime_error("cannot open journal " + path + ": " + std::strerror(errno));
}

Journal::~Journal()
{
    if (m_file)
        std::fclose(m_file);
}

void Journal::recordBatch(int connection, std::string_view login, std::string_view database,
                          const TdsMessage &message, size_t textOffset)
{
    std::string line = "{\"conn\": " + std::to_string(connection) + ", \"login\": \"" +
                       jsonEscape(utf8ToUtf16(login)) + "\", \"database\": \"" +
                       jsonEscape(utf8ToUtf16(database)) + "\", \"text\": \"";
    line.reserve(line.size() + (message.size() - std::min(textOffset, message.size())) + 8);
    // The text's code units exactly, lone surrogates as \uXXXX escapes (see jsonEscape).
    Utf16Decoder decoder;
    char escape[8];
    auto emit = [&](char32_t cp, bool lone) {
        if (lone || cp < 0x20 || cp == 0x2028 || cp == 0x2029) {
            switch (cp) {
            case '\n':
                line += "\\n";
                return;
            case '\r':
                line += "\\r";
                return;
            case '\t':
                line += "\\t";
                return;
            default:
                std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(cp));
                line += escape;
                return;
            }
        }
        if (cp == '"' || cp == '\\')
            line.push_back('\\');
        char utf8[4];
        line.append(utf8, encodeUtf8(cp, utf8));
    };
    Utf16Reader::units([&](auto visit) { message.visit(textOffset, visit); },
                       [&](char16_t c) { decoder.feed(c, emit); });
    decoder.finish(emit);
    line += "\"}\n";
    append(line);
}

void Journal::recordAttention(int connection, std::string_view login, std::string_view database,
                              std::string_view where, unsigned line, long long statementsEnded)
{
    std::string record = "{\"conn\": " + std::to_string(connection) + ", \"login\": \"" +
                         jsonEscape(utf8ToUtf16(login)) + "\", \"database\": \"" +
                         jsonEscape(utf8ToUtf16(database)) + "\", \"attention\": \"" +
                         std::string(where) + "\"";
    if (line > 0)
        record += ", \"line\": " + std::to_string(line);
    if (statementsEnded >= 0)
        record += ", \"statementsEnded\": " + std::to_string(statementsEnded);
    record += "}\n";
    append(record);
}

void Journal::append(const std::string &line)
{
    std::lock_guard lock(m_mutex);
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}

} // namespace standin
