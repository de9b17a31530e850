/*
 * Checks the pure rules behind the hint popup: autoCloseTick, which counts one tick on a HintState
 * and says whether the popup should close, and the picture helpers. Each tick case starts from a
 * fresh HintState, sets CloseAfter once, then sets CloseAllowed before every call, the same order
 * the popup follows on each tick. The picture cases check only sizes and which pixels become
 * see-through. The pixel contents of the pictures are not checked.
 */
#include "components/hint/hintpictures.h"
#include "components/hint/hintrules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace hint;

namespace {

// One row of the tick table; the run feeds one pointer state per tick and records the first tick
// on which autoCloseTick returns true.
struct TickCase {
    const char *name;
    qint32 closeAfter;
    QList<bool> pointerOnLabelAtTick; // one entry per tick; the run ends at the first close
    int closingTick;                  // 1-based; 0: never within the ticks given
};

// gtest calls this to name a failing case, so the name shows instead of a byte dump of the struct.
void PrintTo(const TickCase &c, std::ostream *out)
{
    *out << c.name;
}

class AutoCloseTick : public ::testing::TestWithParam<TickCase> {};

TEST_P(AutoCloseTick, ClosesOnTheTickAfterTheCountUnlessThePointerRests)
{
    const TickCase c = GetParam();
    HintState state;
    state.CloseAfter = c.closeAfter;
    int closedAt = 0;
    // The loop stops at the first close or when the list runs out, so closedAt stays 0 when no
    // tick closes.
    for (int tick = 1; tick <= c.pointerOnLabelAtTick.size() && closedAt == 0; ++tick) {
        // A pointer on a label forbids the close for that tick only; the count still advances, as
        // the check below the call shows.
        state.CloseAllowed = !c.pointerOnLabelAtTick.at(tick - 1);
        if (autoCloseTick(state))
            closedAt = tick;
        EXPECT_EQ(state.ElapsedTicks, tick); // counted also on the closing tick
    }
    EXPECT_EQ(closedAt, c.closingTick);
}

// Eight ticks with the pointer never on a label, more than any case here needs to reach its
// closing tick.
const QList<bool> kFree(8, false);

// Trace of the delayed case: count 2 would close on tick 3, but ticks 3 to 5 have the pointer
// resting, so the first allowed tick past the count is 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoCloseTick,
    ::testing::Values(
        TickCase{"count 2 closes on the third tick", 2, kFree, 3},
        TickCase{"count 1 closes on the second tick", 1, kFree, 2},
        TickCase{"count 0 closes on the first tick of a running count", 0, kFree, 1},
        TickCase{"negative count closes on the first tick", -5, kFree, 1},
        TickCase{"pointer resting past the count delays the close",
                 2,
                 {false, false, true, true, true, false, false},
                 6},
        TickCase{
            "pointer resting before the count changes nothing", 2, {true, true, false, false}, 3},
        TickCase{"pointer that never leaves keeps it open", -1, QList<bool>(6, true), 0}));

// Starting one below the largest qint32 with the count at the largest, the first tick only reaches
// the count, and later ticks close while ElapsedTicks stays at the largest value instead of
// wrapping to a negative one.
TEST(AutoCloseTick, TheCountDoesNotOverflow)
{
    HintState state;
    state.CloseAfter = std::numeric_limits<qint32>::max();
    state.ElapsedTicks = std::numeric_limits<qint32>::max() - 1;
    EXPECT_FALSE(autoCloseTick(state));
    EXPECT_TRUE(autoCloseTick(state));
    EXPECT_TRUE(autoCloseTick(state));
    EXPECT_EQ(state.ElapsedTicks, std::numeric_limits<qint32>::max());
}

TEST(Pictures, TheBottomLeftPixelsColourIsSeeThrough)
{
    // Red is placed at the bottom left, so every red pixel must come out with alpha 0 and every
    // blue pixel must stay opaque.
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    image.setPixel(0, 0, red);
    image.setPixel(1, 0, blue);
    image.setPixel(2, 0, red);
    image.setPixel(0, 1, red); // bottom left
    image.setPixel(1, 1, blue);
    image.setPixel(2, 1, blue);
    const QImage drawn = withBottomLeftTransparent(image);
    ASSERT_EQ(drawn.size(), image.size());
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(drawn.pixel(2, 0)), 0);
    EXPECT_EQ(qAlpha(drawn.pixel(0, 1)), 0);
    // Kept pixels are compared as full ARGB values, so the colour must be unchanged as well as the
    // alpha being 255.
    EXPECT_EQ(drawn.pixel(1, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(drawn.pixel(2, 1), qRgba(0, 0, 255, 255));
    // A null image in gives a null image out rather than a failure.
    EXPECT_TRUE(withBottomLeftTransparent(QImage()).isNull());
}

TEST(Pictures, AreTheMessageWindowsFourAtTheirSizes)
{
    // The expected pixel size of each message kind's picture; the popup test places its picture
    // labels at these same sizes.
    const std::pair<TMsgPicType, QSize> cases[] = {{TMsgPicType::Warning, {35, 38}},
                                                   {TMsgPicType::Error, {37, 37}},
                                                   {TMsgPicType::Information, {37, 33}},
                                                   {TMsgPicType::Confirmation, {42, 43}}};
    for (const auto &[kind, size] : cases) {
        const QImage picture = popupPicture(kind);
        EXPECT_EQ(picture.size(), size) << int(kind);
        // The bottom-left pixel of every picture must be transparent.
        EXPECT_EQ(qAlpha(picture.pixel(0, picture.height() - 1)), 0) << int(kind);
    }
    // The None kind has no picture and yields a null image.
    EXPECT_TRUE(popupPicture(TMsgPicType::None).isNull());
}

} // namespace
