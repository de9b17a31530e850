#include "components/lookup/overlayrules.h"

#include "toolkit/dataset.h"

#include <QFontInfo>
#include <QFontMetrics>

OverlayGeometry overlayGeometry(QSize size, int buttonWidth, bool rightToLeft, bool ctl3D)
{
    const int inset = ctl3D ? 8 : 6;
    OverlayGeometry g;
    g.panel = QRect(rightToLeft ? buttonWidth + 2 : 2, 2, size.width() - buttonWidth - inset,
                    size.height() - inset);
    g.text = QRect(0, 0, g.panel.width() - 2, g.panel.height());
    return g;
}

namespace {
// The letters that reach highest and lowest: alef with madda or hamza, kaf and gaf, lam,
// tah, and the letters with dots or tails below; then digits and Latin letters.
const QString &inkSample()
{
    static const QString sample = QString::fromUtf8("آأإؤئابپتثجچح"
                                                    "خدذرزژسشصضطظع"
                                                    "غفقکگلمنوهیيك"
                                                    "0123456789Ahgjpqy");
    return sample;
}

int pixelSize(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : qMax(1, QFontInfo(font).pixelSize());
}
} // namespace

OverlayLine overlayLine(const QFont &font, int overlayHeight)
{
    OverlayLine line;
    for (int size = pixelSize(font); size >= 1; --size) {
        line.font = font;
        line.font.setPixelSize(size);
        const QFontMetrics metrics(line.font);
        const QRect ink = metrics.tightBoundingRect(inkSample()); // y relative to the baseline
        if (ink.height() <= overlayHeight || size == 1) {
            const int baseline = -ink.top() + (overlayHeight - ink.height()) / 2;
            line.top = baseline - metrics.ascent();
            line.height = metrics.height();
            return line;
        }
    }
    return line;
}

Qt::Alignment overlayAlignment(const toolkit::DataSet *dataSet, const QString &listField)
{
    const int field = dataSet ? dataSet->fieldIndex(listField) : -1;
    return field >= 0 ? dataSet->fieldAlignment(field) : Qt::AlignRight;
}
