/*
 * Draws the message window's text block. The caption is split at carriage returns, and the widget
 * is sized to the widest line by the line count times the line spacing. Each line is painted in
 * its own line-high strip with the chosen alignment. Caption and font changes resize the widget;
 * an alignment change only repaints.
 */
#include "components/msgform/messagelabel.h"

#include "components/msgform/msgwindowgeometry.h"
#include "toolkit/guard.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

// AlignAbsolute keeps Left meaning the left edge even under a right-to-left layout. taLeftJustify
// falls through to the left.
Qt::Alignment lineAlignment(TAlignment alignment)
{
    // Absolute alignment: a line that starts with a Persian letter must not flip the side.
    switch (alignment) {
    case TAlignment::taRightJustify:
        return Qt::AlignAbsolute | Qt::AlignRight;
    case TAlignment::taCenter:
        return Qt::AlignAbsolute | Qt::AlignHCenter;
    case TAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignAbsolute | Qt::AlignLeft;
}

MessageLabel::MessageLabel(QWidget *parent) : QWidget(parent)
{
    // No background is filled, so whatever lies behind the label shows between the letters.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setLayoutDirection(Qt::LeftToRight);
}

void MessageLabel::setCaption(const QString &caption)
{
    m_caption = caption;
    sizeToText();
    update();
}

void MessageLabel::setAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    update();
}

QStringList MessageLabel::lines() const
{
    // "A\rB\r" splits into "A", "B" and "", and the empty last item is dropped, giving two lines.
    // An empty caption splits into one empty item, which is dropped, leaving no lines and a height
    // of 0.
    QStringList result = m_caption.split(QChar(u'\r'));
    if (!result.isEmpty() && result.constLast().isEmpty())
        result.removeLast();
    return result;
}

QSize MessageLabel::textSize() const
{
    const QStringList all = lines();
    // The height uses the same line spacing as paintEvent's strips, so the last line fits inside
    // the widget.
    return {msgwindow::textWidth(font(), all),
            int(all.size()) * QFontMetrics(font()).lineSpacing()};
}

void MessageLabel::sizeToText()
{
    resize(textSize());
}

void MessageLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        toolkit::guarded([this] { sizeToText(); });
    QWidget::changeEvent(event);
}

void MessageLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setPen(palette().color(QPalette::WindowText));
    // TextSingleLine treats any other line break inside a piece as a space, so only carriage
    // returns start new lines.
    const int flags = int(lineAlignment(m_alignment) | Qt::AlignTop) | Qt::TextSingleLine |
                      Qt::TextExpandTabs | Qt::TextForceLeftToRight;
    const int lineSpacing = QFontMetrics(font()).lineSpacing();
    int top = 0;
    for (const QString &line : lines()) {
        painter.drawText(QRect(0, top, width(), lineSpacing), flags, line);
        top += lineSpacing;
    }
}
