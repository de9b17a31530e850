/*
 * Holds the message window's size and position arithmetic: natural sizes from text and font,
 * growth so every line shows, and fitting long text into the work area as a wrapped, scrolling
 * box. It also keeps a window on screen or centres it, and places one to three buttons, widening
 * the window when their widths need it.
 */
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
    // std::abs because stored font heights are negative: f = -11 with 4 lines gives 44 + 13 + 40 +
    // 27 + 28 = 152.
    return std::abs(fontHeight * lineCount) + kTopStripHeight + kButtonStripHeight + 27 + 28;
}

int heightShowingText(int formulaHeight, int textHeight, int frameHeight)
{
    return std::max(formulaHeight, kLabelTop + textHeight + kButtonStripHeight + frameHeight);
}

MessageFit fitMessage(QSize textSize, const std::function<int(int width)> &heightWrappedAt,
                      int pictureStripWidth, int formulaHeight, int frameHeight, QSize workArea,
                      int scrollBarWidth)
{
    const int naturalWidth = windowWidth(textSize.width(), pictureStripWidth);
    const int naturalHeight = heightShowingText(formulaHeight, textSize.height(), frameHeight);
    // A message that fits at natural size is not bounded, and no scroll bar room is added.
    if (naturalWidth <= workArea.width() && naturalHeight <= workArea.height())
        return {{naturalWidth, naturalHeight}, false};
    // The scroll bar's width is added, capped at the work area's width.
    const int width = std::min(naturalWidth + scrollBarWidth, workArea.width());
    const int wrapWidth = wrappedTextWidth(width, pictureStripWidth, scrollBarWidth);
    // Wrapping is measured only when the wrap width is narrower than the widest line; otherwise
    // the unwrapped height still holds.
    const int textHeight =
        wrapWidth < textSize.width() ? heightWrappedAt(wrapWidth) : textSize.height();
    const int height =
        std::min(heightShowingText(formulaHeight, textHeight, frameHeight), workArea.height());
    return {{width, height}, true};
}

int textBoxWidth(int windowWidth, int pictureStripWidth)
{
    return std::max(0, windowWidth - pictureStripWidth - 2 * kLabelLeft);
}

int wrappedTextWidth(int windowWidth, int pictureStripWidth, int scrollBarWidth)
{
    // At least 1, so heightWrappedAt always receives a positive width.
    return std::max(1, textBoxWidth(windowWidth, pictureStripWidth) - scrollBarWidth);
}

QPoint keptInside(QRect area, QRect window)
{
    QPoint at = window.topLeft();
    // QRect's right and bottom are inclusive, hence the + 1. The left and top clamps run last, so
    // an oversized window lines up with the area's top-left corner.
    if (window.right() > area.right())
        at.setX(area.right() + 1 - window.width());
    if (window.bottom() > area.bottom())
        at.setY(area.bottom() + 1 - window.height());
    at.setX(std::max(at.x(), area.left()));
    at.setY(std::max(at.y(), area.top()));
    return at;
}

int storedFontHeight(const QFont &font)
{
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    // Points convert at 96 dpi: 8 points gives 8 x 96 / 72 = 10.67, rounded to 11 and stored as
    // -11.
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
    // C++ integer division truncates toward zero: a window one pixel wider than the area
    // starts at 0, not at -1.
    return {(area.width() - window.width()) / 2, (area.height() - window.height()) / 2};
}

int widenedFor(int requiredWidth, int windowWidth)
{
    // Buttons of 100 + 100 + 100 = 300 in a 250-wide window give 340; in a 320-wide window the
    // width stays 320.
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
        // One button is centred: w 320, width 80 gives 120.
        result.lefts = {(w - firstWidth) / 2};
    } else if (k == 2) {
        // The second button's place depends on the first button's width, not on its own.
        result.lefts = {half + 3, half - firstWidth - 3};
    } else {
        // The second of three is centred, the first starts 3 past its right edge, and the third
        // ends 3 before its left edge. With w 320 and widths of 80, the lefts are 203, 120 and 37.
        const int second = half - secondWidth / 2;
        result.lefts = {half + secondWidth / 2 + 3, second, second - thirdWidth - 3};
    }
    return result;
}

} // namespace msgwindow
