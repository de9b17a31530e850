#include "components/lookup/overlayrules.h"

#include "toolkit/dataset.h"

OverlayGeometry overlayGeometry(QSize size, int buttonWidth, bool rightToLeft, bool ctl3D)
{
    const int inset = ctl3D ? 8 : 6;
    OverlayGeometry g;
    g.panel = QRect(rightToLeft ? buttonWidth + 2 : 2, 2, size.width() - buttonWidth - inset,
                    size.height() - inset);
    g.text = QRect(0, 0, g.panel.width() - 2, g.panel.height());
    return g;
}

QString overlayFieldName(const QString &listField, const QString &keyField)
{
    const QString name = listField.isEmpty() ? keyField : listField;
    return name.section(QLatin1Char(';'), 0, 0);
}

Qt::Alignment overlayAlignment(const toolkit::DataSet *dataSet, const QString &listField)
{
    const int field = dataSet ? dataSet->fieldIndex(listField) : -1;
    return field >= 0 ? dataSet->fieldAlignment(field) : Qt::AlignRight;
}
