// The calculator pad's arithmetic, key by key, without the pad.
#include "components/numedit/calculatorengine.h"
#include "tests/support/qstringprint.h"

#include <gtest/gtest.h>

namespace {

using Key = CalculatorEngine::Key;

// Keys as characters: digits, ".", "+-*/%=", "b" backspace, "c" clear, "s" sign.
Key keyOf(char c)
{
    if (c >= '0' && c <= '9')
        return CalculatorEngine::digit(c - '0');
    switch (c) {
    case '.':
        return Key::Point;
    case '+':
        return Key::Add;
    case '-':
        return Key::Subtract;
    case '*':
        return Key::Multiply;
    case '/':
        return Key::Divide;
    case '%':
        return Key::Percent;
    case '=':
        return Key::Equals;
    case 'b':
        return Key::Backspace;
    case 'c':
        return Key::Clear;
    default:
        return Key::Sign;
    }
}

struct EngineCase {
    double start;
    const char *keys;
    const char *display; // nullptr: the error state
    bool completed;
};

TEST(CalculatorEngine, CalculatesAsAPocketCalculator)
{
    const EngineCase cases[] = {
        {0, "12+3=", "15", true},
        {0, "2*3+4=", "10", true},
        {0, "2+3*4=", "20", true}, // one operation at a time, left to right
        {0, "10/4=", "2.5", true},
        {0, "7-9=", "-2", true},
        {0, "0.1+0.2=", "0.3", true},
        {0, "1.5.2", "1.52", false}, // a second point is ignored
        {0, "12+", "12", false},
        {0, "12+3", "3", false},
        {0, "5+=", "10", true},     // the shown value is the second operand
        {0, "200+5%", "10", false}, // percent of the first operand
        {0, "200+5%=", "210", true},
        {0, "50%", "0.5", false},
        {0, "123bb", "1", false},
        {0, "1bb", "0", false},
        {0, "7s", "-7", false},
        {0, "7ss", "7", false},
        {0, "0s", "0", false},
        {0, "5+3-=", "0", true}, // 5 + 3 shows 8, which = takes as the operand of -
        {0, "1234567890123456789", "123456789012345", false}, // fifteen digits at most
        {0, "12c", "0", false},
        {0, "5/0=", nullptr, false},
        {0, "5/0=+", nullptr, false}, // operators do nothing in the error state
        {0, "5/0=c", "0", false},
        {0, "5/0=7", "7", false}, // a digit starts afresh
        {0, "5/0=b", "0", false},
        {12.5, "", "12.5", false},
        {12.5, "+1=", "13.5", true},
        {12.5, "3", "3", false}, // the first digit starts a new entry
        {12.5, "=", "12.5", true},
        {-4, "*-2=", "-6", true}, // an operator right after another replaces it
    };
    for (const EngineCase &c : cases) {
        CalculatorEngine engine;
        engine.start(c.start);
        for (const char *k = c.keys; *k; ++k)
            engine.press(keyOf(*k));
        if (c.display) {
            EXPECT_FALSE(engine.hasError()) << c.keys;
            EXPECT_EQ(engine.display(), QString::fromUtf8(c.display)) << c.start << " " << c.keys;
        } else {
            EXPECT_TRUE(engine.hasError()) << c.keys;
            EXPECT_EQ(engine.display(), CalculatorEngine::errorText()) << c.keys;
        }
        EXPECT_EQ(engine.completed(), c.completed) << c.start << " " << c.keys;
    }
}

} // namespace
