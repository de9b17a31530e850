#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>

class QFont;

// The message window's arithmetic. All sizes are outer sizes (frame included); button
// positions are left edges inside the button strip.
namespace msgwindow {

inline constexpr int kTopStripHeight = 13;    // Panel2
inline constexpr int kButtonStripHeight = 40; // Panel1
inline constexpr int kPictureStripWidth = 53; // PanelImage with a picture
inline constexpr int kNoPictureStripWidth = 20;
inline constexpr int kLabelLeft = 10;
inline constexpr int kLabelTop = 13;
inline constexpr QSize kArea640{640, 460};

// t + picture strip + 20.
int windowWidth(int textWidth, int pictureStripWidth);

// |f x n| + 108, where 108 = 13 (top strip) + 40 (button strip) + 27 + 28.
int windowHeight(int fontHeight, int lineCount);

// The formula was made for 13-pixel lines; a font with taller lines (the free fonts that
// stand in for Tahoma draw 15) would push a long message under the button strip. The
// window then grows by the excess, so every line stays visible: the larger of
// `formulaHeight` and top strip + text + button strip + the frame's height.
int heightShowingText(int formulaHeight, int textHeight, int frameHeight = 0);

// A message too long for the screen. The window keeps the sizes above when it fits the
// screen's work area. Otherwise its text is shown in a box that scrolls, with its vertical
// scroll bar always there: the window takes at most the work area's width (the scroll bar's
// too, where there is room), its lines wrapping in the room left beside the picture strip
// and the scroll bar, and at most the work area's height: the window, its text and its
// buttons always lie on the screen.
struct MessageFit {
    QSize window;             // outer size
    bool textBounded = false; // the text is shown wrapped, in a box that scrolls
};

// `textSize`: the widest line and the height of all lines, unwrapped; `heightWrappedAt`:
// the height of the text wrapped at a given width. `formulaHeight` and `frameHeight` as
// for heightShowingText; `scrollBarWidth`: the text box's vertical scroll bar.
MessageFit fitMessage(QSize textSize, const std::function<int(int width)> &heightWrappedAt,
                      int pictureStripWidth, int formulaHeight, int frameHeight, QSize workArea,
                      int scrollBarWidth);

// The text box of a bounded message in a window `windowWidth` wide: what is left beside
// the picture strip and the gaps of 10 on either side of the text.
int textBoxWidth(int windowWidth, int pictureStripWidth);

// The width its lines wrap at: the text box less its scroll bar. Wrapped at the box's
// whole width, a line would be laid out wider than the room the box shows once its scroll
// bar is there, and the box would scroll it sideways, cutting its first letter.
int wrappedTextWidth(int windowWidth, int pictureStripWidth, int scrollBarWidth);

// Top-left corner for `window` that keeps it inside `area`: its own when it lies inside,
// moved in as little as needed otherwise; a window larger than the area starts at the
// area's top or left edge.
QPoint keptInside(QRect area, QRect window);

// The font's height as the component stores it: negative, in pixels at 96 dpi
// (-11 for 11 pixels or for 8 points).
int storedFontHeight(const QFont &font);

// Width of the widest line drawn in `font`, tabs expanded; 0 for no lines.
int textWidth(const QFont &font, const QStringList &lines);

// Top-left corner that centres `window` in `area`; a window larger than the area gets a
// negative coordinate. Division truncates toward zero.
QPoint centredIn(QSize area, QSize window);

// When the buttons need more than the window's width, the window becomes that sum plus
// 40; otherwise it keeps its width. Only the button widths are summed, not the gaps.
int widenedFor(int requiredWidth, int windowWidth);

struct ButtonArrangement {
    int windowWidth = 0; // after the widening check
    bool widened = false;
    QList<int> lefts; // first, second, third button; as many as arranged
};

// Arranges k (1, 2 or 3) buttons of the given widths in a window `windowWidth` wide.
ButtonArrangement arrangeButtons(int k, int windowWidth, int firstWidth, int secondWidth,
                                 int thirdWidth);

} // namespace msgwindow
