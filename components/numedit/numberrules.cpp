/*
 * Stateless checks on a single typed character or a whole text. acceptsCharacter filters each
 * keystroke, breaksNumberRules refuses a whole text, and the other two functions decide when a
 * text stays exactly as typed.
 */
#include "components/numedit/numberrules.h"

namespace numberrules {

namespace {

bool holdsOnePointAndEndsWithZero(const QString &text)
{
    return text.count(QLatin1Char('.')) == 1 && text.endsWith(QLatin1Char('0'));
}

} // namespace

bool acceptsCharacter(QChar c, TRangeType range, bool decimalsAllowed, int caret)
{
    const bool isDigit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (isDigit || c == kBackspace || c == kCarriageReturn)
        return true;
    // A sign is only accepted at position 0. For example, with the caret at 2 in "12", "-" is
    // refused, and rtPositive refuses it at any position.
    if (c == QLatin1Char('-'))
        return range != TRangeType::rtPositive && caret == 0;
    if (c == QLatin1Char('.'))
        return decimalsAllowed;
    return false;
}

bool breaksNumberRules(const QString &text)
{
    return text.count(QLatin1Char('-')) >= 2 || text.count(QLatin1Char('.')) >= 2;
}

bool wantsReformat(const QString &text)
{
    if (text == QLatin1String("-") || text.isEmpty() || text.endsWith(QLatin1Char('.')))
        return false;
    return !holdsOnePointAndEndsWithZero(text);
}

bool keepsTextOnSeparatorChange(const QString &text, bool noDelZero)
{
    return noDelZero && holdsOnePointAndEndsWithZero(text);
}

} // namespace numberrules
