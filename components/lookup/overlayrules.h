#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace toolkit {
class DataSet;
}

// The rules of the lookup box's overlay: where it lies and how the field it shows is
// aligned (which field it shows is the box's own rule, toolkit::lookupDisplayField).

struct OverlayGeometry {
    QRect panel; // in the combo box
    QRect text;  // in the panel
};

// The overlay covers the text area of a combo box of `size` whose drop-down button is
// `buttonWidth` wide: two pixels in from the top and the left, past the button when the
// box reads right to left, and four (3-D look) or three (flat) pixels short of the
// button and the bottom edge. The text fills the panel but for its last two columns.
OverlayGeometry overlayGeometry(QSize size, int buttonWidth, bool rightToLeft, bool ctl3D);

// The overlay's line of text. The overlay is one line of the designed font high (13 pixels
// for the main window's box); a font whose lines are taller would cut the dots under
// Persian letters, or the top of a gaf or a madda. The font keeps its size when the ink of
// every Persian letter fits the overlay's height, and is made just small enough otherwise;
// the line is then placed so that this ink lies inside the overlay, and only the empty
// part of the line box may fall outside it.
struct OverlayLine {
    QFont font;
    int top = 0;    // the line box's top in the overlay, negative when its empty top is cut
    int height = 0; // the line box's height
};
OverlayLine overlayLine(const QFont &font, int overlayHeight);

// The overlay text's alignment: that of the field named by the whole list field text,
// right-justified when `dataSet` is none or has no such field.
Qt::Alignment overlayAlignment(const toolkit::DataSet *dataSet, const QString &listField);
