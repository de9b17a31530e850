/*
 * Pins the hint popup's geometry helpers to fixed numbers. outerSize turns the body and title text
 * sizes into the frame size; labelLines and labelTextSize split and measure text only at its own
 * line breaks. placement puts the frame at a screen's bottom right, panelRect strips the frame's
 * border, and panelLayout anchors each control to the panel's right edge. Most cases are
 * table-driven, with PrintTo naming each case in test output, and two tests chain the helpers to
 * check that the width rule and the layout agree.
 */
#include "components/hint/hintgeometry.h"
#include "tests/support/qstringprint.h"
#include "toolkit/uifont.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace hint;

namespace {

struct SizeCase {
    const char *name;
    QSize body;
    QSize title;
    QSize expected;
};

// Lets gtest print a failing case by its name instead of its raw fields.
void PrintTo(const SizeCase &c, std::ostream *out)
{
    *out << c.name;
}

class OuterSize : public ::testing::TestWithParam<SizeCase> {};

// Width is the larger of body width + 20 and title width + 80, so the body decides only when it is
// more than 60 wider than the title: 161 against 100 gives 181, and 160 gives 180 either way.
// Height is body + title + 60, e.g. 78 + 13 + 60 = 151.
TEST_P(OuterSize, FollowsTheWiderOfBodyAndTitlePlusSixty)
{
    const SizeCase c = GetParam();
    EXPECT_EQ(outerSize(c.body, c.title), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OuterSize,
    ::testing::Values(
        SizeCase{"body wider by 61: from the body", {161, 13}, {100, 13}, {181, 86}},
        SizeCase{"body wider by exactly 60: from the title", {160, 13}, {100, 13}, {180, 86}},
        SizeCase{"body wider by 59: from the title", {159, 13}, {100, 13}, {180, 86}},
        SizeCase{"body narrower than the title", {40, 13}, {100, 13}, {180, 86}},
        SizeCase{"empty body", {0, 13}, {34, 13}, {114, 86}},
        SizeCase{"six body lines of 13", {300, 78}, {34, 13}, {320, 151}},
        SizeCase{"taller lines of 15", {300, 90}, {34, 15}, {320, 165}}));

// A body of n lines under a one-line title: the two heights plus 60, in the program's font.
TEST(OuterSize, BodyOfNLinesIsNPlusOneLinesPlusSixty)
{
    const QFont font = toolkit::uiFont();
    QFont bold = font;
    bold.setBold(true);
    const int line = QFontMetrics(font).lineSpacing();
    // The bold title must share the regular line spacing, or it would not count as exactly one
    // line in the sum below.
    ASSERT_EQ(QFontMetrics(bold).lineSpacing(), line);
    const QString title = QStringLiteral("Title :");
    for (int n = 1; n <= 7; ++n) {
        QString body;
        for (int i = 0; i < n; ++i)
            body += QStringLiteral("line %1\r\n").arg(i);
        const QSize outer = outerSize(labelTextSize(font, body), labelTextSize(bold, title));
        EXPECT_EQ(outer.height(), line * n + line + 60) << n << " lines";
    }
}

struct LinesCase {
    QString text;
    QStringList lines;
};

void PrintTo(const LinesCase &c, std::ostream *out)
{
    // Shows CR and LF as \r and \n so a case with line breaks prints on one readable line.
    PrintTo(QString(c.text)
                .replace(QLatin1Char('\r'), QLatin1String("\\r"))
                .replace(QLatin1Char('\n'), QLatin1String("\\n")),
            out);
}

class LabelLines : public ::testing::TestWithParam<LinesCase> {};

// Breaks at CRLF, a lone LF or a lone CR. One trailing break adds no empty line, but a blank line
// before it does, and an empty text still yields one empty line.
TEST_P(LabelLines, BreakOnlyAtTheTextsOwnLineBreaks)
{
    EXPECT_EQ(labelLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelLines,
    ::testing::Values(
        LinesCase{QStringLiteral("one line, however long it is, is never wrapped"),
                  {QStringLiteral("one line, however long it is, is never wrapped")}},
        LinesCase{QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        LinesCase{QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        LinesCase{QStringLiteral("a\r\n\r\nb"),
                  {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        LinesCase{QStringLiteral("a\r\n\r\n"), {QStringLiteral("a"), QString()}},
        LinesCase{QStringLiteral("a\nb\rc"),
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        LinesCase{QString(), {QString()}}));

TEST(LabelTextSize, IsTheWidestLineByAllLines)
{
    const QFont font = toolkit::uiFont();
    const QFontMetrics metrics(font);
    const QString wide = QString::fromUtf8("قبل از اجرا از نرم افزار خارج شويد");
    // Three lines, since the trailing CRLF adds none; only the long middle line decides the width.
    const QSize size =
        labelTextSize(font, QStringLiteral("ab\r\n") + wide + QStringLiteral("\r\nc\r\n"));
    // As drawn on one line, shaping included.
    EXPECT_EQ(size.width(), metrics.size(Qt::TextSingleLine, wide).width());
    EXPECT_EQ(size.height(), 3 * metrics.lineSpacing());
}

struct PlacementCase {
    QRect screen;
    QSize outer;
    QPoint expected;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

// x = screen left + width − outer width − 1 and y = screen top + height − outer height − 32, e.g.
// 1280 − 337 − 1 = 942 and 800 − 114 − 32 = 654. The offset screen adds its 1920 and 100 origin.
TEST_P(Placement, SitsOnePixelFromTheRightAndThirtyTwoFromTheBottom)
{
    const PlacementCase c = GetParam();
    EXPECT_EQ(placement(c.screen, c.outer), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Placement,
                         ::testing::Values(PlacementCase{{0, 0, 1280, 800}, {337, 114}, {942, 654}},
                                           PlacementCase{{0, 0, 1024, 768}, {320, 151}, {703, 585}},
                                           // A primary screen that does not start at the origin.
                                           PlacementCase{
                                               {1920, 100, 1280, 800}, {337, 114}, {2862, 754}}));

struct PanelCase {
    const char *name;
    QSize panel;
    QSize body;
    QSize title;
    PanelLayout expected;
};

void PrintTo(const PanelCase &c, std::ostream *out)
{
    *out << c.name;
}

class PanelLayoutCases : public ::testing::TestWithParam<PanelCase> {};

// Each control keeps a fixed gap to the panel's right edge: 6 for the close square, 7 for the
// close button, 29 for the title, 8 for the body and 12 for the checkbox. Tops stay fixed except
// the checkbox, which sits 2 above the bottom, so in 400x150 the body starts at 400 − 120 − 8 =
// 272 and the checkbox at 150 − 13 − 2 = 135.
TEST_P(PanelLayoutCases, ControlsKeepTheirRightAndBottomGaps)
{
    const PanelCase &c = GetParam();
    const PanelLayout layout = panelLayout(c.panel, c.body, c.title);
    EXPECT_EQ(layout.closeSquare, c.expected.closeSquare);
    EXPECT_EQ(layout.closeButton, c.expected.closeButton);
    EXPECT_EQ(layout.title, c.expected.title);
    EXPECT_EQ(layout.body, c.expected.body);
    EXPECT_EQ(layout.checkBox, c.expected.checkBox);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelLayoutCases,
                         ::testing::Values(
                             // The design's panel: the controls where they were laid out.
                             PanelCase{"DesignPanel",
                                       {333, 110},
                                       {87, 26},
                                       {89, 13},
                                       {{310, 6, 17, 17},
                                        {312, 7, 14, 15},
                                        {215, 7, 89, 13},
                                        {238, 40, 87, 26},
                                        {230, 95, 91, 13}}},
                             PanelCase{"LargerPanel",
                                       {400, 150},
                                       {120, 39},
                                       {50, 13},
                                       {{377, 6, 17, 17},
                                        {379, 7, 14, 15},
                                        {321, 7, 50, 13},
                                        {272, 40, 120, 39},
                                        {297, 135, 91, 13}}}),
                         [](const ::testing::TestParamInfo<PanelCase> &info) {
                             // Uses each case's name as the suffix of its generated test name.
                             return std::string(info.param.name);
                         });

// Width from the body: the text starts 8 pixels from the panel's left edge. Width from
// the title: the title starts 47 from it, room for a picture on its left.
TEST(PanelLayout, WidthRuleLeavesTheTextsAtTheirLeftGaps)
{
    const QSize wideBody{300, 78}, title{40, 13};
    const QSize byBody = outerSize(wideBody, title);
    // Body-driven outer width is 300 + 20 = 320 and the panel 4 narrower, so the body's left is
    // 316 − 300 − 8 = 8.
    EXPECT_EQ(panelLayout(panelRect(byBody).size(), wideBody, title).body.left(), 8);

    const QSize narrowBody{100, 78};
    const QSize byTitle = outerSize(narrowBody, title);
    // Title-driven outer width is 40 + 80 = 120 and the panel 116, so the title's left is 116 − 40
    // − 29 = 47.
    EXPECT_EQ(panelLayout(panelRect(byTitle).size(), narrowBody, title).title.left(), 47);
}

TEST(PanelRect, IsInsideTheTwoPixelFrame)
{
    // Two pixels come off each side: 337 − 4 = 333 and 114 − 4 = 110.
    EXPECT_EQ(panelRect({337, 114}), QRect(2, 2, 333, 110));
}

} // namespace
