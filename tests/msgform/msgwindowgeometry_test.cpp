#include "components/msgform/msgwindowgeometry.h"

#include <gtest/gtest.h>

using namespace msgwindow;

namespace {

struct HeightCase {
    int fontHeight;
    int lines;
    int expected;
};

void PrintTo(const HeightCase &c, std::ostream *out)
{
    *out << "f " << c.fontHeight << ", n " << c.lines;
}

class WindowHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(WindowHeight, IsFontHeightTimesLinesPlus108)
{
    const HeightCase c = GetParam();
    EXPECT_EQ(windowHeight(c.fontHeight, c.lines), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowHeight,
                         ::testing::Values(HeightCase{-11, 1, 119}, // one line, 8 point
                                           HeightCase{-11, 6, 174}, // the six help lines
                                           HeightCase{-11, 0, 108}, // empty list
                                           HeightCase{-11, 3, 141}, // empty middle line counts
                                           HeightCase{11, 2, 130},  // positive height: magnitude
                                           HeightCase{-16, 10, 268}));

struct TallTextCase {
    int lines;
    int lineSpacing;
    int expected;
};

void PrintTo(const TallTextCase &c, std::ostream *out)
{
    *out << c.lines << " lines of " << c.lineSpacing;
}

class TallText : public ::testing::TestWithParam<TallTextCase> {};

TEST_P(TallText, GrowsTheWindowOnlyWhenTheLinesReachTheButtonStrip)
{
    const TallTextCase c = GetParam();
    EXPECT_EQ(heightShowingText(windowHeight(-11, c.lines), c.lines * c.lineSpacing), c.expected);
}

TEST(TallText, CountsTheFrameTheWindowIsGiven)
{
    EXPECT_EQ(heightShowingText(174, 90, 0), 174);
    EXPECT_EQ(heightShowingText(174, 90, 30), 174); // 13 + 90 + 40 + 30 = 173
    EXPECT_EQ(heightShowingText(174, 90, 32), 175);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TallText,
    ::testing::Values(TallTextCase{1, 15, 119},  // the formula has room to spare
                      TallTextCase{6, 15, 174},  // the help message: 13 + 90 < 174 - 40
                      TallTextCase{13, 15, 251}, // the last count the formula holds: 248 < 251
                      TallTextCase{14, 15, 263}, // 13 + 210 + 40 > 262
                      TallTextCase{40, 15, 653}, TallTextCase{0, 15, 108},
                      TallTextCase{20, 13, 328})); // Tahoma's own lines never grow it

struct WidthCase {
    int textWidth;
    int pictureStrip;
    int expected;
};

void PrintTo(const WidthCase &c, std::ostream *out)
{
    *out << "t " << c.textWidth << ", strip " << c.pictureStrip;
}

class WindowWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WindowWidth, IsTextPlusPictureStripPlus20)
{
    const WidthCase c = GetParam();
    EXPECT_EQ(windowWidth(c.textWidth, c.pictureStrip), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowWidth,
                         ::testing::Values(WidthCase{130, kPictureStripWidth, 203},
                                           WidthCase{130, kNoPictureStripWidth, 170},
                                           WidthCase{0, kNoPictureStripWidth, 40},
                                           WidthCase{0, kPictureStripWidth, 73}));

struct CentreCase {
    QSize area;
    QSize window;
    QPoint expected;
};

void PrintTo(const CentreCase &c, std::ostream *out)
{
    *out << c.window.width() << " x " << c.window.height() << " in " << c.area.width() << " x "
         << c.area.height();
}

class Centring : public ::testing::TestWithParam<CentreCase> {};

TEST_P(Centring, TruncatesTowardZero)
{
    const CentreCase c = GetParam();
    EXPECT_EQ(centredIn(c.area, c.window), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Centring,
    ::testing::Values(CentreCase{kArea640, {203, 119}, {218, 170}}, // left 218, top 170
                      CentreCase{kArea640, {267, 119}, {186, 170}}, // after widening to 267
                      CentreCase{kArea640, {640, 460}, {0, 0}},
                      // Larger than the area: negative, truncated toward zero, not corrected.
                      CentreCase{kArea640, {701, 463}, {-30, -1}},
                      CentreCase{{1280, 800}, {203, 119}, {538, 340}}));

TEST(Area640, Is640By460NotBy480)
{
    EXPECT_EQ(kArea640, QSize(640, 460));
}

struct ArrangeCase {
    const char *name;
    int k;
    int windowWidth;
    int widths[3];
    int expectedWidth;
    bool widened;
    QList<int> lefts;
};

void PrintTo(const ArrangeCase &c, std::ostream *out)
{
    *out << c.name;
}

class Arranging : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(Arranging, PlacesButtonsAndWidens)
{
    const ArrangeCase c = GetParam();
    const ButtonArrangement a =
        arrangeButtons(c.k, c.windowWidth, c.widths[0], c.widths[1], c.widths[2]);
    EXPECT_EQ(a.windowWidth, c.expectedWidth);
    EXPECT_EQ(a.widened, c.widened);
    EXPECT_EQ(a.lefts, c.lefts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Arranging,
    ::testing::Values(
        // Ok with W = 203: (203 - 76) div 2.
        ArrangeCase{"OkCentred", 1, 203, {76, 75, 76}, 203, false, {63}},
        // A single button wider than the window: 100 + 40.
        ArrangeCase{"OkWidened", 1, 60, {100, 75, 76}, 140, true, {20}},
        // The sum equal to the width is not wider.
        ArrangeCase{"OkExactFit", 1, 76, {76, 75, 76}, 76, false, {0}},
        // Two buttons: half(W) + 3 and half(W) - wO - 3, by the first button's width.
        ArrangeCase{"TwoButtons", 2, 203, {76, 75, 76}, 203, false, {104, 22}},
        ArrangeCase{"TwoButtonsOddWidth", 2, 170, {90, 40, 76}, 170, false, {88, -8}},
        ArrangeCase{"TwoButtonsWidened", 2, 150, {76, 75, 76}, 191, true, {98, 16}},
        // The worked example: 227 > 150, so W = 267; 133 - 37, 133 + 37 + 3, 96 - 76 - 3.
        ArrangeCase{"ThreeButtonsWidened", 3, 150, {76, 75, 76}, 267, true, {173, 96, 17}},
        ArrangeCase{"ThreeButtonsFit", 3, 400, {76, 75, 76}, 400, false, {240, 163, 84}},
        // Gaps are not counted: 227 fits into 230 although the buttons overlap.
        ArrangeCase{"ThreeButtonsGapsIgnored", 3, 230, {76, 75, 76}, 230, false, {155, 78, -1}},
        // Custom widths of 0.
        ArrangeCase{"ZeroWidths", 3, 100, {0, 0, 0}, 100, false, {53, 50, 47}}),
    [](const ::testing::TestParamInfo<ArrangeCase> &info) { return info.param.name; });

} // namespace
