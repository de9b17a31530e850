#pragma once

#include "components/scriptview/linewidths.h"
#include "script/scripttext.h"

#include <QFont>
#include <QTextLayout>
#include <QTextOption>

#include <memory>
#include <unordered_map>

// A line, or for a very long line the stretch of it on screen, shaped by Qt's text layout
// as one left-to-right paragraph, so that Persian words inside it read right to left.
struct ShapedLine {
    qsizetype from = 0; // the columns of the line this layout holds: [from, to)
    qsizetype to = 0;
    qreal x = 0; // where column `from` stands in the line
    bool reachesEnd = false;
    QTextLayout layout;

    qreal width() const;
    bool covers(qsizetype column) const { return column >= from && column <= to; }
};

// The shaped lines of what is on screen, kept while they stay there. Lines up to
// kWholeLineLimit characters are shaped whole and exactly; a longer line is shaped only
// around the part on screen, placed by summed advances (LongLineRuler), and broken for
// shaping every LongLineRuler::kBlockChars characters.
class LineLayouts {
public:
    static constexpr qsizetype kWholeLineLimit = 10000;

    void reset(const ScriptText *script, const QFont &font, qreal tabDistance);

    // Line `line` shaped at least over the x range [left, right) of the line.
    const ShapedLine &shaped(qsizetype line, qreal left, qreal right);
    // Forgets the layouts of lines outside [first, last].
    void keepOnly(qsizetype first, qsizetype last);

    // The exact width of a line up to kWholeLineLimit characters; -1 for a longer one.
    qreal exactWidth(qsizetype line);

    qreal xOfColumn(qsizetype line, qsizetype column);
    qsizetype columnAtX(qsizetype line, qreal x);

    // The widest line end seen in any layout so far: exact, unlike the estimates.
    qreal widestSeen() const { return m_widestSeen; }
    AdvanceTable &advances() { return *m_advances; }

private:
    std::unique_ptr<ShapedLine> shape(qsizetype line, qsizetype from, qsizetype to, qreal x);

    const ScriptText *m_script = nullptr;
    QFont m_font;
    QTextOption m_option;
    std::unique_ptr<AdvanceTable> m_advances;
    std::unordered_map<qsizetype, std::unique_ptr<ShapedLine>> m_shaped;
    std::unordered_map<qsizetype, LongLineRuler> m_rulers;
    qreal m_widestSeen = 0;
};
