#pragma once

#include <QString>

// The arithmetic of the calculator pad, apart from its buttons: a display value and one
// pending operation, as on a pocket calculator. Values are shown in general notation (no
// separators, no exponent), so the numeric edit box reads them back unchanged.
class CalculatorEngine {
public:
    enum class Key {
        Digit0,
        Digit1,
        Digit2,
        Digit3,
        Digit4,
        Digit5,
        Digit6,
        Digit7,
        Digit8,
        Digit9,
        Point,
        Add,
        Subtract,
        Multiply,
        Divide,
        Percent,
        Equals,
        Backspace,
        Clear,
        Sign
    };

    static Key digit(int d) { return Key(int(Key::Digit0) + d); }

    // Clears everything and shows `value`; the first digit typed then starts a new entry.
    void start(double value);
    void press(Key key);

    // The text shown: the entry or result, or errorText() after a failed calculation.
    QString display() const;
    // The value of the display ("12." is 12); 0 in the error state.
    double value() const;
    bool hasError() const { return m_error; }
    // Whether the last key completed a calculation (= or Enter, without an error).
    bool completed() const { return m_completed; }

    // Shown after a division by zero or a result too large for a number.
    static QString errorText();

private:
    enum class Operation { None, Add, Subtract, Multiply, Divide };

    void typeDigit(int d);
    void typePoint();
    void chooseOperation(Operation operation);
    void equals();
    void percent();
    void backspace();
    void negate();
    void clear();
    // Applies the pending operation to the accumulator and the entry; false on an error.
    bool applyPending();
    void showResult(double value);

    QString m_entry = QStringLiteral("0");
    double m_accumulator = 0;
    Operation m_pending = Operation::None;
    bool m_startNew = true;     // the next digit replaces the entry
    bool m_haveOperand = false; // the entry is a second operand for the pending operation
    bool m_error = false;
    bool m_completed = false;
};
