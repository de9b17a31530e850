#pragma once

#include "components/numedit/calculatorengine.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;

// Our calculator pad: a display and the keys of a pocket calculator, laid out left to right.
// It works on its associate, an edit box: it starts from the associate's number each time it
// is shown and writes every new display value into the associate's text at once. Keys:
// digits, ".", + - * /, %, = or Enter for the result, Backspace, Esc clears, F9 changes the
// sign; the buttons do the same. Its buttons take no focus, so the pad keeps it.
class CalculatorPad : public QFrame {
    Q_OBJECT

public:
    explicit CalculatorPad(QWidget *parent = nullptr);

    QLineEdit *Associate() const { return m_associate; }
    // Writes "0" into an associate whose text is not a number.
    void setAssociate(QLineEdit *associate);

    QString displayText() const;
    void press(CalculatorEngine::Key key);

signals:
    // The person completed a calculation (= or Enter).
    void result();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void addKey(int row, int column, const QString &caption, CalculatorEngine::Key key,
                const QString &name);

    CalculatorEngine m_engine;
    QLabel *m_display = nullptr;
    QPointer<QLineEdit> m_associate;
};
