#pragma once

#include "components/msgform/msgtypes.h"

#include <QIcon>
#include <QImage>

// The pictures of the message window, also shown by the hint popup, which numbers them
// the same way.
namespace msgwindow {

// The built-in picture of a kind: Warning 35 x 38, Error 37 x 37, Information 37 x 33,
// Confirmation 42 x 43. None and Custom have no built-in picture (a null image).
QImage builtInPicture(TMsgPicType kind);

// Button images: two 18 x 18 frames side by side, normal then disabled.
QImage noButtonImage();
QImage closeButtonImage();

// A button image as an icon. An image whose width is two to four times its height holds
// that many square frames: the first is drawn normally, the second when disabled.
QIcon iconFromGlyph(const QImage &glyph);

} // namespace msgwindow
