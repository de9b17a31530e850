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

namespace {

// As SQL Server reads a block comment: every "/*" inside opens a comment that its own "*/"
// closes. `closed` says whether the last one was.
size_t blockCommentEnd(std::string_view text, size_t pos, bool *closed)
{
    size_t depth = 0;
    size_t i = pos;
    *closed = false;
    while (i + 1 < text.size()) {
        if (text[i] == '/' && text[i + 1] == '*') {
            ++depth;
            i += 2;
        } else if (text[i] == '*' && text[i + 1] == '/') {
            i += 2;
            if (--depth == 0) {
                *closed = true;
                return i;
            }
        } else {
            ++i;
        }
    }
    return text.size();
}

} // namespace

size_t blockCommentEnd(std::string_view text, size_t pos)
{
    bool closed;
    return blockCommentEnd(text, pos, &closed);
}

size_t unclosedCommentAt(std::string_view text)
{
    size_t pos = 0;
    while ((pos = text.find_first_of("'\"`[-/", pos)) != std::string_view::npos) {
        if (text[pos] == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
            bool closed;
            const size_t end = blockCommentEnd(text, pos, &closed);
            if (!closed)
                return pos;
            pos = end;
            continue;
        }
        const size_t after = skipQuotedOrComment(text, pos);
        pos = after == pos ? pos + 1 : after;
    }
    return std::string_view::npos;
}

bool blockCommentNests(std::string_view comment)
{
    return comment.find("/*", 2) != std::string_view::npos;
}

size_t skipQuotedOrComment(std::string_view text, size_t pos)
{
    const char c = text[pos];
    const size_t n = text.size();
    if (c == '-' && pos + 1 < n && text[pos + 1] == '-') {
        const size_t end = text.find('\n', pos);
        return end == std::string_view::npos ? n : end + 1;
    }
    if (c == '/' && pos + 1 < n && text[pos + 1] == '*')
        return blockCommentEnd(text, pos);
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

bool nextLexeme(std::string_view s, size_t pos, Lexeme &out)
{
    pos = skipBlanksAndComments(s, pos);
    if (pos >= s.size())
        return false;
    const char c = s[pos];
    const bool national = (c == 'N' || c == 'n') && pos + 1 < s.size() && s[pos + 1] == '\'';
    out.begin = pos;
    out.text.clear();
    if (c == '\'' || national) {
        const size_t start = national ? pos + 1 : pos;
        const size_t end = skipQuotedOrComment(s, start);
        const size_t stop = (end > start + 1 && s[end - 1] == '\'') ? end - 1 : end;
        for (size_t i = start + 1; i < stop; ++i) {
            out.text.push_back(s[i]);
            if (s[i] == '\'')
                ++i; // '' stands for one quote
        }
        out.kind = Lexeme::String;
        out.end = end;
    } else if (c == '[' || c == '"') {
        const size_t end = skipQuotedOrComment(s, pos);
        const char close = c == '[' ? ']' : '"';
        const size_t stop = (end > pos + 1 && s[end - 1] == close) ? end - 1 : end;
        for (size_t i = pos + 1; i < stop; ++i) {
            out.text.push_back(s[i]);
            if (s[i] == close)
                ++i;
        }
        out.kind = Lexeme::Word;
        out.end = end;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
        size_t end = pos;
        while (end < s.size() &&
               (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.'))
            ++end;
        out.kind = Lexeme::Number;
        out.text = std::string(s.substr(pos, end - pos));
        out.end = end;
    } else if (isWordChar(c)) {
        size_t end = pos;
        while (end < s.size() && isWordChar(s[end]))
            ++end;
        out.kind = Lexeme::Word;
        out.text = std::string(s.substr(pos, end - pos));
        out.end = end;
    } else {
        out.kind = Lexeme::Punct;
        out.text = std::string(1, c);
        out.end = pos + 1;
    }
    return true;
}

bool isWord(const Lexeme &lexeme, std::string_view word)
{
    return lexeme.kind == Lexeme::Word && equalsIgnoringAsciiCase(lexeme.text, word);
}

bool isPunct(const Lexeme &lexeme, char c)
{
    return lexeme.kind == Lexeme::Punct && lexeme.text[0] == c;
}

std::vector<Lexeme> lex(std::string_view s)
{
    std::vector<Lexeme> out;
    Lexeme l;
    for (size_t pos = 0; nextLexeme(s, pos, l); pos = l.end)
        out.push_back(l);
    return out;
}

bool beginsLine(std::string_view text, size_t pos)
{
    while (pos > 0) {
        const char c = text[pos - 1];
        if (c == '\n')
            return true;
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
        --pos;
    }
    return true;
}

bool isStatementKeyword(std::string_view word)
{
    static const char *const words[] = {
        "INSERT", "UPDATE", "DELETE",  "CREATE",   "ALTER",   "DROP",      "PRINT",    "SET",
        "USE",    "BEGIN",  "COMMIT",  "ROLLBACK", "WAITFOR", "RAISERROR", "TRUNCATE", "SELECT",
        "IF",     "EXEC",   "EXECUTE", "DECLARE",  "WHILE",   "RETURN",    "GRANT",    "MERGE"};
    for (const char *w : words) {
        if (equalsIgnoringAsciiCase(word, w))
            return true;
    }
    return false;
}

} // namespace standin
