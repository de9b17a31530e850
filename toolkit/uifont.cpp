/*
 * Builds the program's font on a default QFont, its families tried in order.
 */
#include "toolkit/uifont.h"

#include <QStringList>

namespace toolkit {

QFont uiFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans Arabic UI"),
                      QStringLiteral("DejaVu Sans")});
    // Pixels rather than points: the height stays the same at any screen dpi.
    font.setPixelSize(11);
    return font;
}

} // namespace toolkit
