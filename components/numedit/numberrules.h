#pragma once

#include "components/numedit/numedittypes.h"

#include <QChar>
#include <QString>

// The rules by which the numeric edit box keeps its text a well-formed number.
namespace numberrules {

inline constexpr QChar kBackspace = QChar(8);
inline constexpr QChar kCarriageReturn = QChar(13);

// Whether a typed character may reach the text: "-", ".", "0".."9", backspace and carriage
// return only; "-" only at the start of the text and when the range allows a sign; "." only
// when decimals are allowed. `caret` is the start of the selection.
bool acceptsCharacter(QChar c, TRangeType range, bool decimalsAllowed, int caret);

// A text with two or more "-" or two or more "." is refused as a whole.
bool breaksNumberRules(const QString &text);

// Whether a changed text is rewritten in the display format. A text that is exactly "-",
// empty, ends with "." or holds one "." and ends with "0" is left as typed, so that the
// person can go on typing it.
bool wantsReformat(const QString &text);

// Whether assigning the separator setting leaves the text as it is: with `noDelZero`, a
// decimal text ending in "0" keeps its zeros.
bool keepsTextOnSeparatorChange(const QString &text, bool noDelZero);

} // namespace numberrules
