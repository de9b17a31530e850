#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

class QFont;

// The hint popup's arithmetic. Outer sizes include the 2-pixel frame; child positions are
// inside the panel that fills the area within the frame.
namespace hint {

inline constexpr int kFrameWidth = 2;
inline constexpr QSize kDesignPanelSize{333, 110};

// The lines of a label's text: it breaks only at the line breaks it holds (CR LF, CR or
// LF). A break after the last line ends that line and starts no new one; an empty text is
// one empty line, as a label that sizes itself keeps the height of one line.
QStringList labelLines(const QString &text);

// A label sized to its text: the width of its widest line, the height of all its lines.
QSize labelTextSize(const QFont &font, const QString &text);

// Outer width: W1 + 20 when the body (W1) is wider than the title (W2) plus 60, else
// W2 + 80. Outer height: both label heights + 60, the last 40 for the check box row.
QSize outerSize(QSize bodySize, QSize titleSize);

// Bottom-right corner of the whole screen, not its work area: 1 pixel from the right
// edge and 32 from the bottom.
QPoint placement(const QRect &screen, QSize outer);

// Where the children sit inside a panel of the given size: every control keeps its right
// gap (and the check box its bottom gap) from the layout made for a 333 x 110 panel.
struct PanelLayout {
    QRect closeSquare; // Shape1
    QRect closeButton; // SpeedButton1
    QRect title;       // Label2
    QRect body;        // Label1
    QRect checkBox;    // CheckBox1
};
PanelLayout panelLayout(QSize panel, QSize bodySize, QSize titleSize);

// The panel inside the frame of a window of this outer size.
QRect panelRect(QSize outer);

} // namespace hint
