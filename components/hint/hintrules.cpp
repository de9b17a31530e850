#include "components/hint/hintrules.h"

#include <QLineEdit>

#include <limits>

namespace hint {

bool showCallIgnored(bool replaceVisible, bool popupVisible)
{
    return !replaceVisible && popupVisible;
}

bool showStartsAutoClose(qint32 closeAfter)
{
    return closeAfter != 0;
}

bool autoCloseTick(HintState &state)
{
    const bool close = state.ElapsedTicks >= state.CloseAfter && state.CloseAllowed;
    // A count that could run for decades must still not overflow.
    if (state.ElapsedTicks < std::numeric_limits<qint32>::max())
        ++state.ElapsedTicks;
    return close;
}

std::optional<TMsgPicType> pictureForKind(quint8 pictureKind)
{
    switch (pictureKind) {
    case 1:
        return TMsgPicType::Warning;
    case 2:
        return TMsgPicType::Error;
    case 3:
        return TMsgPicType::Information;
    case 4:
        return TMsgPicType::Confirmation;
    default:
        return std::nullopt;
    }
}

bool selectsAllOnRefocus(const QWidget *control)
{
    // The numeric edit derives from QLineEdit, so this covers it too.
    return qobject_cast<const QLineEdit *>(control) != nullptr;
}

} // namespace hint
