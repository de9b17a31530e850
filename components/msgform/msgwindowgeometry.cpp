#include "components/msgform/msgwindowgeometry.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace msgwindow {

int windowWidth(int textWidth, int pictureStripWidth)
{
    return textWidth + pictureStripWidth + 20;
}

int windowHeight(int fontHeight, int lineCount)
{
    return std::abs(fontHeight * lineCount) + kTopStripHeight + kButtonStripHeight + 27 + 28;
}

int heightShowingText(int formulaHeight, int textHeight, int frameHeight)
{
    return std::max(formulaHeight, kLabelTop + textHeight + kButtonStripHeight + frameHeight);
}

int storedFontHeight(const QFont &font)
{
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    return -int(std::lround(font.pointSizeF() * 96.0 / 72.0));
}

int textWidth(const QFont &font, const QStringList &lines)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : lines)
        widest =
            std::max(widest, metrics.size(Qt::TextSingleLine | Qt::TextExpandTabs, line).width());
    return widest;
}

QPoint centredIn(QSize area, QSize window)
{
    // C++ integer division truncates toward zero, as the placement requires.
    return {(area.width() - window.width()) / 2, (area.height() - window.height()) / 2};
}

int widenedFor(int requiredWidth, int windowWidth)
{
    return requiredWidth > windowWidth ? requiredWidth + 40 : windowWidth;
}

ButtonArrangement arrangeButtons(int k, int windowWidth, int firstWidth, int secondWidth,
                                 int thirdWidth)
{
    ButtonArrangement result;
    int required = firstWidth;
    if (k == 2)
        required = firstWidth + secondWidth;
    else if (k >= 3)
        required = firstWidth + secondWidth + thirdWidth;
    const int w = widenedFor(required, windowWidth);
    result.windowWidth = w;
    result.widened = w != windowWidth;
    const int half = w / 2;
    if (k <= 1) {
        result.lefts = {(w - firstWidth) / 2};
    } else if (k == 2) {
        // The second button is placed by the first button's width, as the window always did.
        result.lefts = {half + 3, half - firstWidth - 3};
    } else {
        const int second = half - secondWidth / 2;
        result.lefts = {half + secondWidth / 2 + 3, second, second - thirdWidth - 3};
    }
    return result;
}

} // namespace msgwindow
