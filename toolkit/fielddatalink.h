#pragma once

#include "toolkit/datasource.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace toolkit {

// Ties a control to one field of a data source's current record. The link drops a data
// source that is destroyed, and then reads as having none.
class FieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit FieldDataLink(QObject *parent = nullptr);

    DataSource *dataSource() const { return m_dataSource; }
    void setDataSource(DataSource *source);

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);

    // The field of the current record as text; empty when there is no source, set, open
    // set, current record or field of that name (names match without regard to case).
    QString fieldText() const;

Q_SIGNALS:
    // What fieldText() gives may have changed.
    void changed();

private:
    QPointer<DataSource> m_dataSource;
    QString m_fieldName;
};

} // namespace toolkit
