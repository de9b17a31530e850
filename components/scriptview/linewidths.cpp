#include "components/scriptview/linewidths.h"
#include "toolkit/guard.h"

#include <algorithm>

namespace {
// One slice of the scan: short enough that input and painting go on between slices.
constexpr qint64 kSliceMilliseconds = 8;
constexpr qsizetype kCharsBetweenClockChecks = 64 * 1024;
} // namespace

AdvanceTable::AdvanceTable(const QFont &font, qreal tabDistance)
    : m_metrics(font), m_tabDistance(tabDistance), m_advances(0x10000, -1.0f)
{
}

qreal AdvanceTable::measure(char16_t c) const
{
    if (c == u'\t')
        return m_tabDistance; // at most one tab stop
    if (QChar::isSurrogate(c))
        return m_metrics.maxWidth() / 2; // each half of a pair: the pair gets a full glyph
    return m_metrics.horizontalAdvance(QChar(c));
}

qreal AdvanceTable::width(QStringView text)
{
    qreal sum = 0;
    for (QChar c : text)
        sum += advance(c.unicode());
    return sum;
}

WidestLineScan::WidestLineScan(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, toolkit::guard(this, &WidestLineScan::step));
}

void WidestLineScan::start(const ScriptText *script, AdvanceTable *advances)
{
    m_script = script;
    m_advances = advances;
    m_line = 0;
    m_column = 0;
    m_lineWidth = 0;
    m_widest = 0;
    m_top.clear();
    m_timer.start();
}

void WidestLineScan::stop()
{
    m_timer.stop();
    m_script = nullptr;
}

void WidestLineScan::finishNow()
{
    if (!isRunning())
        return;
    scan(nullptr);
    m_timer.stop();
    Q_EMIT finished(m_widest);
}

void WidestLineScan::step()
{
    QElapsedTimer budget;
    budget.start();
    if (scan(&budget)) {
        m_timer.stop();
        Q_EMIT finished(m_widest);
    }
}

bool WidestLineScan::scan(const QElapsedTimer *budget)
{
    const qsizetype lines = m_script ? m_script->lineCount() : 0;
    qsizetype sinceCheck = 0;
    while (m_line < lines) {
        const QString line = m_script->line(m_line);
        // A line of many megabytes is taken in pieces, so one slice stays short.
        const qsizetype take = qMin(line.size() - m_column, kCharsBetweenClockChecks);
        m_lineWidth += m_advances->width(line.sliced(m_column, take));
        m_column += take;
        sinceCheck += take + 1;
        if (m_column == line.size()) {
            consider(m_line, m_lineWidth);
            ++m_line;
            m_column = 0;
            m_lineWidth = 0;
        }
        if (sinceCheck >= kCharsBetweenClockChecks) {
            sinceCheck = 0;
            if (budget && budget->elapsed() >= kSliceMilliseconds)
                return false;
        }
    }
    return true;
}

void WidestLineScan::consider(qsizetype line, qreal estimate)
{
    m_widest = qMax(m_widest, estimate);
    if (m_top.size() == kCandidates && estimate <= m_top.back().estimate)
        return;
    const auto at = std::find_if(m_top.begin(), m_top.end(),
                                 [estimate](const Candidate &c) { return c.estimate < estimate; });
    m_top.insert(at, Candidate{estimate, line});
    if (m_top.size() > kCandidates)
        m_top.pop_back();
}

void LongLineRuler::extendTo(QStringView line, AdvanceTable &advances, qsizetype block)
{
    while (qsizetype(m_blockX.size()) <= block) {
        const qsizetype known = qsizetype(m_blockX.size()) - 1;
        const qsizetype from = known * kBlockChars;
        const qsizetype to = qMin(line.size(), from + kBlockChars);
        m_blockX.push_back(m_blockX.back() + advances.width(line.sliced(from, to - from)));
    }
}

qreal LongLineRuler::blockX(QStringView line, AdvanceTable &advances, qsizetype block)
{
    block = qBound<qsizetype>(0, block, blockCount(line));
    extendTo(line, advances, block);
    return m_blockX[size_t(block)];
}

qsizetype LongLineRuler::blockAt(QStringView line, AdvanceTable &advances, qreal x)
{
    const qsizetype last = qMax<qsizetype>(0, blockCount(line) - 1);
    while (m_blockX.back() <= x && qsizetype(m_blockX.size()) - 1 <= last)
        extendTo(line, advances, qsizetype(m_blockX.size()));
    const auto found = std::upper_bound(m_blockX.begin(), m_blockX.end(), x);
    const qsizetype block = qsizetype(found - m_blockX.begin()) - 1;
    return qBound<qsizetype>(0, block, last);
}
