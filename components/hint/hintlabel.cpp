#include "components/hint/hintlabel.h"

#include "components/hint/hintgeometry.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

HintLabel::HintLabel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setCursor(Qt::WhatsThisCursor);
}

void HintLabel::setText(const QString &text)
{
    m_text = text;
    resize(sizeHint());
    update();
}

QSize HintLabel::sizeHint() const
{
    return hint::labelTextSize(font(), m_text);
}

void HintLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        resize(sizeHint());
    QWidget::changeEvent(event);
}

void HintLabel::enterEvent(QEnterEvent *event)
{
    Q_EMIT mouseEntered();
    QWidget::enterEvent(event);
}

void HintLabel::leaveEvent(QEvent *event)
{
    Q_EMIT mouseLeft();
    QWidget::leaveEvent(event);
}

void HintLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setLayoutDirection(Qt::RightToLeft);
    painter.setPen(palette().color(QPalette::WindowText));
    const int flags =
        Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs;
    const int lineSpacing = QFontMetrics(font()).lineSpacing();
    int top = 0;
    for (const QString &line : hint::labelLines(m_text)) {
        painter.drawText(QRect(0, top, width(), lineSpacing), flags, line);
        top += lineSpacing;
    }
}
