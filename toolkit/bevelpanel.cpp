/*
 * Draws a panel with an outer and an inner bevel, each one pixel wide, separated by a gap of the
 * border width. setBevels stores the three settings and sets the contents margins to the space
 * they take, so children laid out in the panel sit inside the inner bevel. paintEvent draws both
 * bevels from the stored values.
 */
#include "toolkit/bevelpanel.h"

#include <QPainter>
#include <qdrawutil.h>

namespace toolkit {

namespace {
int bevelWidth(BevelPanel::Bevel bevel)
{
    // One pixel for any visible bevel, the same line width that drawBevel passes to
    // qDrawShadePanel, so the margins and the drawing agree.
    return bevel == BevelPanel::Bevel::None ? 0 : 1;
}

void drawBevel(QPainter &painter, const QRect &rect, const QPalette &palette,
               BevelPanel::Bevel bevel)
{
    if (bevel == BevelPanel::Bevel::None)
        return;
    // Lowered draws sunken and Raised draws raised; no fill brush is given, so the background
    // comes from autoFillBackground.
    qDrawShadePanel(&painter, rect, palette, bevel == BevelPanel::Bevel::Lowered, 1);
}
} // namespace

BevelPanel::BevelPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    // Called rather than relying on the member defaults, so that the initial margins (1 for the
    // raised outer bevel) are set.
    setBevels(Bevel::Raised, Bevel::None, 0);
}

void BevelPanel::setBevels(Bevel outer, Bevel inner, int borderWidth)
{
    m_outer = outer;
    m_inner = inner;
    // A negative width counts as 0; for example, Raised, Lowered and 2 give margins of 1 + 2 + 1 =
    // 4 on every side.
    m_borderWidth = std::max(0, borderWidth);
    const int margin = bevelWidth(m_outer) + m_borderWidth + bevelWidth(m_inner);
    setContentsMargins(margin, margin, margin, margin);
    update();
}

void BevelPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBevel(painter, rect(), palette(), m_outer);
    // The inner bevel sits just inside the outer bevel and the gap; with no outer bevel and a
    // border of 3, it is inset by 3.
    const int inset = bevelWidth(m_outer) + m_borderWidth;
    drawBevel(painter, rect().adjusted(inset, inset, -inset, -inset), palette(), m_inner);
}

} // namespace toolkit
