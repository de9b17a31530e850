#include "components/scriptview/scriptview.h"
#include "toolkit/guard.h"

#include "components/scriptview/linewidths.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <climits>
#include <cmath>

namespace {
constexpr int kCaretWidth = 1;
// Tab stops every eight characters of average width, as a memo sets them.
constexpr int kTabColumns = 8;
} // namespace

ScriptView::ScriptView(QWidget *parent)
    : QAbstractScrollArea(parent), m_scan(new WidestLineScan(this))
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    connect(m_scan, &WidestLineScan::finished, this,
            toolkit::guard(this, &ScriptView::scanFinished));
    resetLayouts();
}

ScriptView::~ScriptView() = default;

void ScriptView::setScript(ScriptText script)
{
    m_scan->stop();
    m_script = std::move(script);
    m_cursor = m_anchor = TextPosition{};
    m_preferredX = -1;
    resetLayouts();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void ScriptView::setPlainText(const QString &text)
{
    setScript(ScriptText::fromText(text));
}

void ScriptView::clear()
{
    setScript(ScriptText());
}

QString ScriptView::toPlainText() const
{
    return textposition::textBetween(m_script, {}, textposition::endOfText(m_script));
}

qreal ScriptView::tabDistance() const
{
    return kTabColumns * QFontMetricsF(font()).horizontalAdvance(QLatin1Char('x'));
}

void ScriptView::resetLayouts()
{
    m_lineHeight = qMax(1, QFontMetrics(font()).lineSpacing());
    m_layouts.reset(&m_script, font(), tabDistance());
    m_scan->stop();
    m_scannedWidth = 0;
    if (m_script.lineCount() > 0)
        m_scan->start(&m_script, &m_layouts.advances());
    updateScrollBars();
}

void ScriptView::scanFinished()
{
    // The widest lines by estimate, shaped for their exact width.
    m_scannedWidth = 0;
    for (const WidestLineScan::Candidate &candidate : m_scan->widestLines()) {
        const qreal exact = m_layouts.exactWidth(candidate.line);
        m_scannedWidth = qMax(m_scannedWidth, exact >= 0 ? exact : candidate.estimate);
    }
    updateScrollBars();
    Q_EMIT contentWidthChanged();
}

qreal ScriptView::provisionalWidth() const
{
    return qreal(m_script.longestLineLength()) * QFontMetricsF(font()).averageCharWidth();
}

qreal ScriptView::contentWidth() const
{
    const qreal estimate =
        m_scan->isRunning() ? qMax(m_scan->widest(), provisionalWidth()) : m_scannedWidth;
    return qMax(estimate, m_layouts.widestSeen());
}

bool ScriptView::contentWidthSettled() const
{
    return !m_scan->isRunning();
}

void ScriptView::settleContentWidth()
{
    m_scan->finishNow();
}

qsizetype ScriptView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

qsizetype ScriptView::visibleLineCount() const
{
    return qMax(1, (viewport()->height() - kMargin) / m_lineHeight);
}

QRect ScriptView::lineRect(qsizetype line) const
{
    const qsizetype row = line - firstVisibleLine();
    return QRect(0, int(kMargin + row * m_lineHeight), viewport()->width(), m_lineHeight);
}

QRect ScriptView::cursorRect(TextPosition at)
{
    at = textposition::clamped(m_script, at);
    const qreal x = lineCount() ? m_layouts.xOfColumn(at.line, at.column) : 0;
    const QRect row = lineRect(at.line);
    return QRect(int(std::floor(kMargin + x - horizontalScrollBar()->value())), row.top(),
                 kCaretWidth, row.height());
}

void ScriptView::updateScrollBars()
{
    const qsizetype visible = visibleLineCount();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, int(qMin<qsizetype>(INT_MAX, qMax<qsizetype>(0, lineCount() - visible))));
    vertical->setPageStep(int(visible));
    vertical->setSingleStep(1);

    QScrollBar *horizontal = horizontalScrollBar();
    const qreal total = std::ceil(contentWidth()) + 2 * kMargin + kCaretWidth;
    const qreal hidden = qBound<qreal>(0, total - viewport()->width(), INT_MAX / 2);
    horizontal->setRange(0, int(hidden));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(qMax(1, QFontMetrics(font()).averageCharWidth() * 2));
}

void ScriptView::resizeEvent(QResizeEvent *event)
{
    toolkit::guarded([&] {
        QAbstractScrollArea::resizeEvent(event);
        updateScrollBars();
    });
}

void ScriptView::scrollContentsBy(int, int)
{
    toolkit::guarded([&] { viewport()->update(); });
}

void ScriptView::changeEvent(QEvent *event)
{
    toolkit::guarded([&] {
        QAbstractScrollArea::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            resetLayouts();
            viewport()->update();
        }
    });
}

void ScriptView::paintEvent(QPaintEvent *event)
{
    // Painting never throws into Qt, nor shows a message from inside a paint: a line that
    // cannot be drawn (memory ran out laying it out) stays blank, and the rest is drawn.
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    painter.fillRect(dirty, palette().brush(QPalette::Base));
    // QTextLayout::draw clips only by lines, never sideways: clip ourselves.
    painter.setClipRect(dirty);
    painter.setPen(palette().color(QPalette::Text));

    const qsizetype first = firstVisibleLine();
    const qsizetype last = qMin(lineCount() - 1, first + visibleLineCount());
    const qreal widestBefore = m_layouts.widestSeen();
    for (qsizetype line = first; line <= last; ++line) {
        if (!lineRect(line).intersects(dirty))
            continue;
        try {
            paintLine(painter, line, dirty);
        } catch (...) {
        }
    }
    if (lineCount() == 0 && hasFocus())
        painter.fillRect(
            QRect(kMargin - horizontalScrollBar()->value(), kMargin, kCaretWidth, m_lineHeight),
            palette().color(QPalette::Text));
    m_layouts.keepOnly(first, last);

    // A line laid out just now may be wider than the estimate: let the bar reach its end.
    try {
        if (m_layouts.widestSeen() > widestBefore &&
            horizontalScrollBar()->maximum() <
                std::ceil(contentWidth()) + 2 * kMargin + kCaretWidth - viewport()->width())
            QTimer::singleShot(0, this, toolkit::guard([this] { updateScrollBars(); }));
    } catch (...) {
    }
}

void ScriptView::paintLine(QPainter &painter, qsizetype line, const QRect &dirty)
{
    const int scrollX = horizontalScrollBar()->value();
    const qreal left = scrollX - kMargin; // the stretch of the line on screen
    const qreal right = left + viewport()->width();
    const QRect row = lineRect(line);
    const ShapedLine &shaped = m_layouts.shaped(line, left, right);
    const QPointF origin(kMargin + shaped.x - scrollX, row.top());

    QList<QTextLayout::FormatRange> selections;
    const TextPosition from = qMin(m_anchor, m_cursor);
    const TextPosition to = qMax(m_anchor, m_cursor);
    if (hasSelection() && line >= from.line && line <= to.line) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QTextCharFormat selected;
        selected.setBackground(palette().brush(group, QPalette::Highlight));
        selected.setForeground(palette().brush(group, QPalette::HighlightedText));
        const qsizetype selFrom = line == from.line ? from.column : 0;
        const qsizetype selTo = line == to.line ? to.column : m_script.lineLength(line);
        const qsizetype a = qMax(selFrom, shaped.from);
        const qsizetype b = qMin(selTo, shaped.to);
        if (b > a)
            selections.append({int(a - shaped.from), int(b - a), selected});
        // A selected line break shows as a space's width after the line.
        if (line < to.line && shaped.reachesEnd) {
            const qreal space = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
            painter.fillRect(QRectF(origin.x() + shaped.width(), row.top(), space, row.height()),
                             selected.background());
        }
    }
    shaped.layout.draw(&painter, origin, selections, QRectF(dirty));
    if (hasFocus() && line == m_cursor.line && shaped.covers(m_cursor.column))
        shaped.layout.drawCursor(&painter, origin, int(m_cursor.column - shaped.from), kCaretWidth);
}
