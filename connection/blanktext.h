#pragma once

#include <QStringView>

namespace db {

// Whether `text` holds nothing but characters of codes 0 to 32 (or nothing at all): the
// blanks a run strips from a script, and the text the database service refuses to send.
// Unicode's other blanks (a no-break space, say) count as text.
bool holdsOnlyBlanks(QStringView text);

} // namespace db
