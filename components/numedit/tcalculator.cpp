#include "components/numedit/tcalculator.h"

#include "components/numedit/tcalcedit.h"
#include "toolkit/guardedapplication.h"

#include <QLineEdit>

TCalculator::TCalculator(TCalcEdit *owner) : m_owner(owner)
{
    connect(this, &CalculatorPad::result, this,
            [this] { toolkit::GuardedApplication::guarded([this] { onResult(); }); });
}

void TCalculator::onResult()
{
    restoreOwnerSeparators();
    // Focus first, then hide: hiding the focused pad would pass the focus to whatever
    // control follows it in the window.
    if (QLineEdit *associate = Associate())
        associate->setFocus(Qt::OtherFocusReason);
    hide();
}

void TCalculator::focusOutEvent(QFocusEvent *event)
{
    toolkit::GuardedApplication::guarded([this] {
        hide();
        restoreOwnerSeparators();
    });
    CalculatorPad::focusOutEvent(event);
}

void TCalculator::restoreOwnerSeparators()
{
    if (m_owner)
        m_owner->setShowSeprator(m_owner->SavedShowSeprator());
}
