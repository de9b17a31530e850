#pragma once

#include "toolkit/dataset.h"

#include <QList>
#include <QStringList>

// A small data set held in memory, for tests of the data-aware controls: fields by name,
// rows of text, the fields named in `numericFields` holding numbers.
class MemoryDataSet : public toolkit::DataSet {
public:
    MemoryDataSet(QStringList fields, QList<QStringList> rows, QStringList numericFields = {})
        : m_fields(std::move(fields)), m_rows(std::move(rows)),
          m_numericFields(std::move(numericFields))
    {
    }

    // Opening makes the first row current, as a table does.
    void open()
    {
        if (m_active)
            return;
        beginResetModel();
        m_active = true;
        endResetModel();
        resetCurrentRow(m_rows.isEmpty() ? -1 : 0);
        Q_EMIT activeChanged(true);
    }
    void close()
    {
        if (!m_active)
            return;
        beginResetModel();
        m_active = false;
        endResetModel();
        resetCurrentRow(-1);
        Q_EMIT activeChanged(false);
    }

    bool isActive() const override { return m_active; }
    int recordCount() const override { return m_active ? int(m_rows.size()) : 0; }
    QStringList fieldNames() const override { return m_active ? m_fields : QStringList(); }
    QString valueText(int row, int field) const override { return m_rows.at(row).at(field); }

protected:
    bool isNumericField(int field) const override
    {
        return m_numericFields.contains(m_fields.value(field), Qt::CaseInsensitive);
    }

private:
    QStringList m_fields;
    QList<QStringList> m_rows;
    QStringList m_numericFields;
    bool m_active = false;
};
