#pragma once

#include "components/numedit/tcustomfloatedit.h"

#include <QPointer>

class TCalculator;

// A numeric edit box with a pop-up calculator: Ctrl+Enter opens the pad 5 pixels under the
// box, in its window, working directly on the box's number. The thousands separators are
// hidden while the pad is open and come back when the box or the pad loses the focus.
class TCalcEdit : public TCustomFloatEdit {
    Q_OBJECT

public:
    explicit TCalcEdit(QWidget *parent = nullptr);
    ~TCalcEdit() override;

    // The pad, owned by the edit box; while it is open its parent is the box's window.
    TCalculator *CalcPad() const;
    // ShowSeprator as it was when the box last gained the focus.
    bool SavedShowSeprator() const { return m_savedShowSeprator; }

    // The light sky blue of the pad: red 166, green 202, blue 240.
    static QColor padColor();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void openCalculator();

    QPointer<TCalculator> m_calcPad;
    bool m_savedShowSeprator = false;
};
