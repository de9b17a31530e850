#include "connection/blanktext.h"

#include <algorithm>

namespace db {

bool holdsOnlyBlanks(QStringView text)
{
    return std::all_of(text.cbegin(), text.cend(), isBlankCode);
}

} // namespace db
