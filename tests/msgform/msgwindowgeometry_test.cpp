#include "components/msgform/msgwindowgeometry.h"

#include <gtest/gtest.h>

using namespace msgwindow;

namespace {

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

// A message too long for the screen: the wrapped height is that of a text of `textWidth`
// pixels broken into lines of the given width, 15 pixels each. The text box's scroll bar
// is 14 wide.
constexpr int kScrollBar = 14;

struct FitCase {
    const char *name;
    QSize text; // widest line, all lines' height
    int strip;
    int formulaHeight;
    int frameHeight;
    QSize workArea;
    QSize window;
    bool bounded;
};

void PrintTo(const FitCase &c, std::ostream *out)
{
    *out << c.name;
}

class FitToWorkArea : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitToWorkArea, KeepsTheWindowOnTheScreen)
{
    const FitCase c = GetParam();
    const auto wrapped = [&c](int width) { return (c.text.width() + width - 1) / width * 15; };
    const MessageFit fit = fitMessage(c.text, wrapped, c.strip, c.formulaHeight, c.frameHeight,
                                      c.workArea, kScrollBar);
    EXPECT_EQ(fit.window, c.window);
    EXPECT_EQ(fit.textBounded, c.bounded);
    EXPECT_LE(fit.window.width(), c.workArea.width());
    EXPECT_LE(fit.window.height(), c.workArea.height());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitToWorkArea,
    ::testing::Values(
        // A message that fits keeps t + strip + 20 and its formula height.
        FitCase{"Fits", {130, 15}, 53, 119, 0, {1280, 770}, {203, 119}, false},
        FitCase{"FitsExactly", {1207, 15}, 53, 119, 0, {1280, 770}, {1280, 119}, false},
        // One pixel wider: the window takes the work area's width, the line wraps in the
        // 1280 - 53 - 20 - 14 = 1193 pixels beside the picture and the scroll bar, into two
        // lines of 15.
        FitCase{"WrapsOnePixelOver", {1208, 15}, 53, 119, 0, {1280, 770}, {1280, 119}, true},
        // 2,000 characters of about 8 pixels: 16,000 / 1,193 gives 14 lines, 210 pixels.
        FitCase{"WrapsALongError", {16000, 45}, 53, 141, 0, {1280, 770}, {1280, 263}, true},
        // 15,600 / 1,193 gives 14 lines; wrapped as if the box had no scroll bar
        // (15,600 / 1,207) it would be 13, and the last would lie under the buttons.
        FitCase{"WrapsBesideTheScrollBar", {15600, 45}, 53, 141, 0, {1280, 770}, {1280, 263}, true},
        // 100,000 characters: far taller than the screen; the text scrolls.
        FitCase{"ScrollsAHugeError", {800000, 45}, 53, 141, 0, {1280, 770}, {1280, 770}, true},
        // Many short lines: as wide as they are and their scroll bar, as high as the screen.
        FitCase{"ScrollsManyLines", {300, 3000}, 20, 2308, 0, {1280, 770}, {354, 770}, true},
        // The frame counts in the height a text needs.
        FitCase{"FrameCounted", {16000, 45}, 53, 141, 21, {1280, 770}, {1280, 284}, true}),
    [](const ::testing::TestParamInfo<FitCase> &info) { return info.param.name; });

struct KeepCase {
    const char *name;
    QRect window;
    QPoint expected;
};

void PrintTo(const KeepCase &c, std::ostream *out)
{
    *out << c.name;
}

class KeptInside : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeptInside, MovesTheWindowOnlyAsFarAsNeeded)
{
    const KeepCase c = GetParam();
    EXPECT_EQ(keptInside(QRect(0, 30, 1280, 770), c.window), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptInside,
    ::testing::Values(KeepCase{"Inside", {200, 100, 203, 119}, {200, 100}},
                      KeepCase{"LeftOfTheArea", {-7662, 340, 1280, 119}, {0, 340}},
                      KeepCase{"AboveTheArea", {100, -96, 300, 653}, {100, 30}},
                      KeepCase{"PastTheRightAndBottom", {1200, 700, 203, 119}, {1077, 681}},
                      KeepCase{"LargerThanTheArea", {-50, -50, 2000, 900}, {0, 30}}),
    [](const ::testing::TestParamInfo<KeepCase> &info) { return info.param.name; });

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
