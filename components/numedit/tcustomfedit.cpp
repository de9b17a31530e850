/*
 * Adds to the calculator edit box a stored number, the kind and separator settings, and focus
 * moves on Enter. setFText writes the stored value, and every Change reloads it from the text, so
 * FText matches the text except right after a direct write. KeyPress runs the inherited filter
 * first, then tries the two focus targets in order.
 */
#include "components/numedit/tcustomfedit.h"

#include "components/numedit/numberrules.h"

TCustomFEdit::TCustomFEdit(QWidget *parent) : TCalcEdit(parent)
{
    setKind(TEditKind::kFloat);
    setKindStr(TEditKindStr::Comma);
    setFText(0);
}

void TCustomFEdit::setFText(double value)
{
    SetNumber(value);
    m_numberValue = value;
}

void TCustomFEdit::setKind(TEditKind value)
{
    SetDecimalsAllowed(value == TEditKind::kFloat);
    m_kind = value;
}

void TCustomFEdit::setKindStr(TEditKindStr value)
{
    setShowSeprator(value == TEditKindStr::Comma);
    m_kindStr = value;
}

bool TCustomFEdit::TryFocus(QWidget *control)
{
    if (!control || !control->isEnabled() || !control->isVisible())
        return false;
    control->setFocus(Qt::OtherFocusReason);
    // A control in another window only gets the focus once that window is activated.
    if (control->window() != window())
        control->activateWindow();
    const QWidget *focused = control->window()->focusWidget();
    return focused && (focused == control || control->isAncestorOf(focused));
}

void TCustomFEdit::Change()
{
    m_numberValue = GetNumber();
    TCalcEdit::Change();
}

void TCustomFEdit::KeyPress(QChar &key)
{
    TCalcEdit::KeyPress(key);
    if (key != numberrules::kCarriageReturn)
        return;
    // A carriage return that moved the focus is spent: it does not also press a dialog's
    // default button.
    if (TryFocus(m_focusOnEnter1) || TryFocus(m_focusOnEnter2))
        key = QChar();
}
