// Painting never lets a failure through to Qt: a line whose layout cannot be made (memory
// ran out) stays blank, the other lines are drawn, and the view paints it on the next paint.
// This program's allocator fails on request, for allocations of one size: the size of a
// line's layout.
#include "viewhelpers.h"

#include "tests/support/qstringprint.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> failingSize{0};
std::atomic<int> failuresLeft{0};
} // namespace

void *operator new(std::size_t size)
{
    if (size == failingSize.load(std::memory_order_relaxed) && failuresLeft.load() > 0 &&
        failuresLeft.fetch_sub(1) > 0)
        throw std::bad_alloc();
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

class ScriptViewPaint : public ViewFixture {
protected:
    int inkIn(const QImage &image, const QRect &area)
    {
        const QRgb background = view.palette().color(QPalette::Base).rgb();
        int ink = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ink += image.pixel(x, y) != background;
        return ink;
    }
};

TEST_F(ScriptViewPaint, ALineThatCannotBeLaidOutStaysBlankAndTheRestIsDrawn)
{
    view.setPlainText(QStringLiteral("SELECT 1\r\nSELECT 2\r\nSELECT 3\r\n"));
    failingSize = sizeof(ShapedLine);
    failuresLeft = 1; // the first line's layout
    const QImage failed = viewport()->grab().toImage();
    EXPECT_EQ(failuresLeft.load(), 0);
    failingSize = 0;
    EXPECT_EQ(inkIn(failed, view.lineRect(0)), 0);
    EXPECT_GT(inkIn(failed, view.lineRect(1)), 0);
    EXPECT_GT(inkIn(failed, view.lineRect(2)), 0);

    // With memory again, the next paint draws the line; the view goes on taking keys.
    const QImage again = viewport()->grab().toImage();
    EXPECT_GT(inkIn(again, view.lineRect(0)), 0);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.cursorPosition(), (TextPosition{2, 8}));
}

} // namespace
