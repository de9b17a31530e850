/*
 * Holds a guarded data source pointer and a field name. A change to either, and the source's
 * record changes or its destruction, all emit changed(). The control then pulls fieldText(), which
 * reads the current record again on each call.
 */
#include "toolkit/fielddatalink.h"

namespace toolkit {

FieldDataLink::FieldDataLink(QObject *parent) : QObject(parent) {}

void FieldDataLink::setDataSource(DataSource *source)
{
    if (m_dataSource == source)
        return;
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = source;
    if (m_dataSource) {
        connect(m_dataSource, &DataSource::recordChanged, this, &FieldDataLink::changed);
        // The QPointer already reads as none once the source is gone; tell the control.
        connect(m_dataSource, &QObject::destroyed, this, &FieldDataLink::changed);
    }
    // Emitted even for a null source, so the control clears its text.
    Q_EMIT changed();
}

void FieldDataLink::setFieldName(const QString &name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    Q_EMIT changed();
}

QString FieldDataLink::fieldText() const
{
    const DataSet *set = m_dataSource ? m_dataSource->dataSet() : nullptr;
    // A closed set or no current record (row -1) gives empty text before the field is looked up.
    if (!set || !set->isActive() || set->currentRow() < 0)
        return {};
    const int field = set->fieldIndex(m_fieldName);
    if (field < 0)
        return {};
    return set->valueText(set->currentRow(), field);
}

} // namespace toolkit
