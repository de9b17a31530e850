#pragma once

#include <QFont>

namespace toolkit {

// The program's font: Tahoma at 11 pixels (8 points at 96 dpi). Tahoma is not free, so
// Noto Sans Arabic UI, which shapes Persian and is closest in metrics, stands in for it,
// and DejaVu Sans after that.
QFont uiFont();

} // namespace toolkit
