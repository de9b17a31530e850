#include "components/scriptview/scripttext.h"

#include "toolkit/failure.h"

#include <algorithm>

namespace {
// Line breaks as fromText() splits the text, counted in a pass the compiler can vectorize.
// A break in the last character is not counted: it starts no line.
struct BreakCounts {
    qsizetype lineFeeds = 0;
    qsizetype loneCarriageReturns = 0; // CR not followed by LF
};

BreakCounts breakCountsOf(const char16_t *chars, qsizetype size)
{
    BreakCounts counts;
    for (qsizetype i = 0; i + 1 < size; ++i) {
        counts.lineFeeds += chars[i] == u'\n';
        counts.loneCarriageReturns += (chars[i] == u'\r') & (chars[i + 1] != u'\n');
    }
    return counts;
}
} // namespace

ScriptText ScriptText::fromText(QString text)
{
    ScriptText script;
    script.m_text = std::move(text);
    const auto *const chars = reinterpret_cast<const char16_t *>(script.m_text.constData());
    const qsizetype size = script.m_text.size();
    if (size == 0)
        return script;
    if (size > kMaxCharacters)
        throw toolkit::Failure(
            QStringLiteral("A text of %1 characters is too long to show.").arg(size));

    // The index is allocated once at its exact size: a growing vector would hold up to
    // twice the room, and both copies while it moves.
    const BreakCounts breaks = breakCountsOf(chars, size);
    script.m_starts.reserve(size_t(1 + breaks.lineFeeds + breaks.loneCarriageReturns));
    script.m_starts.push_back(0);
    qsizetype lineStart = 0;
    const auto endLine = [&](qsizetype lineEnd, qsizetype next) {
        script.m_longestLine = qMax(script.m_longestLine, lineEnd - lineStart);
        lineStart = next;
        if (lineStart < size) // a break at the very end starts no line
            script.m_starts.push_back(quint32(lineStart));
    };
    if (breaks.loneCarriageReturns == 0 && chars[size - 1] != u'\r') {
        // Every break is LF or CR LF, as in nearly every script: the line feeds are found
        // with Qt's vectorized search rather than a look at each character.
        const QStringView all(script.m_text);
        for (qsizetype lf = all.indexOf(u'\n'); lf >= 0; lf = all.indexOf(u'\n', lineStart))
            endLine(lf > lineStart && chars[lf - 1] == u'\r' ? lf - 1 : lf, lf + 1);
    } else {
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = chars[i];
            if (c > u'\r' || (c != u'\n' && c != u'\r'))
                continue;
            const qsizetype lineEnd = i;
            if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
                ++i;
            endLine(lineEnd, i + 1);
        }
    }
    if (lineStart < size)
        script.m_longestLine = qMax(script.m_longestLine, size - lineStart);
    return script;
}

QStringView ScriptText::line(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < lineCount());
    const qsizetype start = m_starts[size_t(index)];
    qsizetype end = index + 1 < lineCount() ? m_starts[size_t(index + 1)] : m_text.size();
    // Take the line break off: LF, CR LF or a lone CR. A line itself never ends in CR,
    // since a CR always ends a line.
    if (end > start && m_text.at(end - 1) == u'\n')
        --end;
    if (end > start && m_text.at(end - 1) == u'\r')
        --end;
    return QStringView(m_text).sliced(start, end - start);
}

qsizetype ScriptText::lineAt(qsizetype position) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), quint64(position));
    return qMax<qsizetype>(0, qsizetype(after - m_starts.begin()) - 1);
}
