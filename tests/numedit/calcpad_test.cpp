// The pop-up calculator: Ctrl+Enter opening it under the box, values written into the box
// while calculating, the result and the loss of focus hiding it with the separators back,
// division by zero, its buttons and its keys.
#include "editwindow.h"

#include "components/numedit/tcalculator.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>

#include <vector>

namespace {

// box sits at (10, 20) inside a frame that is itself at (30, 40) in the window; other sits
// directly in the window as a place to move focus to.
class CalcPad : public EditWindow {
protected:
    void SetUp() override
    {
        EditWindow::SetUp();
        container = new QFrame(&window);
        container->setGeometry(30, 40, 300, 120);
        container->show();
        box = placeEdit(container, QPoint(10, 20));
        other = placeEdit(nullptr, QPoint(350, 10));
    }

    // A failed ASSERT here returns only from this helper, and the calling test goes on running.
    void openPad(double value)
    {
        box->setFText(value);
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        // Ctrl+Return typed into the focused box is what opens its pad.
        QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(pad()->isVisible());
    }

    // Each box owns its calculator, and the tests reach it through the box.
    TCalculator *pad() const { return box->CalcPad(); }
    QString display() const
    {
        // The display label is found by its object name, so renaming that object breaks every
        // check of the display.
        return pad()->findChild<QLabel *>(QStringLiteral("display"))->text();
    }

    QFrame *container = nullptr;
    TFEdit *box = nullptr;
    TFEdit *other = nullptr;
};

TEST_F(CalcPad, OpensFivePixelsUnderTheBoxWithSeparatorsOff)
{
    openPad(12345.5);

    EXPECT_EQ(pad()->parentWidget(), &window);
    // The pad is positioned in window coordinates: container (30, 40) + box offset (10, 20) + box
    // height 24 + 5 gives (40, 89).
    EXPECT_EQ(pad()->pos(), QPoint(30 + 10, 40 + 20 + 24 + 5));
    EXPECT_TRUE(pad()->hasFocus());
    EXPECT_EQ(pad()->palette().color(QPalette::Window), QColor(166, 202, 240));
    EXPECT_EQ(pad()->frameShape(), QFrame::Box);
    // While the pad is open the box shows the value without separators, and SavedShowSeprator
    // keeps the setting to restore afterwards.
    EXPECT_EQ(box->text(), QStringLiteral("12345.5"));
    EXPECT_TRUE(box->SavedShowSeprator());
    EXPECT_EQ(display(), QStringLiteral("12345.5"));
}

struct CalcCase {
    const char *name;
    double start;
    const char16_t *keys;
    // One text per key typed. When completed is true, the last entry is the unformatted result,
    // which the loop skips in favour of finalText.
    std::vector<const char *> textsAfterEachKey;
    bool completed;
    const char *finalText;
};

TEST_F(CalcPad, WritesEveryValueIntoTheBoxAndHidesOnTheResult)
{
    const CalcCase cases[] = {
        {"add with Enter", 1234, u"+1\r", {"1234", "1", "1235"}, true, "1,235"},
        {"multiply with =", 100, u"*3=", {"100", "3", "300"}, true, "300"},
        {"typing a decimal", 12.5, u"5.25", {"5", "5.", "5.2", "5.25"}, false, "5.25"},
        {"backspace", 0, u"42\b", {"4", "42", "4"}, false, "4"},
        {"Persian digits", 0, u"\u06F7+\u06F2=", {"7", "7", "2", "9"}, true, "9"},
        {"a result larger than a thousand", 999, u"+1=", {"999", "1", "1000"}, true, "1,000"},
    };
    for (const CalcCase &c : cases) {
        SCOPED_TRACE(c.name);
        openPad(c.start);
        QSignalSpy results(pad(), &CalculatorPad::result);
        size_t step = 0;
        // One key at a time, so the box can be checked after each step.
        for (const char16_t *k = c.keys; *k; ++k, ++step) {
            const char16_t key[] = {*k, 0};
            typeKeys(pad(), key);
            // After the result the box shows its separators again: see finalText.
            if (step + 1 < c.textsAfterEachKey.size() || !c.completed) {
                EXPECT_EQ(box->text(), QString::fromUtf8(c.textsAfterEachKey[step])) << step;
            }
        }
        // result is emitted exactly once for a completed calculation and never for a partial one.
        EXPECT_EQ(results.count(), c.completed ? 1 : 0);
        EXPECT_EQ(pad()->isVisible(), !c.completed);
        EXPECT_EQ(box->hasFocus(), c.completed);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.finalText));
        if (!c.completed)
            other->setFocus(); // closes the pad for the next case
    }
}

TEST_F(CalcPad, LosingTheFocusHidesItAndBringsTheSeparatorsBack)
{
    openPad(12345.5);
    QTest::keyClick(pad(), '7');
    EXPECT_EQ(box->text(), QStringLiteral("7"));
    QTest::keyClick(pad(), '7');
    QTest::keyClick(pad(), '7');
    QTest::keyClick(pad(), '7');

    other->setFocus();

    EXPECT_FALSE(pad()->isVisible());
    EXPECT_TRUE(other->hasFocus());
    // Losing focus restores the separators, so the typed 7777 becomes "7,777".
    EXPECT_EQ(box->text(), QStringLiteral("7,777"));
    EXPECT_TRUE(box->ShowSeprator());
}

TEST_F(CalcPad, SeparatorsThatWereOffStayOff)
{
    box->setKindStr(TEditKindStr::NoComma);
    openPad(5000);
    typeKeys(pad(), u"*2=");
    EXPECT_EQ(box->text(), QStringLiteral("10000"));
    // A box whose KindStr was NoComma before opening keeps separators off after the result.
    EXPECT_FALSE(box->ShowSeprator());
}

TEST_F(CalcPad, DivisionByZeroShowsAnErrorAndWritesNothing)
{
    openPad(8);
    typeKeys(pad(), u"/0");
    // The divisor typed after "/" has already been written into the box before "=" is pressed.
    EXPECT_EQ(box->text(), QStringLiteral("0"));
    box->setText(QStringLiteral("8")); // to see that the error writes nothing
    QSignalSpy results(pad(), &CalculatorPad::result);

    QTest::keyClick(pad(), '=');

    // The display shows the error text.
    EXPECT_EQ(display(), QStringLiteral("خطا"));
    EXPECT_EQ(box->text(), QStringLiteral("8"));
    EXPECT_EQ(results.count(), 0);
    // An error neither writes the box nor emits result, and the pad stays open.
    EXPECT_TRUE(pad()->isVisible());

    QTest::keyClick(pad(), Qt::Key_Escape); // clears
    EXPECT_EQ(display(), QStringLiteral("0"));
    EXPECT_TRUE(pad()->isVisible());
}

TEST_F(CalcPad, ButtonsWorkAsTheKeysDo)
{
    openPad(6);
    // Buttons are found by object name; pressing them gives 6 × 7 = 42, and the equals button
    // closes the pad as Return does.
    for (const char *name : {"multiply", "digit7", "equals"}) {
        auto *button = pad()->findChild<QToolButton *>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_FALSE(pad()->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("42"));
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(CalcPad, IsLaidOutLeftToRightInARightToLeftWindow)
{
    // The window's right-to-left direction must not mirror the keypad.
    window.setLayoutDirection(Qt::RightToLeft);
    openPad(0);
    const auto x = [this](const char *name) {
        return pad()->findChild<QToolButton *>(QString::fromUtf8(name))->x();
    };
    EXPECT_LT(x("digit1"), x("digit2"));
    EXPECT_LT(x("digit2"), x("digit3"));
    EXPECT_LT(x("digit3"), x("add"));
}

TEST_F(CalcPad, CtrlEnterInAReadOnlyOrDisabledBoxOpensNothing)
{
    box->setText(QStringLiteral("1234"));
    box->setReadOnly(true);
    box->setFocus();
    QSignalSpy errors(box, &TFEdit::inputError);
    QSignalSpy returns(box, &QLineEdit::returnPressed);

    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);

    EXPECT_FALSE(pad()->isVisible());
    EXPECT_TRUE(box->hasFocus());
    // The box is placed in a window, so setting its text formats it with separators.
    EXPECT_EQ(box->text(), QStringLiteral("1,234"));
    EXPECT_EQ(errors.count(), 0);
    // In a read-only box, Ctrl+Return neither opens the pad nor reports an input error.
    EXPECT_EQ(returns.count(), 1); // the key went on to the edit box as usual

    box->setReadOnly(false);
    box->setEnabled(false);
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(pad()->isVisible());
}

TEST_F(CalcPad, AnAssociateWhoseTextIsNotANumberGetsZero)
{
    QLineEdit plain(&window);
    plain.setText(QStringLiteral("abc"));
    CalculatorPad calculator;
    calculator.setAssociate(&plain);
    // Text that is not a number is replaced by "0" when the line edit becomes the associate.
    EXPECT_EQ(plain.text(), QStringLiteral("0"));
    plain.setText(QStringLiteral("1,234.5"));
    calculator.setAssociate(&plain);
    // Text with group separators counts as a number and is left as it stands.
    EXPECT_EQ(plain.text(), QStringLiteral("1,234.5"));
}

TEST_F(CalcPad, GoesWithTheBoxThatOwnsIt)
{
    openPad(1);
    other->setFocus();
    // The pad's parent widget is the window, yet deleting the box destroys the pad as well, which
    // the QPointer shows by becoming null.
    QPointer<TCalculator> opened = pad();
    ASSERT_EQ(opened->parentWidget(), &window);
    delete box;
    EXPECT_TRUE(opened.isNull());
}

} // namespace
