#include "batchtext.h"

#include "textcodec.h"

#include <algorithm>
#include <cctype>

namespace standin {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' ||
           c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

size_t skipQuotedOrComment(std::string_view text, size_t pos)
{
    const char c = text[pos];
    const size_t n = text.size();
    if (c == '-' && pos + 1 < n && text[pos + 1] == '-') {
        const size_t end = text.find('\n', pos);
        return end == std::string_view::npos ? n : end + 1;
    }
    if (c == '/' && pos + 1 < n && text[pos + 1] == '*') {
        const size_t end = text.find("*/", pos + 2);
        return end == std::string_view::npos ? n : end + 2;
    }
    char close = 0;
    if (c == '\'' || c == '"' || c == '`')
        close = c;
    else if (c == '[')
        close = ']';
    if (!close)
        return pos;
    size_t i = pos + 1;
    while (i < n) {
        if (text[i] == close) {
            if (i + 1 < n && text[i + 1] == close) { // doubled quote: an escaped one
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

size_t skipBlanksAndComments(std::string_view text, size_t pos)
{
    while (pos < text.size()) {
        if (isBlank(text[pos])) {
            ++pos;
            continue;
        }
        const bool comment = (text[pos] == '-' || text[pos] == '/');
        const size_t after = comment ? skipQuotedOrComment(text, pos) : pos;
        if (after == pos)
            return pos;
        pos = after;
    }
    return text.size();
}

size_t findStatementEnd(std::string_view text, size_t pos)
{
    while (pos < text.size()) {
        if (text[pos] == ';')
            return pos;
        const size_t after = skipQuotedOrComment(text, pos);
        pos = after == pos ? pos + 1 : after;
    }
    return text.size();
}

size_t countLines(std::string_view text, size_t from, size_t to)
{
    return static_cast<size_t>(std::count(text.begin() + static_cast<long>(from),
                                          text.begin() + static_cast<long>(to), '\n'));
}

std::vector<Lexeme> lex(std::string_view s)
{
    std::vector<Lexeme> out;
    size_t pos = 0;
    for (;;) {
        pos = skipBlanksAndComments(s, pos);
        if (pos >= s.size())
            return out;
        const char c = s[pos];
        const bool national = (c == 'N' || c == 'n') && pos + 1 < s.size() && s[pos + 1] == '\'';
        if (c == '\'' || national) {
            const size_t start = national ? pos + 1 : pos;
            const size_t end = skipQuotedOrComment(s, start);
            std::string value;
            const size_t stop = (end > start + 1 && s[end - 1] == '\'') ? end - 1 : end;
            for (size_t i = start + 1; i < stop; ++i) {
                value.push_back(s[i]);
                if (s[i] == '\'')
                    ++i; // '' stands for one quote
            }
            out.push_back({Lexeme::String, value});
            pos = end;
        } else if (c == '[' || c == '"') {
            const size_t end = skipQuotedOrComment(s, pos);
            const char close = c == '[' ? ']' : '"';
            std::string value;
            const size_t stop = (end > pos + 1 && s[end - 1] == close) ? end - 1 : end;
            for (size_t i = pos + 1; i < stop; ++i) {
                value.push_back(s[i]);
                if (s[i] == close)
                    ++i;
            }
            out.push_back({Lexeme::Word, value});
            pos = end;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = pos;
            while (end < s.size() &&
                   (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.'))
                ++end;
            out.push_back({Lexeme::Number, std::string(s.substr(pos, end - pos))});
            pos = end;
        } else if (isWordChar(c)) {
            size_t end = pos;
            while (end < s.size() && isWordChar(s[end]))
                ++end;
            out.push_back({Lexeme::Word, std::string(s.substr(pos, end - pos))});
            pos = end;
        } else {
            out.push_back({Lexeme::Punct, std::string(1, c)});
            ++pos;
        }
    }
}

} // namespace standin
