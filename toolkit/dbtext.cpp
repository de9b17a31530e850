/*
 * A label kept in step with one field: each change its link reports resets the text from
 * fieldText().
 */
#include "toolkit/dbtext.h"

namespace toolkit {

DbText::DbText(QWidget *parent) : QLabel(parent), m_link(new FieldDataLink(this))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    connect(m_link, &FieldDataLink::changed, this, [this] { setText(m_link->fieldText()); });
}

} // namespace toolkit
