#pragma once

#include "components/numedit/calculatorpad.h"

class TCalcEdit;

// The pop-up calculator of a calculator edit box. It hides and hands the focus back to the
// edit box when a calculation is completed, and hides when it loses the focus; either way the
// edit box's separators come back as they were.
class TCalculator : public CalculatorPad {
    Q_OBJECT

public:
    // `owner` is the calculator edit box that created the pad, or none.
    explicit TCalculator(TCalcEdit *owner = nullptr);

    TCalcEdit *Owner() const { return m_owner; }

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void onResult();
    void restoreOwnerSeparators();

    QPointer<TCalcEdit> m_owner;
};
