#include "components/hint/hintgeometry.h"

#include "components/msgform/msgwindowgeometry.h"

#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>

namespace hint {

namespace {

// Keeps the distance from a design rectangle's right edge to the panel's right edge.
QRect keepRightGap(QSize panel, int designLeft, int top, QSize size)
{
    const int rightGap = kDesignPanelSize.width() - (designLeft + size.width());
    return {panel.width() - rightGap - size.width(), top, size.width(), size.height()};
}

} // namespace

QStringList labelLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QSize labelTextSize(const QFont &font, const QString &text)
{
    const QStringList lines = labelLines(text);
    return {msgwindow::textWidth(font, lines),
            int(lines.size()) * QFontMetrics(font).lineSpacing()};
}

QSize outerSize(QSize bodySize, QSize titleSize)
{
    const int w1 = bodySize.width();
    const int w2 = titleSize.width();
    const int width = w1 > w2 + 60 ? w1 + 20 : w2 + 80;
    const int height = bodySize.height() + titleSize.height() + 20 + 40;
    return {width, height};
}

QPoint placement(const QRect &screen, QSize outer)
{
    return {screen.left() + screen.width() - outer.width() - 1,
            screen.top() + screen.height() - outer.height() - 32};
}

PanelLayout panelLayout(QSize panel, QSize bodySize, QSize titleSize)
{
    PanelLayout layout;
    layout.closeSquare = keepRightGap(panel, 310, 6, {17, 17});
    layout.closeButton = keepRightGap(panel, 312, 7, {14, 15});
    // The labels were laid out with their text; they keep the right gap (29 and 8).
    layout.title = {panel.width() - 29 - titleSize.width(), 7, titleSize.width(),
                    titleSize.height()};
    layout.body = {panel.width() - 8 - bodySize.width(), 40, bodySize.width(), bodySize.height()};
    const QSize checkBox{91, 13};
    layout.checkBox = keepRightGap(panel, 230, 0, checkBox);
    layout.checkBox.moveTop(panel.height() - 2 - checkBox.height());
    return layout;
}

QRect panelRect(QSize outer)
{
    return {kFrameWidth, kFrameWidth, outer.width() - 2 * kFrameWidth,
            outer.height() - 2 * kFrameWidth};
}

} // namespace hint
