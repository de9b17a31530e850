#pragma once

#include "toolkit/fielddatalink.h"

#include <QLabel>

namespace toolkit {

// A label that shows one field of its data source's current record and follows every
// move of that record, whoever makes it. The text is shown as plain text, never as markup.
class DbText : public QLabel {
    Q_OBJECT
public:
    explicit DbText(QWidget *parent = nullptr);

    DataSource *dataSource() const { return m_link->dataSource(); }
    void setDataSource(DataSource *source) { m_link->setDataSource(source); }

    QString dataField() const { return m_link->fieldName(); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }

private:
    FieldDataLink *m_link;
};

} // namespace toolkit
