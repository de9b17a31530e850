#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// Lexical helpers over a batch's UTF-8 text. They know T-SQL's quoting ('..' with ''
// escapes, "..", [..]) and comments (-- to the end of the line, /* */ nested as SQL Server
// nests them), so that a ';' or a keyword inside a string or comment is never taken for the
// real thing.

// First position at or after `pos` that is neither blank nor inside a comment.
size_t skipBlanksAndComments(std::string_view text, size_t pos);
// Position of the ';' that ends the statement starting at `pos`, or text.size().
size_t findStatementEnd(std::string_view text, size_t pos);
// Number of line breaks in [from, to).
size_t countLines(std::string_view text, size_t from, size_t to);

// If a quoted part ('..', "..", `..`, [..]) or a comment starts at `pos`, the position
// just after it; otherwise `pos`.
size_t skipQuotedOrComment(std::string_view text, size_t pos);
// The position just after the block comment whose "/*" is at `pos`: each "/*" inside opens
// a comment of its own that needs its own "*/"; text.size() when it is never closed.
size_t blockCommentEnd(std::string_view text, size_t pos);
// Where the block comment that is never closed begins (SQL Server's error 113), or npos.
size_t unclosedCommentAt(std::string_view text);
// Whether the block comment `comment` (from its "/*") holds another one.
bool blockCommentNests(std::string_view comment);
// Letters, digits, _ @ # $ and every byte of a multi-byte UTF-8 character.
bool isWordChar(char c);

// A statement split into the words, numbers, strings and punctuation T-SQL commands
// need (blanks and comments dropped). Strings are unquoted; N'..' counts as a string.
struct Lexeme {
    enum Kind { Word, Number, String, Punct } kind;
    std::string text;
    size_t begin = 0; // where it stands in the text it was read from
    size_t end = 0;
};
std::vector<Lexeme> lex(std::string_view statement);
// The lexeme at or after `pos` (blanks and comments skipped); false at the end.
bool nextLexeme(std::string_view text, size_t pos, Lexeme &out);
// A word of that name, in any letter case; the punctuation character `c`.
bool isWord(const Lexeme &lexeme, std::string_view word);
bool isPunct(const Lexeme &lexeme, char c);

// Whether only blanks stand between the start of pos's line and pos.
bool beginsLine(std::string_view text, size_t pos);
// Words that begin a statement (INSERT, SET, PRINT, ...): where SQLite's parser stops at one
// that begins a line, the next statement of a script without semicolons begins.
bool isStatementKeyword(std::string_view word);

} // namespace standin
