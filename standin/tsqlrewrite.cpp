#include "tsqlrewrite.h"

#include "batchtext.h"
#include "largebuffer.h"
#include "textcodec.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace standin {

namespace {

// The batch cut into pieces that together are exactly the text.
struct Piece {
    enum Kind { Gap, String, QuotedName, Word, Punct } kind;
    std::string_view text;
};

std::vector<Piece> cut(std::string_view text)
{
    std::vector<Piece> pieces;
    reserveLarge(pieces, text.size() / 3);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t gapEnd = skipBlanksAndComments(text, pos);
        if (gapEnd != pos) {
            pieces.push_back({Piece::Gap, text.substr(pos, gapEnd - pos)});
            pos = gapEnd;
            continue;
        }
        const char c = text[pos];
        size_t end = skipQuotedOrComment(text, pos);
        Piece::Kind kind = Piece::Punct;
        if (end != pos) {
            kind = c == '\'' ? Piece::String : Piece::QuotedName;
        } else if (isWordChar(c)) {
            kind = Piece::Word;
            end = pos;
            while (end < text.size() && isWordChar(text[end]))
                ++end;
        } else {
            end = pos + 1;
        }
        pieces.push_back({kind, text.substr(pos, end - pos)});
        pos = end;
    }
    return pieces;
}

bool isPunct(const std::vector<Piece> &pieces, size_t i, char c)
{
    return i < pieces.size() && pieces[i].kind == Piece::Punct && pieces[i].text[0] == c;
}

bool isWord(const std::vector<Piece> &pieces, size_t i, std::string_view word)
{
    return i < pieces.size() && pieces[i].kind == Piece::Word &&
           equalsIgnoringAsciiCase(pieces[i].text, word);
}

// dbo as a word, [dbo] or "dbo".
bool isDbo(const Piece &piece)
{
    if (piece.kind == Piece::Word)
        return equalsIgnoringAsciiCase(piece.text, "dbo");
    if (piece.kind == Piece::QuotedName && piece.text.size() == 5 && piece.text[0] != '`')
        return equalsIgnoringAsciiCase(piece.text.substr(1, 3), "dbo");
    return false;
}

size_t skipGaps(const std::vector<Piece> &pieces, size_t i)
{
    while (i < pieces.size() && pieces[i].kind == Piece::Gap)
        ++i;
    return i;
}

// A data type at `i`: name [ ( length | max [, scale] ) ]. Returns the piece after it
// and the type as one word, e.g. "nvarchar(10)".
std::optional<std::pair<size_t, std::string>> parseType(const std::vector<Piece> &pieces, size_t i)
{
    i = skipGaps(pieces, i);
    if (i >= pieces.size() || (pieces[i].kind != Piece::Word &&
                               !(pieces[i].kind == Piece::QuotedName && pieces[i].text[0] == '[')))
        return std::nullopt;
    // [nvarchar](10) as nvarchar(10)
    std::string type(pieces[i].kind == Piece::Word
                         ? pieces[i].text
                         : pieces[i].text.substr(1, pieces[i].text.size() - 2));
    size_t next = skipGaps(pieces, i + 1);
    if (!isPunct(pieces, next, '('))
        return std::pair{i + 1, type};
    type += '(';
    for (size_t j = next + 1;; ++j) {
        j = skipGaps(pieces, j);
        if (j >= pieces.size())
            return std::nullopt;
        if (isPunct(pieces, j, ')'))
            return std::pair{j + 1, type + ')'};
        if (pieces[j].kind != Piece::Word && !isPunct(pieces, j, ','))
            return std::nullopt;
        type += pieces[j].text;
    }
}

// Integer and character types, whose CAST follows SQL Server's rules only through
// standin_convert.
bool castNeedsHelp(const std::string &type)
{
    const std::string name = asciiUpper(type.substr(0, type.find('(')));
    static const char *const names[] = {"INT",      "BIGINT",  "SMALLINT", "TINYINT",
                                        "NVARCHAR", "VARCHAR", "NCHAR",    "CHAR"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *candidate) { return name == candidate; });
}

constexpr size_t kNone = static_cast<size_t>(-1);

// Just past the ')' that closes the '(' at `open`; kNone when it is not closed before `to`.
size_t pastClosingParen(const std::vector<Piece> &pieces, size_t open, size_t to)
{
    int depth = 0;
    for (size_t i = open; i < to; ++i) {
        if (isPunct(pieces, i, '('))
            ++depth;
        else if (isPunct(pieces, i, ')') && --depth == 0)
            return i + 1;
    }
    return kNone;
}

// Words that never stand alone as an operand: after `/` they end the guard's search.
bool isOperatorKeyword(std::string_view word)
{
    static const char *const words[] = {
        "NOT",   "SELECT", "FROM",  "WHERE",  "AND",     "OR",     "IS",      "IN",
        "LIKE",  "GLOB",   "MATCH", "REGEXP", "BETWEEN", "THEN",   "ELSE",    "WHEN",
        "END",   "AS",     "ON",    "BY",     "COLLATE", "ESCAPE", "UNION",   "GROUP",
        "ORDER", "HAVING", "LIMIT", "VALUES", "SET",     "ISNULL", "NOTNULL", "DISTINCT"};
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char *w) { return equalsIgnoringAsciiCase(word, w); });
}

bool startsWithDigit(std::string_view text)
{
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
}

// Unary -, + and ~, then one operand: a string, a number (1, 2.5, .5, 1e-3), a name (a,
// t.a, [t].[a]), a call, a parenthesised expression or CASE ... END, x'..', N'..'. Returns the
// piece after it; kNone for anything else.
size_t pastUnaryOperand(const std::vector<Piece> &pieces, size_t i, size_t to)
{
    i = skipGaps(pieces, i);
    while (i < to &&
           (isPunct(pieces, i, '-') || isPunct(pieces, i, '+') || isPunct(pieces, i, '~')))
        i = skipGaps(pieces, i + 1);
    if (i >= to)
        return kNone;
    const Piece &piece = pieces[i];
    if (piece.kind == Piece::String)
        return i + 1;
    if (isPunct(pieces, i, '('))
        return pastClosingParen(pieces, i, to);
    // 1e-3, .5e-3: the exponent's sign is a piece of its own
    auto pastExponent = [&](size_t end) {
        const std::string_view last = pieces[end - 1].text;
        if ((last.back() == 'e' || last.back() == 'E') && end + 1 < to &&
            (isPunct(pieces, end, '-') || isPunct(pieces, end, '+')) &&
            pieces[end + 1].kind == Piece::Word && startsWithDigit(pieces[end + 1].text))
            return end + 2;
        return end;
    };
    if (isPunct(pieces, i, '.')) // .5
        return i + 1 < to && pieces[i + 1].kind == Piece::Word &&
                       startsWithDigit(pieces[i + 1].text)
                   ? pastExponent(i + 2)
                   : kNone;
    if (isWord(pieces, i, "CASE")) {
        int depth = 0;
        for (size_t k = i; k < to; ++k) {
            if (isWord(pieces, k, "CASE"))
                ++depth;
            else if (isWord(pieces, k, "END") && --depth == 0)
                return k + 1;
        }
        return kNone;
    }
    if (piece.kind == Piece::Word && isOperatorKeyword(piece.text))
        return kNone;
    if (piece.kind != Piece::Word && piece.kind != Piece::QuotedName)
        return kNone;
    if (piece.kind == Piece::Word && piece.text.size() == 1 &&
        std::string_view("xXnN").find(piece.text[0]) != std::string_view::npos && i + 1 < to &&
        pieces[i + 1].kind == Piece::String)
        return i + 2; // x'..' or N'..'
    // name.name... or a number's digits.digits
    size_t end = i + 1;
    while (end + 1 < to && isPunct(pieces, end, '.') &&
           (pieces[end + 1].kind == Piece::Word || pieces[end + 1].kind == Piece::QuotedName))
        end += 2;
    if (startsWithDigit(pieces[i].text)) {
        end = pastExponent(end);
        if (isPunct(pieces, end, '.')) // 2.
            return kNone;
        return end;
    }
    if (isPunct(pieces, end, '.'))
        return kNone;
    const size_t open = skipGaps(pieces, end);
    return isPunct(pieces, open, '(') ? pastClosingParen(pieces, open, to) : end;
}

// The divisor after the `/` or `%` at `i`, as SQLite binds it: an operand with the
// operators that bind tighter than division (||, ->, ->>, COLLATE). Returns the piece
// after it; kNone when it is not a form known here.
size_t pastDivisor(const std::vector<Piece> &pieces, size_t i, size_t to)
{
    size_t end = pastUnaryOperand(pieces, i + 1, to);
    while (end != kNone) {
        const size_t k = skipGaps(pieces, end);
        if (isPunct(pieces, k, '|') && isPunct(pieces, k + 1, '|')) {
            end = pastUnaryOperand(pieces, k + 2, to);
        } else if (isPunct(pieces, k, '-') && isPunct(pieces, k + 1, '>')) {
            end = pastUnaryOperand(pieces, isPunct(pieces, k + 2, '>') ? k + 3 : k + 2, to);
        } else if (isWord(pieces, k, "COLLATE")) {
            const size_t name = skipGaps(pieces, k + 1);
            end = name < to && (pieces[name].kind == Piece::Word ||
                                pieces[name].kind == Piece::QuotedName)
                      ? name + 1
                      : kNone;
        } else {
            break;
        }
    }
    return end;
}

// Pieces of CREATE TABLE, CREATE INDEX and ALTER TABLE statements: their expressions
// (CHECK, DEFAULT, indexed and generated columns) take no function that may fail, so
// their divisions stay SQLite's.
std::vector<bool> unguardedPieces(const std::vector<Piece> &pieces)
{
    std::vector<bool> unguarded(pieces.size(), false);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t next = skipGaps(pieces, i + 1);
        const size_t after = skipGaps(pieces, next + 1);
        const bool starts =
            (isWord(pieces, i, "CREATE") &&
             (isWord(pieces, next, "TABLE") || isWord(pieces, next, "INDEX") ||
              isWord(pieces, next, "TEMP") || isWord(pieces, next, "TEMPORARY") ||
              isWord(pieces, next, "VIRTUAL") ||
              (isWord(pieces, next, "UNIQUE") && isWord(pieces, after, "INDEX")))) ||
            (isWord(pieces, i, "ALTER") && isWord(pieces, next, "TABLE"));
        if (!starts)
            continue;
        int depth = 0;
        size_t k = i;
        for (; k < pieces.size(); ++k) {
            if (isPunct(pieces, k, '('))
                ++depth;
            else if (isPunct(pieces, k, ')'))
                --depth;
            else if (depth <= 0 && isPunct(pieces, k, ';'))
                break;
            else if (k > i && pieces[k].kind == Piece::Word && isStatementKeyword(pieces[k].text) &&
                     k > 0 && pieces[k - 1].kind == Piece::Gap &&
                     pieces[k - 1].text.find('\n') != std::string_view::npos && depth <= 0)
                break;
            unguarded[k] = true;
        }
        i = k;
    }
    return unguarded;
}

// The line breaks of pieces that are dropped, so that later lines keep their numbers.
void keepLineBreaks(const std::vector<Piece> &pieces, size_t from, size_t to, std::string &out)
{
    for (size_t i = from; i < to; ++i)
        out.append(
            static_cast<size_t>(std::count(pieces[i].text.begin(), pieces[i].text.end(), '\n')),
            '\n');
}

// Blanks and comments as SQLite reads them: a block comment that holds others (SQL Server
// nests them, SQLite does not) becomes one whose inside is blanks, its line breaks kept.
void appendGap(std::string_view gap, std::string &out)
{
    size_t pos = 0;
    while (pos < gap.size()) {
        const size_t after = skipQuotedOrComment(gap, pos);
        if (after == pos) { // a blank
            out += gap[pos++];
            continue;
        }
        const std::string_view part = gap.substr(pos, after - pos);
        if (part[0] == '/' && blockCommentNests(part)) {
            const bool closed = part.size() >= 4 && part.substr(part.size() - 2) == "*/";
            const size_t inside = part.size() - (closed ? 4 : 2);
            out += "/*";
            for (const char c : part.substr(2, inside))
                out += c == '\n' ? '\n' : ' ';
            if (closed)
                out += "*/";
        } else {
            out.append(part);
        }
        pos = after;
    }
}

void emit(const std::vector<Piece> &pieces, const std::vector<bool> &unguarded, size_t from,
          size_t to, std::string &out)
{
    static const std::pair<std::string_view, std::string_view> variables[] = {
        {"@@VERSION", "standin_version()"},
        {"@@SPID", "standin_spid()"},
        {"@@TRANCOUNT", "standin_trancount()"},
    };
    for (size_t i = from; i < to;) {
        const Piece &piece = pieces[i];
        const bool afterDot = i > from && isPunct(pieces, i - 1, '.');
        if (piece.kind == Piece::Word && (piece.text == "N" || piece.text == "n") && i + 1 < to &&
            pieces[i + 1].kind == Piece::String) {
            ++i; // N'..': the string alone
            continue;
        }
        if (isDbo(piece) && !afterDot && i + 2 < to && isPunct(pieces, i + 1, '.') &&
            (pieces[i + 2].kind == Piece::Word || pieces[i + 2].kind == Piece::QuotedName)) {
            i += 2; // dbo.Name: the name alone
            continue;
        }
        if (piece.kind == Piece::Word && piece.text.size() > 2 && piece.text[0] == '@' &&
            piece.text[1] == '@') {
            const auto found =
                std::find_if(std::begin(variables), std::end(variables), [&](const auto &v) {
                    return equalsIgnoringAsciiCase(piece.text, v.first);
                });
            out.append(found != std::end(variables) ? found->second : piece.text);
            ++i;
            continue;
        }
        const size_t open = skipGaps(pieces, i + 1);
        if (!afterDot && isWord(pieces, i, "ISNULL") && isPunct(pieces, open, '(')) {
            out += "standin_isnull"; // ISNULL is an operator in SQLite, never a function name
            ++i;
            continue;
        }
        if (!afterDot && isWord(pieces, i, "CONVERT") && isPunct(pieces, open, '(')) {
            const auto type = parseType(pieces, open + 1);
            const size_t comma = type ? skipGaps(pieces, type->first) : to;
            if (type && comma < to && isPunct(pieces, comma, ',')) {
                out += "standin_convert('" + type->second + "',";
                keepLineBreaks(pieces, i, comma, out);
                i = comma + 1;
                continue;
            }
        }
        if (!afterDot && isWord(pieces, i, "CAST") && isPunct(pieces, open, '(')) {
            // The AS at the cast's own depth, then the type and the closing parenthesis.
            int depth = 0;
            size_t as = open + 1;
            for (; as < to; ++as) {
                if (isPunct(pieces, as, '('))
                    ++depth;
                else if (isPunct(pieces, as, ')') && --depth < 0)
                    break;
                else if (depth == 0 && isWord(pieces, as, "AS"))
                    break;
            }
            const auto type =
                as < to && isWord(pieces, as, "AS") ? parseType(pieces, as + 1) : std::nullopt;
            const size_t close = type ? skipGaps(pieces, type->first) : to;
            if (type && close < to && isPunct(pieces, close, ')') && castNeedsHelp(type->second)) {
                out += "standin_convert('" + type->second + "', ";
                keepLineBreaks(pieces, i + 1, open, out);
                emit(pieces, unguarded, open + 1, as, out);
                out += ')';
                keepLineBreaks(pieces, as, close, out);
                i = close + 1;
                continue;
            }
        }
        if ((isPunct(pieces, i, '/') || isPunct(pieces, i, '%')) && !unguarded[i]) {
            // a / b -> a / standin_nonzero(b): SQLite gives NULL where SQL Server fails (8134)
            const size_t divisor = skipGaps(pieces, i + 1);
            const size_t end = pastDivisor(pieces, i, to);
            if (end != kNone) {
                out.append(piece.text);
                emit(pieces, unguarded, i + 1, divisor, out);
                out += "standin_nonzero(";
                emit(pieces, unguarded, divisor, end, out);
                out += ')';
                i = end;
                continue;
            }
        }
        if (piece.kind == Piece::Gap)
            appendGap(piece.text, out);
        else
            out.append(piece.text);
        ++i;
    }
}

// The name the length check of a column gets; the error mapping knows it by its prefix.
constexpr std::string_view kLengthCheckPrefix = "standin_8152_";

// The declared length of a character type ("nvarchar(10)" -> 10); 0 for any other type,
// for max and for a length that is not a plain number.
long long declaredTextLength(const std::string &type)
{
    const size_t open = type.find('(');
    if (open == std::string::npos)
        return 0;
    const std::string name = asciiUpper(type.substr(0, open));
    if (name != "NVARCHAR" && name != "VARCHAR" && name != "NCHAR" && name != "CHAR")
        return 0;
    const std::string length = type.substr(open + 1, type.size() - open - 2);
    if (length.empty() || length.size() > 4 ||
        !std::all_of(length.begin(), length.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return 0;
    return std::stoll(length);
}

// A column's name unquoted ([Name], "Name", `Name` -> Name).
std::string unquotedName(const Piece &piece)
{
    if (piece.kind != Piece::QuotedName || piece.text.size() < 2)
        return std::string(piece.text);
    return std::string(piece.text.substr(1, piece.text.size() - 2));
}

// Each column of a CREATE TABLE declared CHAR, VARCHAR, NCHAR or NVARCHAR(n) gets a CHECK
// that refuses text longer than n (trailing blanks aside, as SQL Server cuts them without
// an error), since SQLite stores any length. The check goes right after the type, on the
// same line, so no line moves.
std::vector<Piece> withLengthChecks(std::vector<Piece> pieces, std::vector<std::string> &storage)
{
    std::vector<std::pair<size_t, std::string>> checks; // before piece index, text
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!isWord(pieces, i, "CREATE"))
            continue;
        size_t j = skipGaps(pieces, i + 1);
        if (isWord(pieces, j, "TEMP") || isWord(pieces, j, "TEMPORARY"))
            j = skipGaps(pieces, j + 1);
        if (!isWord(pieces, j, "TABLE"))
            continue;
        size_t k = j + 1;
        while (k < pieces.size() && !isPunct(pieces, k, '(') && !isPunct(pieces, k, ';') &&
               !isWord(pieces, k, "AS"))
            ++k;
        if (!isPunct(pieces, k, '('))
            continue;
        int depth = 0;
        bool columnStarts = true;
        size_t m = k + 1;
        for (; m < pieces.size(); ++m) {
            if (pieces[m].kind == Piece::Gap)
                continue;
            if (columnStarts) {
                columnStarts = false;
                const bool named =
                    pieces[m].kind == Piece::QuotedName ||
                    (pieces[m].kind == Piece::Word && !isWord(pieces, m, "CONSTRAINT") &&
                     !isWord(pieces, m, "PRIMARY") && !isWord(pieces, m, "UNIQUE") &&
                     !isWord(pieces, m, "CHECK") && !isWord(pieces, m, "FOREIGN"));
                // (a quoted name across lines would move the lines after it)
                if (named && pieces[m].text.find('\n') == std::string_view::npos) {
                    const auto type = parseType(pieces, m + 1);
                    const long long length = type ? declaredTextLength(type->second) : 0;
                    if (length > 0) {
                        std::string name = unquotedName(pieces[m]);
                        for (size_t q = 0; (q = name.find('"', q)) != std::string::npos; q += 2)
                            name.insert(q, 1, '"');
                        const std::string column(pieces[m].text);
                        checks.emplace_back(type->first,
                                            " CONSTRAINT \"" + std::string(kLengthCheckPrefix) +
                                                name + "\" CHECK (typeof(" + column +
                                                ") <> 'text' OR length(rtrim(" + column +
                                                ", ' ')) <= " + std::to_string(length) + ")");
                    }
                    if (type)
                        m = type->first - 1;
                    continue;
                }
            }
            if (isPunct(pieces, m, '(')) {
                ++depth;
            } else if (isPunct(pieces, m, ')')) {
                if (depth-- == 0)
                    break;
            } else if (isPunct(pieces, m, ',') && depth == 0) {
                columnStarts = true;
            }
        }
        i = m;
    }
    if (checks.empty())
        return pieces;
    storage.reserve(checks.size());
    std::vector<Piece> out;
    reserveLarge(out, pieces.size() + checks.size());
    size_t next = 0;
    for (size_t i = 0; i <= pieces.size(); ++i) {
        while (next < checks.size() && checks[next].first == i) {
            storage.push_back(std::move(checks[next++].second));
            out.push_back({Piece::Gap, storage.back()});
        }
        if (i < pieces.size())
            out.push_back(pieces[i]);
    }
    return out;
}

// `word` in lower case.
bool startsWithIgnoringCase(std::string_view text, size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(text[at + k])) != word[k])
            return false;
    }
    return true;
}

// A quick look for anything the rewrite changes, so that the usual batch (plain SQLite
// syntax, thousands of statements) is not cut into pieces for nothing.
bool mayNeedRewrite(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '@':
            if (i + 1 < text.size() && text[i + 1] == '@')
                return true;
            break;
        case '\'':
            if (i > 0 && (text[i - 1] == 'N' || text[i - 1] == 'n'))
                return true;
            i = skipQuotedOrComment(text, i) - 1; // a '/' or '%' in a string changes nothing
            break;
        case '[':
        case '"':
        case '`': {
            // a quoted name: only [dbo] or "dbo" matters here
            const size_t end = skipQuotedOrComment(text, i);
            if (end - i == 5 && startsWithIgnoringCase(text, i + 1, "dbo"))
                return true;
            i = end - 1;
            break;
        }
        case '-':
            if (i + 1 < text.size() && text[i + 1] == '-')
                i = skipQuotedOrComment(text, i) - 1;
            break;
        case 'd':
        case 'D':
            if (startsWithIgnoringCase(text, i, "dbo"))
                return true;
            break;
        case 'i':
        case 'I':
            if (startsWithIgnoringCase(text, i, "isnull"))
                return true;
            break;
        case 'c':
        case 'C':
            if (startsWithIgnoringCase(text, i, "convert") ||
                startsWithIgnoringCase(text, i, "cast"))
                return true;
            break;
        case '/':
            if (i + 1 < text.size() && text[i + 1] == '*') {
                const size_t end = blockCommentEnd(text, i);
                if (blockCommentNests(text.substr(i, end - i)))
                    return true; // SQLite's comments do not nest
                i = end - 1;
                break;
            }
            return true;
        case '%':
            return true;
        case '(': {
            // char(n), nvarchar (n), ...: a column may need its length check
            size_t at = i;
            while (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1])))
                --at;
            if (at > 0 && text[at - 1] == ']') // [nvarchar](10)
                --at;
            if (at >= 4 && startsWithIgnoringCase(text, at - 4, "char"))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return false;
}

} // namespace

std::string rewriteForSqlite(std::string text)
{
    if (!mayNeedRewrite(text))
        return text;
    std::vector<std::string> storage;
    const std::vector<Piece> pieces = withLengthChecks(cut(text), storage);
    std::string out;
    reserveLarge(out, text.size() + 64);
    emit(pieces, unguardedPieces(pieces), 0, pieces.size(), out);
    return out;
}

} // namespace standin
