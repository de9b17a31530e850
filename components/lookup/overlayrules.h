#pragma once

#include <QRect>
#include <QString>

namespace toolkit {
class DataSet;
}

// The rules of the lookup box's overlay: where it lies, which field it shows and how that
// field is aligned.

struct OverlayGeometry {
    QRect panel; // in the combo box
    QRect text;  // in the panel
};

// The overlay covers the text area of a combo box of `size` whose drop-down button is
// `buttonWidth` wide: two pixels in from the top and the left, past the button when the
// box reads right to left, and four (3-D look) or three (flat) pixels short of the
// button and the bottom edge. The text fills the panel but for its last two columns.
OverlayGeometry overlayGeometry(QSize size, int buttonWidth, bool rightToLeft, bool ctl3D);

// The field the overlay shows: the list field text, or the key field when that is empty,
// cut at its first ";".
QString overlayFieldName(const QString &listField, const QString &keyField);

// The overlay text's alignment: that of the field named by the whole list field text,
// right-justified when `dataSet` is none or has no such field.
Qt::Alignment overlayAlignment(const toolkit::DataSet *dataSet, const QString &listField);
