// The outcome table through the real message window: every button set, with the built-in
// buttons and with custom ones, closed by F2, Esc, Enter, the close box and each button.
#include "components/msgform/msgbutton.h"
#include "outcometable.h"
#include "showhelpers.h"

#include <QApplication>

namespace {

// Each row supplies a button set, built-in or custom buttons, and the expected result of every way
// of closing; SetUp configures the form fresh for each test.
class WindowOutcomes : public ::testing::TestWithParam<OutcomeRow> {
protected:
    void SetUp() override
    {
        const OutcomeRow row = GetParam();
        form.setMessageList1({QStringLiteral("line")});
        form.setMsgBtn(row.set);
        form.setMsgPicType(TMsgPicType::Confirmation);
        // With defaultSet false the custom captions and widths below take effect, and the table
        // expects Ok_Cancel_Close to answer Esc and the close box with 3 instead of 2.
        form.setDefaultSet(row.defaultSet);
        // Custom buttons need a width to be clicked.
        form.setdMyCaption1(QStringLiteral("one"));
        form.setdMyCaption2(QStringLiteral("two"));
        form.setdMyCaption3(QStringLiteral("three"));
        form.setdMyWidth1(80);
        form.setdMyWidth2(80);
        form.setdMyWidth3(80);
    }

    TModalResult show(const ModalCloser::Action &finish)
    {
        const TModalResult result = showAndClose(form, finish);
        // The value returned by the show call must equal the form's stored ModalResult, so both
        // ways of reading the outcome are checked on every close.
        EXPECT_EQ(form.ModalResult(), result);
        return result;
    }

    TMsgForm form;
};

TEST_P(WindowOutcomes, F2GivesTheFirstButtonsResult)
{
    EXPECT_EQ(show(ModalCloser::pressKey(Qt::Key_F2)), GetParam().f2);
}

TEST_P(WindowOutcomes, F2WorksWithShiftWhileAnotherButtonHasTheFocus)
{
    const auto focusLastThenF2 = [](QWidget *modal) {
        auto *window = qobject_cast<TShowMsgForm *>(modal);
        // Picks the last visible button (the third if shown, else the second, else the first), so
        // F2 is pressed away from the first button.
        MsgButton *last = window->button(1)->isHidden() ? window->button(0) : window->button(1);
        if (!window->button(2)->isHidden())
            last = window->button(2);
        last->setFocus();
        QTest::keyClick(last, Qt::Key_F2, Qt::ShiftModifier);
    };
    EXPECT_EQ(show(focusLastThenF2), GetParam().f2);
}

TEST_P(WindowOutcomes, Esc)
{
    EXPECT_EQ(show(ModalCloser::pressKey(Qt::Key_Escape)), GetParam().esc);
}

TEST_P(WindowOutcomes, TitleBarClose)
{
    EXPECT_EQ(show(ModalCloser::closeWindow()), GetParam().titleBarClose);
}

TEST_P(WindowOutcomes, EnterPressesTheFirstButtonWhichHasTheFocus)
{
    const auto enterOnFocus = [](QWidget *modal) {
        ASSERT_NE(modal->focusWidget(), nullptr);
        // The first button must hold the focus when the window opens, so Enter is expected to give
        // the same result as F2.
        EXPECT_EQ(modal->focusWidget()->objectName(), QStringLiteral("BitBtnOk"));
        QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    };
    EXPECT_EQ(show(enterOnFocus), GetParam().f2);
}

TEST_P(WindowOutcomes, EachShownButton)
{
    const OutcomeRow row = GetParam();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(buttonName(i));
        // A nullopt entry marks a hidden button that cannot be clicked; each shown button gets its
        // own show-and-click cycle.
        if (!row.clicks[std::size_t(i)])
            continue;
        EXPECT_EQ(show(clickButton(buttonName(i))), *row.clicks[std::size_t(i)]);
    }
}

TEST_P(WindowOutcomes, HiddenButtonsAreHidden)
{
    const OutcomeRow row = GetParam();
    showAndExamine(
        form,
        [&](TShowMsgForm &window) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(window.button(i)->isVisible(), row.clicks[std::size_t(i)].has_value())
                    << buttonName(i);
        },
        ModalCloser::pressKey(Qt::Key_F2));
}

INSTANTIATE_TEST_SUITE_P(Table, WindowOutcomes, ::testing::ValuesIn(outcomeTable()),
                         outcomeRowName);

} // namespace
