#pragma once

#include "components/numedit/tcalcedit.h"

#include <QPointer>

// The calculator edit box with its number as a floating-point property (FText), the kind of
// number (Kind), the separator choice (KindStr), and Enter moving the focus to a chosen
// control (FocusOnEnter1, with FocusOnEnter2 as the fallback).
class TCustomFEdit : public TCalcEdit {
    Q_OBJECT

public:
    explicit TCustomFEdit(QWidget *parent = nullptr);

    // The number behind the text. A written value is kept as given until the text next
    // changes, even where the text shows it rounded.
    double FText() const { return m_numberValue; }
    void setFText(double value);

    TEditKind Kind() const { return m_kind; }
    void setKind(TEditKind value);
    // Drives the same setting as ShowSeprator: the one assigned last wins.
    TEditKindStr KindStr() const { return m_kindStr; }
    void setKindStr(TEditKindStr value);

    // Not owned; a destroyed control reads as none.
    QWidget *FocusOnEnter1() const { return m_focusOnEnter1; }
    void setFocusOnEnter1(QWidget *control) { m_focusOnEnter1 = control; }
    QWidget *FocusOnEnter2() const { return m_focusOnEnter2; }
    void setFocusOnEnter2(QWidget *control) { m_focusOnEnter2 = control; }

    // Gives the control the focus; false for none, a disabled or hidden control, or when
    // the focus did not go there.
    bool TryFocus(QWidget *control);

protected:
    void Change() override;
    void KeyPress(QChar &key) override;

private:
    double m_numberValue = 0;
    QPointer<QWidget> m_focusOnEnter2;
    QPointer<QWidget> m_focusOnEnter1;
    TEditKind m_kind = TEditKind::kFloat;
    TEditKindStr m_kindStr = TEditKindStr::Comma;
};
