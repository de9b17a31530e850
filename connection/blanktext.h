#pragma once

#include <QChar>
#include <QStringView>

namespace db {

// Whether `c` is one of the characters of codes 0 to 32: the blanks a run strips from the
// ends of a script and of a separator line. Unicode's other blanks (a no-break space, say)
// count as text.
inline bool isBlankCode(QChar c)
{
    return c.unicode() <= 32;
}

// Whether `text` holds nothing but characters of codes 0 to 32 (or nothing at all): a blank
// script, and the text the database service refuses to send.
bool holdsOnlyBlanks(QStringView text);

} // namespace db
