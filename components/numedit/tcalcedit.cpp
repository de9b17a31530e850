#include "components/numedit/tcalcedit.h"

#include "components/numedit/tcalculator.h"
#include "toolkit/guardedapplication.h"

#include <QKeyEvent>

TCalcEdit::TCalcEdit(QWidget *parent) : TCustomFloatEdit(parent)
{
    // No parent until it opens: a child of the edit box would be clipped to the box.
    m_calcPad = new TCalculator(this);
    m_calcPad->setAssociate(this);
}

TCalcEdit::~TCalcEdit()
{
    delete m_calcPad; // the window may hold it as a child; the QPointer knows if it went
}

TCalculator *TCalcEdit::CalcPad() const
{
    return m_calcPad;
}

QColor TCalcEdit::padColor()
{
    return QColor(166, 202, 240);
}

void TCalcEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier) && isEnabled() && !isReadOnly())
        toolkit::GuardedApplication::guarded([this] { openCalculator(); });
    TCustomFloatEdit::keyPressEvent(event);
}

void TCalcEdit::openCalculator()
{
    QWidget *form = window();
    // mapTo adds the left and top of each container up to, not including, the window.
    const QPoint topLeft = mapTo(form, QPoint(0, 0));
    if (m_calcPad->parentWidget() != form)
        m_calcPad->setParent(form);
    m_calcPad->move(topLeft.x(), topLeft.y() + height() + 5);

    QPalette palette = m_calcPad->palette();
    palette.setColor(QPalette::Window, padColor());
    palette.setColor(QPalette::Button, padColor());
    m_calcPad->setPalette(palette);
    m_calcPad->setAutoFillBackground(true);
    m_calcPad->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_calcPad->setLineWidth(1);
    m_calcPad->raise();
    m_calcPad->show();
    m_calcPad->setFocus(Qt::OtherFocusReason);

    setShowSeprator(false); // a plain number for the pad
}

void TCalcEdit::focusInEvent(QFocusEvent *event)
{
    m_savedShowSeprator = ShowSeprator();
    TCustomFloatEdit::focusInEvent(event);
}

void TCalcEdit::focusOutEvent(QFocusEvent *event)
{
    toolkit::GuardedApplication::guarded([this] { setShowSeprator(m_savedShowSeprator); });
    TCustomFloatEdit::focusOutEvent(event);
}
