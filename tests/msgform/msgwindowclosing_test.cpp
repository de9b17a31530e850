/*
 * Checks the message window's closing logic without showing a window. It compares the outcomes
 * computed for each button set with the outcome table that the window tests also use, and checks
 * each set's button count, roles and captions. It checks what giving and ending a stock role does
 * to a button's flags and result, and how applyClosingRules replaces a closing result of 2. The
 * ButtonStates are arrays of three button states, built by layoutButtonStates or
 * configuredButtons, which the tests edit directly before applying the rules.
 */
#include "components/msgform/msgwindowclosing.h"
#include "components/msgform/msgwindowtexts.h"
#include "expectedcaptions.h"
#include "outcometable.h"

#include <gtest/gtest.h>

using namespace msgwindow;

namespace {

class OutcomeRules : public ::testing::TestWithParam<OutcomeRow> {};

TEST_P(OutcomeRules, MatchTheTable)
{
    const OutcomeRow row = GetParam();
    // outcomesFor needs only the set and the defaultSet flag; the table has no Enter column, so
    // Enter is held to the F2 result.
    const Outcomes o = outcomesFor(row.set, row.defaultSet);
    EXPECT_EQ(o.f2, row.f2);
    EXPECT_EQ(o.esc, row.esc);
    EXPECT_EQ(o.titleBarClose, row.titleBarClose);
    EXPECT_EQ(o.enter, row.f2) << "Enter presses the first button, which has the focus";
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(o.buttonClicks[i], row.clicks[i]) << "button " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, OutcomeRules, ::testing::ValuesIn(outcomeTable()), outcomeRowName);

// One row per button set: the visible count, which buttons show, the role each has with built-in
// buttons, and the caption the set's layout gives.
struct SetCase {
    TMsgBtn set;
    int count;
    bool shown[3];
    StockRole roles[3];
    const QString *captions[3]; // nullptr: keeps the layout caption
};

void PrintTo(const SetCase &c, std::ostream *out)
{
    *out << "set " << int(c.set);
}

class ButtonSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(ButtonSets, GiveCaptionsRolesAndCount)
{
    const SetCase c = GetParam();
    const ButtonSet set = buttonSetFor(c.set);
    EXPECT_EQ(set.count, c.count);
    // The true argument asks for built-in buttons, so the roles compared are the stock ones;
    // captions come from buttonSetFor's layout instead.
    const ButtonStates states = configuredButtons(c.set, true);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "button " << i);
        EXPECT_EQ(states[i].shown, c.shown[i]);
        EXPECT_EQ(states[i].role, c.roles[i]);
        // A null expected caption requires the set to give no caption at all, not an empty one.
        if (c.captions[i]) {
            EXPECT_EQ(set.buttons[i].caption.value_or(QString()), *c.captions[i]);
        } else {
            EXPECT_FALSE(set.buttons[i].caption.has_value());
        }
    }
}

const StockRole N = StockRole::None;

// Hidden buttons still carry a role and caption: the Ok set keeps a Cancel second button though
// only one shows, and Yes_No_Close gives its second button the No caption without the No role.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonSets,
    ::testing::Values(SetCase{TMsgBtn::Ok,
                              1,
                              {true, false, false},
                              {StockRole::Ok, StockRole::Cancel, N},
                              {&expected::okCaption, &expected::cancelCaption, nullptr}},
                      SetCase{TMsgBtn::Ok_Cancel,
                              2,
                              {true, true, false},
                              {StockRole::Ok, StockRole::Cancel, N},
                              {&expected::okCaption, &expected::cancelCaption, nullptr}},
                      SetCase{TMsgBtn::Yes_No,
                              2,
                              {true, true, false},
                              {StockRole::Yes, StockRole::No, N},
                              {&expected::yesCaption, &expected::noCaption, nullptr}},
                      SetCase{TMsgBtn::Yes_No_Close,
                              3,
                              {true, true, true},
                              {StockRole::Yes, N, N},
                              {&expected::yesCaption, &expected::noCaption, nullptr}},
                      SetCase{TMsgBtn::Ok_Cancel_Close,
                              3,
                              {true, true, true},
                              {StockRole::Ok, StockRole::Cancel, N},
                              {&expected::okCaption, &expected::cancelCaption, nullptr}}));

TEST(ButtonSets, CaptionsAreTheUsersWords)
{
    // Compared by their UTF-8 bytes, so a retyped look-alike letter cannot slip in.
    EXPECT_EQ(kOkCaption.toUtf8().toHex(), "d8aad8a7d8a6d98ad8af");
    EXPECT_EQ(kCancelCaption.toUtf8().toHex(), "d8a7d986d8b5d8b1d8a7d981");
    EXPECT_EQ(kYesCaption.toUtf8().toHex(), "d8a8d984d980d987");
    EXPECT_EQ(kNoCaption.toUtf8().toHex(), "d8aed98ad980d8b1");
    EXPECT_EQ(kCloseCaption.toUtf8().toHex(), "d8aed8b1d988d8ac");
    // The design-time OK caption is the OK caption after the F2 key name and a space.
    EXPECT_EQ(kDesignOkCaption, QStringLiteral("F2 ") + kOkCaption);
}

// Ok and Yes make a button the default, Cancel and No make it the cancel button, each with its
// result; endRole clears only the role, so the cancel flag and result stay.
TEST(StockRoles, SetFlagsAndResult)
{
    struct Case {
        StockRole role;
        bool isDefault;
        bool isCancel;
        TModalResult result;
    };
    for (const Case c :
         {Case{StockRole::Ok, true, false, mrOk}, Case{StockRole::Cancel, false, true, mrCancel},
          Case{StockRole::Yes, true, false, mrYes}, Case{StockRole::No, false, true, mrNo}}) {
        ButtonState b;
        giveRole(b, c.role);
        EXPECT_EQ(b.role, c.role);
        EXPECT_EQ(b.isDefault, c.isDefault);
        EXPECT_EQ(b.isCancel, c.isCancel);
        EXPECT_EQ(b.result, c.result);
        endRole(b);
        EXPECT_EQ(b.role, StockRole::None);
        EXPECT_EQ(b.isCancel, c.isCancel) << "a custom button keeps its flags";
        EXPECT_EQ(b.result, c.result) << "and its result";
    }
}

TEST(YesNoClose, SecondButtonReturnsNoButIsNotTheCancelButton)
{
    // The second button returns No yet has neither role nor cancel flag, so Esc presses no button
    // (pressButton -1) and closes with mrAbort.
    const ButtonStates b = configuredButtons(TMsgBtn::Yes_No_Close, true);
    EXPECT_EQ(b[1].result, mrNo);
    EXPECT_FALSE(b[1].isCancel);
    EXPECT_EQ(b[1].role, StockRole::None);
    EXPECT_EQ(escAction(b).pressButton, -1);
    EXPECT_EQ(escAction(b).closeResult, mrAbort);
}

TEST(CustomButtons, EndEveryRoleButKeepFlags)
{
    // With custom buttons every role ends, yet the second button stays the cancel button and the
    // first the default, so Esc presses button 1.
    const ButtonStates b = configuredButtons(TMsgBtn::Ok_Cancel_Close, false);
    for (const ButtonState &s : b)
        EXPECT_EQ(s.role, StockRole::None);
    EXPECT_TRUE(b[1].isCancel);
    EXPECT_TRUE(b[0].isDefault);
    EXPECT_EQ(escAction(b).pressButton, 1);
}

struct RuleCase {
    const char *name;
    StockRole secondRole;
    bool secondShown;
    bool thirdShown;
    TModalResult in;
    TModalResult out;
};

void PrintTo(const RuleCase &c, std::ostream *out)
{
    *out << c.name;
}

class ClosingRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ClosingRules, RunInOrder)
{
    const RuleCase c = GetParam();
    ButtonStates b = layoutButtonStates();
    // Distinct results (6, 7, 3) make each expected value show which button's result a rule
    // picked.
    b[0].result = 6;
    b[1].result = 7;
    b[1].role = c.secondRole;
    b[1].shown = c.secondShown;
    b[2].result = 3;
    b[2].shown = c.thirdShown;
    EXPECT_EQ(applyClosingRules(b, c.in), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingRules,
    ::testing::Values(
        // Without the stock Cancel role, 2 becomes the third button's result when it is
        // shown...
        RuleCase{"NoCancelRoleThirdShown", StockRole::None, true, true, 2, 3},
        // ...else into the second button's result.
        RuleCase{"NoCancelRoleThirdHidden", StockRole::None, true, false, 2, 7},
        // A stock Cancel button keeps 2.
        RuleCase{"CancelRoleKeeps2", StockRole::Cancel, true, true, 2, 2},
        // A hidden second button hands 2 on to the first button.
        RuleCase{"HiddenCancelGivesFirst", StockRole::Cancel, false, false, 2, 6},
        // A hidden second button without a role: 2 becomes its own result, 7, which is
        // not 2, so the first button's result is not taken.
        RuleCase{"HiddenNoRole", StockRole::None, false, false, 2, 7},
        // Other results pass unchanged.
        RuleCase{"OtherResultUnchanged", StockRole::None, false, false, 1, 1},
        RuleCase{"ZeroUnchanged", StockRole::None, true, true, 0, 0}),
    [](const ::testing::TestParamInfo<RuleCase> &info) { return info.param.name; });

TEST(ClosingRules, HiddenSecondButtonReturning2FallsToFirst)
{
    // Without a role, 2 becomes the second button's own result, 2 again; then, the second
    // button being hidden, the first button's result.
    ButtonStates b = layoutButtonStates();
    // Only the first button's result and the second's visibility change; the second keeps the
    // result and role that layoutButtonStates gives it.
    b[0].result = 1;
    b[1].shown = false;
    EXPECT_EQ(applyClosingRules(b, 2), 1);
}

} // namespace
