/*
 * Keeps a pocket calculator's state as an entry text, an accumulator and one pending operation;
 * press sends each key to a handler that edits the entry or folds it into the accumulator. Results
 * are written back into the entry with numbertext::generalText and read with
 * numbertext::ParseNumber, so both display and value come from m_entry. A non-finite result clears
 * everything and sets an error state that operations ignore until a digit, point, backspace or
 * clear resets it.
 */
#include "components/numedit/calculatorengine.h"

#include "components/numedit/numbertext.h"

#include <cmath>

namespace {

// Digits an entry may hold, as many as the general notation keeps.
constexpr int kMaxDigits = 15;

int digitCount(const QString &entry)
{
    int count = 0;
    for (const QChar c : entry)
        count += c.isDigit() ? 1 : 0;
    return count;
}

} // namespace

QString CalculatorEngine::errorText()
{
    return QStringLiteral("\u062E\u0637\u0627"); // "error" in Persian
}

void CalculatorEngine::start(double value)
{
    clear();
    m_entry = numbertext::generalText(value);
}

QString CalculatorEngine::display() const
{
    return m_error ? errorText() : m_entry;
}

double CalculatorEngine::value() const
{
    return m_error ? 0 : numbertext::ParseNumber(m_entry);
}

void CalculatorEngine::press(Key key)
{
    // Reset for every key, so only an equals that succeeds leaves completed() true.
    m_completed = false;
    switch (key) {
    case Key::Point:
        typePoint();
        break;
    case Key::Add:
        chooseOperation(Operation::Add);
        break;
    case Key::Subtract:
        chooseOperation(Operation::Subtract);
        break;
    case Key::Multiply:
        chooseOperation(Operation::Multiply);
        break;
    case Key::Divide:
        chooseOperation(Operation::Divide);
        break;
    case Key::Percent:
        percent();
        break;
    case Key::Equals:
        equals();
        break;
    case Key::Backspace:
        backspace();
        break;
    case Key::Clear:
        clear();
        break;
    case Key::Sign:
        negate();
        break;
    default:
        // Keys from Digit0 to Digit9 are the only ones left here, and their order gives the digit.
        typeDigit(int(key) - int(Key::Digit0));
        break;
    }
}

void CalculatorEngine::typeDigit(int d)
{
    if (m_error)
        clear();
    const QChar c = QChar(char16_t(u'0' + d));
    if (m_startNew) {
        m_entry = c;
        m_startNew = false;
    } else if (m_entry == QLatin1String("0")) {
        m_entry = c;
    } else if (m_entry == QLatin1String("-0")) {
        m_entry = QStringLiteral("-") + c;
    } else if (digitCount(m_entry) < kMaxDigits) {
        m_entry += c;
    }
    m_haveOperand = true;
}

void CalculatorEngine::typePoint()
{
    if (m_error)
        clear();
    if (m_startNew) {
        m_entry = QStringLiteral("0.");
        m_startNew = false;
    } else if (!m_entry.contains(QLatin1Char('.'))) {
        m_entry += QLatin1Char('.');
    }
    m_haveOperand = true;
}

void CalculatorEngine::chooseOperation(Operation operation)
{
    if (m_error)
        return;
    // Chaining: "2 + 3 +" applies the pending add and shows 5. Pressing another operation before a
    // second operand only swaps the pending one.
    if (m_pending != Operation::None && m_haveOperand) {
        if (!applyPending())
            return;
        showResult(m_accumulator);
    } else if (m_pending == Operation::None) {
        m_accumulator = value();
    }
    m_pending = operation;
    m_startNew = true;
    m_haveOperand = false;
}

void CalculatorEngine::equals()
{
    if (m_error)
        return;
    if (m_pending != Operation::None) {
        if (!applyPending())
            return;
        showResult(m_accumulator);
    } else {
        showResult(value());
    }
    m_pending = Operation::None;
    m_startNew = true;
    m_haveOperand = false;
    m_completed = true;
}

void CalculatorEngine::percent()
{
    if (m_error)
        return;
    // The percent becomes the second operand: 200 + 5 % shows 10, and = then gives 210; after a
    // multiply, 5 % shows 0.05.
    double v = value() / 100;
    if (m_pending == Operation::Add || m_pending == Operation::Subtract)
        v *= m_accumulator; // 200 + 5 % adds 10
    showResult(v);
    m_startNew = true;
    m_haveOperand = true;
}

void CalculatorEngine::backspace()
{
    if (m_error) {
        clear();
        return;
    }
    // A result or fresh entry is not edited by backspace.
    if (m_startNew)
        return;
    m_entry.chop(1);
    // Backspacing "-5" leaves "-", which becomes "0".
    if (m_entry.isEmpty() || m_entry == QLatin1String("-"))
        m_entry = QStringLiteral("0");
}

void CalculatorEngine::negate()
{
    // Zero cannot be negated, so this never makes "-0".
    if (m_error || value() == 0)
        return;
    if (m_entry.startsWith(QLatin1Char('-')))
        m_entry.remove(0, 1);
    else
        m_entry.prepend(QLatin1Char('-'));
    m_haveOperand = true;
}

void CalculatorEngine::clear()
{
    m_entry = QStringLiteral("0");
    m_accumulator = 0;
    m_pending = Operation::None;
    m_startNew = true;
    m_haveOperand = false;
    m_error = false;
}

bool CalculatorEngine::applyPending()
{
    const double operand = value();
    double result = m_accumulator;
    switch (m_pending) {
    case Operation::Add:
        result += operand;
        break;
    case Operation::Subtract:
        result -= operand;
        break;
    case Operation::Multiply:
        result *= operand;
        break;
    case Operation::Divide:
        // Division by zero becomes HUGE_VAL, so it takes the same non-finite error path as an
        // overflow.
        result = operand == 0 ? HUGE_VAL : result / operand;
        break;
    case Operation::None:
        break;
    }
    if (!std::isfinite(result)) {
        clear();
        m_error = true;
        return false;
    }
    m_accumulator = result;
    return true;
}

void CalculatorEngine::showResult(double value)
{
    m_entry = numbertext::generalText(value);
}
