#pragma once

#include "components/msgform/msgtypes.h"

#include <QImage>

namespace hint {

// A picture drawn transparently: every pixel of the bottom-left pixel's colour becomes
// see-through. A null image stays null.
QImage withBottomLeftTransparent(const QImage &picture);

// The message window's built-in picture of a kind, ready for the popup's transparent
// drawing.
QImage popupPicture(TMsgPicType kind);

} // namespace hint
