#pragma once

#include <QColor>

namespace toolkit {

// The system colours that controls name as the desktop defines them. On Windows they are
// the system's own; elsewhere the nearest colour of the application's palette.

// The caption colour of an active window.
QColor activeCaptionColor();
// The background of a window's text areas.
QColor windowColor();
// The text in those areas.
QColor windowTextColor();

} // namespace toolkit
