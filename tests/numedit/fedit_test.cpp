// The numeric edit component's settings: construction values, FText, Kind, KindStr,
// ShowSeprator with NoDelZero, RangeType and the text before the box is placed.
#include "editwindow.h"

#include "components/numedit/tcalculator.h"

#include <QMetaProperty>

namespace {

using enum TRangeType;

class FEdit : public EditWindow {};

TEST(FEditConstruction, GivesTheInitialValues)
{
    // Built with no parent and never shown.
    const TFEdit edit;
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    EXPECT_EQ(edit.MaxLength(), 14);
    EXPECT_EQ(edit.height(), 24);
    EXPECT_EQ(edit.RangeType(), rtPositive);
    EXPECT_EQ(edit.Kind(), TEditKind::kFloat);
    EXPECT_TRUE(edit.DecimalsAllowed());
    EXPECT_EQ(edit.KindStr(), TEditKindStr::Comma);
    EXPECT_TRUE(edit.ShowSeprator());
    EXPECT_FALSE(edit.NoDelZero());
    EXPECT_DOUBLE_EQ(edit.FText(), 0);
    EXPECT_EQ(edit.FocusOnEnter1(), nullptr);
    EXPECT_EQ(edit.FocusOnEnter2(), nullptr);
    EXPECT_EQ(edit.font().families().value(0), QStringLiteral("Karnevo-s"));
    EXPECT_TRUE(edit.font().families().contains(QStringLiteral("Noto Sans Arabic UI")));
    EXPECT_EQ(edit.font().pointSize(), 10);
    EXPECT_TRUE(edit.font().bold());
    // The calculator exists from construction, already tied to this box, and starts hidden.
    ASSERT_NE(edit.CalcPad(), nullptr);
    EXPECT_EQ(edit.CalcPad()->Associate(), &edit);
    EXPECT_FALSE(edit.CalcPad()->isVisible());
}

TEST(FEditConstruction, PropertiesAndOrdinalsAreDeclaredForLayouts)
{
    TFEdit edit;
    // Each property is set through the meta-object by name, as a layout would do; the enums are
    // given as ordinals, whose values are fixed below.
    EXPECT_TRUE(edit.setProperty("FText", 2.5));
    EXPECT_TRUE(edit.setProperty("Kind", int(TEditKind::kInteger)));
    EXPECT_TRUE(edit.setProperty("KindStr", int(TEditKindStr::NoComma)));
    EXPECT_TRUE(edit.setProperty("RangeType", int(rtAll)));
    EXPECT_TRUE(edit.setProperty("ShowSeprator", true));
    EXPECT_TRUE(edit.setProperty("NoDelZero", true));
    EXPECT_EQ(edit.Kind(), TEditKind::kInteger);
    EXPECT_EQ(edit.RangeType(), rtAll);
    EXPECT_TRUE(edit.ShowSeprator());
    EXPECT_EQ(int(rtNegative), 1);
    EXPECT_EQ(int(rtAll), 2);
    EXPECT_EQ(int(TEditKind::kInteger), 1);
    EXPECT_EQ(int(TEditKindStr::NoComma), 1);
}

TEST_F(FEdit, FormatsOnlyOnceItIsPlacedInAWindow)
{
    TFEdit edit;
    edit.setFText(1234.5);
    // With no parent, the box shows the plain text "1234.5", and giving it a parent does not
    // reformat it either.
    EXPECT_EQ(edit.text(), QStringLiteral("1234.5"));
    edit.setParent(&window);
    EXPECT_EQ(edit.text(), QStringLiteral("1234.5"));
    edit.setText(QStringLiteral("1234.56"));
    // Only the next text change after parenting applies separators.
    EXPECT_EQ(edit.text(), QStringLiteral("1,234.56"));
}

TEST_F(FEdit, FTextKeepsTheNumberGivenUntilTheTextChanges)
{
    TFEdit *edit = placeEdit();
    edit->setKind(TEditKind::kInteger);
    edit->setFText(2.7);
    // The integer kind shows 2.7 rounded to 3, while FText still returns the 2.7 that was given.
    EXPECT_EQ(edit->text(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(edit->FText(), 2.7);
    edit->setCursorPosition(1);
    QTest::keyClick(edit, '4');
    EXPECT_EQ(edit->text(), QStringLiteral("34"));
    // An edit to the text makes FText follow the text, now 34.
    EXPECT_DOUBLE_EQ(edit->FText(), 34);
}

TEST_F(FEdit, SwitchingDecimalsOffRoundsTheText)
{
    TFEdit *viaKind = placeEdit();
    viaKind->setText(QStringLiteral("12.75"));
    viaKind->setKind(TEditKind::kInteger);
    // 12.75 rounds to 13 when decimals are switched off, whether through Kind or directly.
    EXPECT_EQ(viaKind->text(), QStringLiteral("13"));
    EXPECT_DOUBLE_EQ(viaKind->FText(), 13);
    EXPECT_FALSE(viaKind->DecimalsAllowed());

    TFEdit *direct = placeEdit();
    direct->setText(QStringLiteral("12.75"));
    direct->SetDecimalsAllowed(false);
    EXPECT_EQ(direct->text(), QStringLiteral("13"));
    direct->SetDecimalsAllowed(true); // switching on leaves the text
    EXPECT_EQ(direct->text(), QStringLiteral("13"));
}

TEST_F(FEdit, TheSeparatorSettingAssignedLastWins)
{
    TFEdit *edit = placeEdit();
    edit->setText(QStringLiteral("12345"));
    edit->setShowSeprator(true);
    EXPECT_EQ(edit->text(), QStringLiteral("12,345"));
    edit->setKindStr(TEditKindStr::NoComma);
    // NoComma switches ShowSeprator off and removes the separators.
    EXPECT_EQ(edit->text(), QStringLiteral("12345"));
    EXPECT_FALSE(edit->ShowSeprator());
    edit->setShowSeprator(true);
    EXPECT_EQ(edit->text(), QStringLiteral("12,345"));
    EXPECT_EQ(edit->KindStr(), TEditKindStr::NoComma); // stored, but no longer in force
}

TEST_F(FEdit, NoDelZeroKeepsTrailingZerosWhenSeparatorsChange)
{
    TFEdit *keeping = placeEdit();
    keeping->setNoDelZero(true);
    keeping->setText(QStringLiteral("1234.50"));
    keeping->setShowSeprator(false);
    // With NoDelZero, "1234.50" keeps its trailing zero through the separator change.
    EXPECT_EQ(keeping->text(), QStringLiteral("1234.50"));

    TFEdit *dropping = placeEdit();
    dropping->setText(QStringLiteral("1234.50"));
    dropping->setShowSeprator(false);
    // Without it, the trailing zero is dropped, leaving "1234.5".
    EXPECT_EQ(dropping->text(), QStringLiteral("1234.5"));
}

struct RangeCase {
    TRangeType from;
    double start;
    TRangeType to;
    const char *text;
};

TEST_F(FEdit, ChangingTheRangeNegatesTheNumberForASignedRange)
{
    // Only the rows that change to a different positive or negative range negate the number;
    // changes to or within rtAll, and changes to the same range, leave it as it was.
    const RangeCase cases[] = {
        {rtPositive, 5, rtNegative, "-5"},
        {rtNegative, -5, rtPositive, "5"},
        {rtAll, 5, rtAll, "5"},
        {rtAll, -5, rtPositive, "5"},
        {rtAll, 5, rtPositive, "-5"},  // the sign need not fit the new range
        {rtAll, -5, rtNegative, "-5"}, // negated to 5, which the negative range turns back
        {rtPositive, 5, rtAll, "5"},
        {rtPositive, 5, rtPositive, "5"},
    };
    for (const RangeCase &c : cases) {
        TFEdit *edit = placeEdit();
        edit->setRangeType(c.from);
        edit->setFText(c.start);
        edit->setRangeType(c.to);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.text))
            << int(c.from) << " " << c.start << " " << int(c.to);
        EXPECT_EQ(edit->RangeType(), c.to);
        // Each box is deleted before the next one is placed at the same default position.
        delete edit;
    }
}

TEST_F(FEdit, ANumberBeyondFifteenDigitsIsWrittenWithoutExponent)
{
    TFEdit *edit = placeEdit();
    edit->setFText(1e16);
    // 1e16 is written out digit by digit with separators, and GetNumber parses that text back to
    // the same value.
    EXPECT_EQ(edit->text(), QStringLiteral("10,000,000,000,000,000"));
    EXPECT_DOUBLE_EQ(edit->GetNumber(), 1e16);
    edit->setFText(0.00005);
    // Small values are also written without an exponent.
    EXPECT_EQ(edit->text(), QStringLiteral("0.00005"));
}

} // namespace
