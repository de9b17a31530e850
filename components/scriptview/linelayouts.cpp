#include "components/scriptview/linelayouts.h"

namespace {
// Wider than any shaped piece can be; keeps Qt's fixed-point arithmetic in range.
constexpr qreal kUnboundedWidth = 4.0e6;
} // namespace

qreal ShapedLine::width() const
{
    const QTextLine line = layout.lineAt(0);
    return qMax(line.naturalTextWidth(), line.horizontalAdvance());
}

void LineLayouts::reset(const ScriptText *script, const QFont &font, qreal tabDistance)
{
    m_script = script;
    m_font = font;
    // The paragraph direction is ours to set (Qt would guess it from the first letter):
    // a script reads left to right even where a line starts with a Persian word.
    m_option = QTextOption(Qt::AlignLeft | Qt::AlignAbsolute);
    m_option.setTextDirection(Qt::LeftToRight);
    m_option.setWrapMode(QTextOption::NoWrap);
    m_option.setTabStopDistance(tabDistance);
    m_advances = std::make_unique<AdvanceTable>(font, tabDistance);
    m_shaped.clear();
    m_rulers.clear();
    m_widestSeen = 0;
}

std::unique_ptr<ShapedLine> LineLayouts::shape(qsizetype line, qsizetype from, qsizetype to,
                                               qreal x)
{
    const QString text = m_script->line(line);
    auto shaped = std::make_unique<ShapedLine>();
    shaped->from = from;
    shaped->to = to;
    shaped->x = x;
    shaped->reachesEnd = to == text.size();
    shaped->layout.setText(text.sliced(from, to - from));
    shaped->layout.setFont(m_font);
    shaped->layout.setTextOption(m_option);
    shaped->layout.setCacheEnabled(true);
    shaped->layout.beginLayout();
    QTextLine textLine = shaped->layout.createLine();
    textLine.setLineWidth(kUnboundedWidth);
    textLine.setPosition(QPointF(0, 0));
    shaped->layout.endLayout();
    if (shaped->reachesEnd)
        m_widestSeen = qMax(m_widestSeen, x + shaped->width());
    return shaped;
}

const ShapedLine &LineLayouts::shaped(qsizetype line, qreal left, qreal right)
{
    std::unique_ptr<ShapedLine> &slot = m_shaped[line];
    const QString text = m_script->line(line);
    if (text.size() <= kWholeLineLimit) {
        if (!slot)
            slot = shape(line, 0, text.size(), 0);
        return *slot;
    }
    LongLineRuler &ruler = m_rulers[line];
    AdvanceTable &advances = *m_advances;
    const qsizetype firstBlock = ruler.blockAt(text, advances, left);
    const qsizetype lastBlock = ruler.blockAt(text, advances, right);
    const qsizetype from = firstBlock * LongLineRuler::kBlockChars;
    const qsizetype to = qMin(text.size(), (lastBlock + 1) * LongLineRuler::kBlockChars);
    if (!slot || slot->from > from || slot->to < to) {
        // Shape a block more on each side, so that small scrolls reuse the layout.
        const qsizetype first = qMax<qsizetype>(0, firstBlock - 1);
        const qsizetype wideTo = qMin(text.size(), (lastBlock + 2) * LongLineRuler::kBlockChars);
        slot = shape(line, first * LongLineRuler::kBlockChars, wideTo,
                     ruler.blockX(text, advances, first));
    }
    return *slot;
}

qreal LineLayouts::exactWidth(qsizetype line)
{
    const qsizetype length = m_script->lineLength(line);
    if (length > kWholeLineLimit)
        return -1;
    const auto known = m_shaped.find(line);
    if (known != m_shaped.end() && known->second)
        return known->second->width();
    return shape(line, 0, length, 0)->width();
}

void LineLayouts::keepOnly(qsizetype first, qsizetype last)
{
    for (auto it = m_shaped.begin(); it != m_shaped.end();) {
        if (it->first < first || it->first > last)
            it = m_shaped.erase(it);
        else
            ++it;
    }
    for (auto it = m_rulers.begin(); it != m_rulers.end();) {
        if (it->first < first || it->first > last)
            it = m_rulers.erase(it);
        else
            ++it;
    }
}

qreal LineLayouts::xOfColumn(qsizetype line, qsizetype column)
{
    const QString text = m_script->line(line);
    column = qBound<qsizetype>(0, column, text.size());
    if (text.size() > kWholeLineLimit) {
        LongLineRuler &ruler = m_rulers[line];
        const qsizetype block = column / LongLineRuler::kBlockChars;
        const qreal blockStart = ruler.blockX(text, *m_advances, block);
        const qreal estimate =
            blockStart +
            m_advances->width(text.sliced(block * LongLineRuler::kBlockChars,
                                          column - block * LongLineRuler::kBlockChars));
        const ShapedLine &piece = shaped(line, estimate, estimate);
        if (!piece.covers(column))
            return estimate;
        return piece.x + piece.layout.lineAt(0).cursorToX(int(column - piece.from));
    }
    const ShapedLine &whole = shaped(line, 0, 0);
    return whole.layout.lineAt(0).cursorToX(int(column));
}

qsizetype LineLayouts::columnAtX(qsizetype line, qreal x)
{
    const ShapedLine &piece = shaped(line, x, x);
    const int inPiece =
        piece.layout.lineAt(0).xToCursor(x - piece.x, QTextLine::CursorBetweenCharacters);
    return piece.from + inPiece;
}
