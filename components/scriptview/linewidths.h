#pragma once

#include "script/scripttext.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QObject>
#include <QTimer>

#include <vector>

// Widths of text estimated from each character's own advance. Shaping every line of a
// large script would take seconds; summing advances is cheap and close, and the view
// corrects it with the exact width of every line it lays out.
class AdvanceTable {
public:
    AdvanceTable(const QFont &font, qreal tabDistance);

    qreal advance(char16_t c)
    {
        float &known = m_advances[c];
        if (known < 0)
            known = float(measure(c));
        return known;
    }
    qreal width(QStringView text);

private:
    qreal measure(char16_t c) const;

    QFontMetricsF m_metrics;
    qreal m_tabDistance;
    std::vector<float> m_advances; // by UTF-16 unit; negative until measured
};

// Finds the lines of widest estimated width, a slice at a time from the event loop, so
// that a large script shows at once and the window stays responsive.
class WidestLineScan : public QObject {
    Q_OBJECT
public:
    struct Candidate {
        qreal estimate;
        qsizetype line;
    };
    // How many of the widest lines are kept: the view shapes them to learn their exact
    // width, since an estimate may miss by a few percent either way.
    static constexpr size_t kCandidates = 16;

    explicit WidestLineScan(QObject *parent = nullptr);

    // Starts over on `script` (which must outlive the scan or a later start/stop).
    void start(const ScriptText *script, AdvanceTable *advances);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    qreal widest() const { return m_widest; }
    // The widest lines by estimate, widest first.
    const std::vector<Candidate> &widestLines() const { return m_top; }
    // Completes the scan at once.
    void finishNow();

Q_SIGNALS:
    void finished(qreal widest);

private:
    // Scans until `budget` has run out; true when done.
    bool scan(const QElapsedTimer *budget);
    void step();
    void consider(qsizetype line, qreal estimate);

    QTimer m_timer;
    const ScriptText *m_script = nullptr;
    AdvanceTable *m_advances = nullptr;
    qsizetype m_line = 0;
    qsizetype m_column = 0;
    qreal m_lineWidth = 0;
    qreal m_widest = 0;
    std::vector<Candidate> m_top;
};

// Where the characters of one very long line stand, from summed advances: the x of every
// kBlockChars-th character, worked out only as far as asked.
class LongLineRuler {
public:
    static constexpr qsizetype kBlockChars = 1024;

    // The x of the first character of `block`.
    qreal blockX(QStringView line, AdvanceTable &advances, qsizetype block);
    // The block in which x falls (the last one for x past the end).
    qsizetype blockAt(QStringView line, AdvanceTable &advances, qreal x);
    qsizetype blockCount(QStringView line) const
    {
        return (line.size() + kBlockChars - 1) / kBlockChars;
    }

private:
    void extendTo(QStringView line, AdvanceTable &advances, qsizetype block);

    std::vector<qreal> m_blockX{0.0};
};
