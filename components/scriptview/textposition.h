#pragma once

#include "script/scripttext.h"

#include <QString>

#include <compare>

// A place between two characters of a script: a line and a column in UTF-16 units. The
// rules for moving it and for the text between two of them work without a screen.
struct TextPosition {
    qsizetype line = 0;
    qsizetype column = 0;

    friend auto operator<=>(const TextPosition &, const TextPosition &) = default;
};

namespace textposition {

// The nearest valid position: inside the text, not between the halves of a surrogate pair.
TextPosition clamped(const ScriptText &script, TextPosition at);
TextPosition endOfText(const ScriptText &script);

// One character on, or back, in reading order of the file; a line end counts as one
// character, and a surrogate pair is never split.
TextPosition nextCharacter(const ScriptText &script, TextPosition at);
TextPosition previousCharacter(const ScriptText &script, TextPosition at);

// The start of the next word, or of this or the previous one; line ends as above.
TextPosition nextWord(const ScriptText &script, TextPosition at);
TextPosition previousWord(const ScriptText &script, TextPosition at);

// The columns [first, last) of the word or run of blanks around `at`, for a double click.
std::pair<qsizetype, qsizetype> wordAround(const ScriptText &script, TextPosition at);

// The text between two positions in either order, lines joined by "\n".
QString textBetween(const ScriptText &script, TextPosition a, TextPosition b);

} // namespace textposition
