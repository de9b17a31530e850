#include "tsqlforms.h"

#include "batchtext.h"
#include "textcodec.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace standin {

namespace {

struct Edit {
    size_t begin;
    size_t end;
    std::string replacement;
};

bool isOneOf(const Lexeme &l, std::initializer_list<std::string_view> words)
{
    return l.kind == Lexeme::Word &&
           std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return equalsIgnoringAsciiCase(l.text, w); });
}

// Index options (WITH (PAD_INDEX = OFF, ...)) after a key or an index's columns.
bool isIndexOption(const Lexeme &l)
{
    return isOneOf(l, {"PAD_INDEX", "FILLFACTOR", "IGNORE_DUP_KEY", "STATISTICS_NORECOMPUTE",
                       "STATISTICS_INCREMENTAL", "ALLOW_ROW_LOCKS", "ALLOW_PAGE_LOCKS",
                       "OPTIMIZE_FOR_SEQUENTIAL_KEY", "DATA_COMPRESSION", "SORT_IN_TEMPDB",
                       "DROP_EXISTING", "ONLINE", "MAXDOP", "RESUMABLE"});
}

bool isIntegerType(const Lexeme &l)
{
    return isOneOf(l, {"INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT", "NUMERIC", "DECIMAL"});
}

// Just past the ')' closing the '(' at `open`; npos when it is not closed.
size_t pastClosingParen(std::string_view text, const Lexeme &open)
{
    int depth = 0;
    Lexeme l;
    for (size_t pos = open.begin; nextLexeme(text, pos, l); pos = l.end) {
        if (isPunct(l, '('))
            ++depth;
        else if (isPunct(l, ')') && --depth == 0)
            return l.end;
    }
    return std::string_view::npos;
}

// Whether `text` at `at` reads `word` in any letter case (`word` in lower case).
bool readsAt(std::string_view text, size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (static_cast<char>(text[at + k] | 0x20) != word[k])
            return false;
    }
    return true;
}

size_t skipSpaces(std::string_view text, size_t at)
{
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    return at;
}

// A quick look for the forms rewritten here, so that the usual batch (INSERT INTO ...
// thousands of times) is not read word by word for nothing: INSERT not followed by INTO,
// CLUSTERED, [PRIMARY], TEXTIMAGE_ON, WITH (, (MAX), IDENTITY, COLLATE, sys., [sys],
// INFORMATION_SCHEMA.
bool mayHoldForms(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c) {
        case 'i':
            if (readsAt(text, i, "insert") && !readsAt(text, skipSpaces(text, i + 6), "into"))
                return true;
            if (readsAt(text, i, "identity") || readsAt(text, i, "information_schema"))
                return true;
            break;
        case 'c':
            if (readsAt(text, i, "clustered") || readsAt(text, i, "collate"))
                return true;
            break;
        case '[':
            if (readsAt(text, i + 1, "primary]") || readsAt(text, i + 1, "sys]"))
                return true;
            break;
        case 't':
            if (readsAt(text, i, "textimage_on"))
                return true;
            break;
        case 'w':
            if (readsAt(text, i, "with") && skipSpaces(text, i + 4) < text.size() &&
                text[skipSpaces(text, i + 4)] == '(')
                return true;
            break;
        case '(':
            if (readsAt(text, skipSpaces(text, i + 1), "max"))
                return true;
            break;
        case '0': // 0x1F...: a long binary literal, which SQLite refuses
            if (i + 1 < text.size() && (text[i + 1] | 0x20) == 'x' &&
                (i == 0 || !isWordChar(text[i - 1])))
                return true;
            break;
        case 's':
            if (readsAt(text, i, "sys.") || readsAt(text, i, "sysobjects"))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

std::string rewriteTsqlForms(std::string text)
{
    if (!mayHoldForms(text))
        return text;
    const std::string_view t = text;
    std::vector<Edit> edits;
    // Every replacement keeps the line breaks of what it replaces (a quoted name may hold
    // some), so that no line moves.
    auto replace = [&](size_t begin, size_t end, std::string_view with) {
        edits.push_back(
            {begin, end, std::string(with) + std::string(countLines(t, begin, end), '\n')});
    };
    auto drop = [&](size_t begin, size_t end) { replace(begin, end, {}); };
    // The three lexemes before `l`, nearest first; before the text, as after a ';'.
    const Lexeme start{Lexeme::Punct, ";"};
    Lexeme previous = start, secondBefore = start, thirdBefore = start, l = start, next = start;
    for (size_t pos = 0; nextLexeme(t, pos, l); thirdBefore = std::move(secondBefore),
                secondBefore = std::move(previous), previous = l, pos = l.end) {
        if (l.kind == Lexeme::Number && l.text == "0" && l.end < t.size() &&
            (t[l.end] | 0x20) == 'x' && !isWordChar(l.begin > 0 ? t[l.begin - 1] : ' ')) {
            // 0x1F2E...: T-SQL's binary literal is SQLite's X'1F2E...' (SQLite refuses a
            // hex number past 64 bits); an odd count of digits gets a leading 0.
            size_t end = l.end + 1;
            while (end < t.size() && std::isxdigit(static_cast<unsigned char>(t[end])))
                ++end;
            // Up to 16 digits stay SQLite's number, as T-SQL converts them in arithmetic
            // (flags & 0xf); a longer one (a picture, a hash) can only be a binary value.
            if ((end == t.size() || !isWordChar(t[end])) && end - l.end - 1 > 16) {
                const std::string_view digits = t.substr(l.end + 1, end - l.end - 1);
                replace(l.begin, end,
                        "X'" + std::string(digits.size() % 2 ? "0" : "") + std::string(digits) +
                            "'");
                nextLexeme(t, end - 1, l);
                l.kind = Lexeme::String;
            }
            continue;
        }
        if (l.kind != Lexeme::Word)
            continue;
        const bool hasNext = nextLexeme(t, l.end, next);
        // (not a trigger's event, AFTER INSERT ON T, nor a permission, GRANT INSERT ON T)
        if (isWord(l, "INSERT") && hasNext && next.kind == Lexeme::Word &&
            !isOneOf(next, {"INTO", "OR", "ON", "OF"}) &&
            !isOneOf(previous, {"AFTER", "BEFORE", "OF", "FOR", "GRANT", "DENY", "REVOKE"}) &&
            !isPunct(previous, ',')) {
            edits.push_back({l.end, l.end, " INTO"});
        } else if (isOneOf(l, {"CLUSTERED", "NONCLUSTERED"}) &&
                   (isOneOf(previous, {"KEY", "UNIQUE", "CREATE"}) ||
                    (hasNext && isWord(next, "INDEX")))) {
            drop(l.begin, l.end);
        } else if (((isWord(l, "ON") && isPunct(previous, ')')) || isWord(l, "TEXTIMAGE_ON")) &&
                   hasNext && isWord(next, "PRIMARY")) {
            Lexeme after;
            if (nextLexeme(t, next.end, after) && isWord(after, "KEY"))
                continue;
            drop(l.begin, next.end);
            l = next;
        } else if (isWord(l, "WITH") && hasNext && isPunct(next, '(')) {
            Lexeme option;
            if (nextLexeme(t, next.end, option) && isIndexOption(option)) {
                const size_t end = pastClosingParen(t, next);
                if (end != std::string_view::npos) {
                    drop(l.begin, end);
                    nextLexeme(t, end - 1, l); // the ')'
                }
            }
        } else if (isWord(l, "MAX") && isPunct(previous, '(') && hasNext && isPunct(next, ')') &&
                   secondBefore.kind == Lexeme::Word && !isWord(thirdBefore, "AS") &&
                   !isPunct(thirdBefore, '(')) {
            // A column's or a variable's type; CAST(x AS nvarchar(max)) and CONVERT keep it.
            replace(l.begin, l.end, "2147483647");
        } else if (isWord(l, "IDENTITY") && (isIntegerType(previous) || isPunct(previous, ')'))) {
            // The type before it: `int`, or `numeric(18, 0)` whose ')' stands before IDENTITY.
            size_t typeBegin = previous.begin, typeEnd = previous.end;
            if (isPunct(previous, ')')) {
                // Back from the '(' of `numeric(18, 0)` to its type word, [numeric] too.
                const size_t open = t.rfind('(', previous.begin);
                if (open == std::string_view::npos)
                    continue;
                size_t start = open;
                while (start > 0 && (t[start - 1] == ' ' || t[start - 1] == '\t'))
                    --start;
                const bool bracketed = start > 0 && t[start - 1] == ']';
                if (bracketed)
                    --start;
                while (start > 0 && isWordChar(t[start - 1]))
                    --start;
                if (bracketed && start > 0 && t[start - 1] == '[')
                    --start;
                Lexeme type;
                if (!nextLexeme(t, start, type) || type.begin != start || !isIntegerType(type))
                    continue;
                typeBegin = start;
                typeEnd = previous.end;
            }
            replace(typeBegin, typeEnd, "INTEGER");
            size_t end = l.end;
            if (hasNext && isPunct(next, '(')) {
                const size_t closed = pastClosingParen(t, next);
                if (closed != std::string_view::npos)
                    end = closed;
            }
            drop(l.begin, end);
            nextLexeme(t, end - 1, l);
        } else if (isOneOf(l, {"sys", "INFORMATION_SCHEMA"}) && hasNext && isPunct(next, '.') &&
                   !isPunct(previous, '.')) {
            // sys.objects, [sys].[columns], INFORMATION_SCHEMA.TABLES: the catalog's views
            Lexeme view;
            if (nextLexeme(t, next.end, view) && view.kind == Lexeme::Word &&
                (isWord(l, "sys")
                     ? isOneOf(view, {"objects", "tables", "views", "columns", "triggers"})
                     : isOneOf(view, {"TABLES", "COLUMNS"}))) {
                std::string name = "standin_" + asciiUpper(l.text) + "_" + asciiUpper(view.text);
                for (char &c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                replace(l.begin, view.end, name);
                l = view;
            }
        } else if (isWord(l, "sysobjects") &&
                   (!isPunct(previous, '.') || isWord(secondBefore, "dbo"))) {
            replace(l.begin, l.end, "standin_sysobjects");
        } else if (isWord(l, "COLLATE") && hasNext && next.kind == Lexeme::Word &&
                   !isOneOf(next, {"BINARY", "NOCASE", "RTRIM"})) {
            const bool caseless = asciiUpper(next.text).find("_CI") != std::string::npos ||
                                  isWord(next, "DATABASE_DEFAULT");
            replace(next.begin, next.end, caseless ? "NOCASE" : "BINARY");
            l = next;
        }
    }
    if (edits.empty())
        return text;
    std::sort(edits.begin(), edits.end(),
              [](const Edit &a, const Edit &b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(text.size() + edits.size() * 8);
    size_t at = 0;
    for (const Edit &e : edits) {
        if (e.begin < at)
            continue; // overlapping: the first edit holds
        out.append(t.substr(at, e.begin - at));
        out += e.replacement;
        at = e.end;
    }
    out.append(t.substr(at));
    return out;
}

} // namespace standin
