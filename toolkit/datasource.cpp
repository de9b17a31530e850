#include "toolkit/datasource.h"

#include "toolkit/guardedapplication.h"

namespace toolkit {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (m_dataSet) {
        connect(m_dataSet, &DataSet::currentRowChanged, this, &DataSource::dataSetRecordChanged);
        connect(m_dataSet, &DataSet::activeChanged, this, &DataSource::dataSetRecordChanged);
        // The QPointer forgets a destroyed set; the controls must hear of it too.
        connect(m_dataSet, &QObject::destroyed, this, &DataSource::dataSetRecordChanged);
    }
    dataSetRecordChanged();
}

void DataSource::dataSetRecordChanged()
{
    Q_EMIT recordChanged();
    if (!m_onDataChange)
        return;
    // Reached from a signal, so a failing handler must stop here, in the error box,
    // rather than unwind through Qt's signal delivery.
    GuardedApplication::guarded([this] {
        // A copy: the handler may replace itself while it runs.
        const DataChangeEvent handler = m_onDataChange;
        handler(this, -1);
    });
}

} // namespace toolkit
