#pragma once

#include "toolkit/dataset.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace toolkit {

class DataSource;

// A handler told that the data source's record changed: the sender and the changed field's
// column, -1 when the whole record (or the set) changed.
using DataChangeEvent = std::function<void(DataSource *sender, int field)>;

// Connects data-aware controls to a data set: they follow it through this one object, and
// the set may be swapped or destroyed under them.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet);

    // The source's own handler, one at a time: assigning replaces the previous one, an
    // empty function removes it. It runs after the linked controls have followed.
    const DataChangeEvent &OnDataChange() const { return m_onDataChange; }
    void setOnDataChange(DataChangeEvent handler) { m_onDataChange = std::move(handler); }

Q_SIGNALS:
    // The current record moved, the set opened or closed, or another set was assigned.
    void recordChanged();

private:
    void dataSetRecordChanged();

    QPointer<DataSet> m_dataSet;
    DataChangeEvent m_onDataChange;
};

} // namespace toolkit
