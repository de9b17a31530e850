#include "script/scripttext.h"

#include "toolkit/codepage.h"
#include "toolkit/failure.h"
#include "toolkit/textdecoding.h"

#include <algorithm>
#include <cstring>

namespace {
// Line breaks as the index splits the text. A break in the last character is not counted:
// it starts no line.
struct BreakCounts {
    qsizetype lineFeeds = 0;
    qsizetype loneCarriageReturns = 0; // CR not followed by LF
};

template <typename Char> BreakCounts breakCountsOf(const Char *chars, qsizetype size)
{
    // Counted a block at a time into byte-wide counters: a loop of fixed length over small
    // counters is one the compiler turns into vector instructions, and that goes about
    // fifteen times as fast as counting character by character.
    constexpr qsizetype kBlock = 64;
    // Counts the breaks of [from, to), each of whose characters has one after it.
    const auto count = [chars](qsizetype from, qsizetype to, auto &lineFeeds,
                               auto &loneCarriageReturns) {
        for (qsizetype k = from; k < to; ++k) {
            lineFeeds += chars[k] == u'\n';
            loneCarriageReturns += (chars[k] == u'\r') & (chars[k + 1] != u'\n');
        }
    };
    BreakCounts counts;
    qsizetype i = 0;
    for (; i + kBlock < size; i += kBlock) {
        unsigned char lineFeeds = 0;
        unsigned char loneCarriageReturns = 0;
        count(i, i + kBlock, lineFeeds, loneCarriageReturns);
        counts.lineFeeds += lineFeeds;
        counts.loneCarriageReturns += loneCarriageReturns;
    }
    count(i, size - 1, counts.lineFeeds, counts.loneCarriageReturns);
    return counts;
}

// The next line feed at or after `from`, or -1, through the library's vectorized search.
qsizetype findLineFeed(const char16_t *chars, qsizetype size, qsizetype from)
{
    return QStringView(chars, size).indexOf(u'\n', from);
}

qsizetype findLineFeed(const unsigned char *chars, qsizetype size, qsizetype from)
{
    const void *found = std::memchr(chars + from, '\n', size_t(size - from));
    return found ? static_cast<const unsigned char *>(found) - chars : -1;
}

// Where each line starts, and the longest line's length. `Char` is char16_t for UTF-16 and
// unsigned char for cp1256 bytes, whose line breaks are the same codes.
template <typename Char>
void indexLines(const Char *chars, qsizetype size, std::vector<quint32> &starts,
                qsizetype &longestLine)
{
    if (size == 0)
        return;
    // The index is allocated once at its exact size: a growing vector would hold up to
    // twice the room, and both copies while it moves.
    const BreakCounts breaks = breakCountsOf(chars, size);
    starts.reserve(size_t(1 + breaks.lineFeeds + breaks.loneCarriageReturns));
    starts.push_back(0);
    qsizetype lineStart = 0;
    const auto endLine = [&](qsizetype lineEnd, qsizetype next) {
        longestLine = qMax(longestLine, lineEnd - lineStart);
        lineStart = next;
        if (lineStart < size) // a break at the very end starts no line
            starts.push_back(quint32(lineStart));
    };
    if (breaks.loneCarriageReturns == 0 && chars[size - 1] != u'\r') {
        // Every break is LF or CR LF, as in nearly every script: the line feeds are found
        // with a vectorized search rather than a look at each character.
        for (qsizetype lf = findLineFeed(chars, size, 0); lf >= 0;
             lf = findLineFeed(chars, size, lineStart))
            endLine(lf > lineStart && chars[lf - 1] == u'\r' ? lf - 1 : lf, lf + 1);
    } else {
        for (qsizetype i = 0; i < size; ++i) {
            const Char c = chars[i];
            if (c > u'\r' || (c != u'\n' && c != u'\r'))
                continue;
            const qsizetype lineEnd = i;
            if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
                ++i;
            endLine(lineEnd, i + 1);
        }
    }
    if (lineStart < size)
        longestLine = qMax(longestLine, size - lineStart);
}

void checkLength(qsizetype size)
{
    if (size > ScriptText::kMaxCharacters)
        throw toolkit::Failure(
            QStringLiteral("A text of %1 characters is too long to show.").arg(size));
}
} // namespace

ScriptText ScriptText::fromText(QString text)
{
    checkLength(text.size());
    ScriptText script;
    script.m_text = std::move(text);
    indexLines(reinterpret_cast<const char16_t *>(script.m_text.constData()), script.m_text.size(),
               script.m_starts, script.m_longestLine);
    return script;
}

ScriptText ScriptText::fromCp1256(QByteArray bytes)
{
    checkLength(bytes.size());
    ScriptText script;
    script.m_bytes = std::move(bytes);
    script.m_holdsBytes = true;
    script.m_longLine = std::make_shared<LongLine>();
    indexLines(reinterpret_cast<const unsigned char *>(script.m_bytes.constData()),
               script.m_bytes.size(), script.m_starts, script.m_longestLine);
    return script;
}

std::pair<qsizetype, qsizetype> ScriptText::lineSpan(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < lineCount());
    const qsizetype start = m_starts[size_t(index)];
    qsizetype end = index + 1 < lineCount() ? m_starts[size_t(index + 1)] : size();
    // Take the line break off: LF, CR LF or a lone CR. A line itself never ends in CR,
    // since a CR always ends a line.
    if (end > start && at(end - 1) == u'\n')
        --end;
    if (end > start && at(end - 1) == u'\r')
        --end;
    return {start, end};
}

QString ScriptText::line(qsizetype index) const
{
    const auto [start, end] = lineSpan(index);
    if (!m_holdsBytes)
        return QString::fromRawData(m_text.constData() + start, end - start);
    if (end - start < kRememberedLineChars) {
        QString text;
        line(index, text);
        return text;
    }
    // A long line is asked for again at each paint and scroll: decoded once.
    const std::lock_guard lock(m_longLine->mutex);
    if (m_longLine->index != index) {
        m_longLine->index = -1;
        m_longLine->text = QString();
        line(index, m_longLine->text);
        m_longLine->index = index;
    }
    return m_longLine->text;
}

QStringView ScriptText::line(qsizetype index, QString &buffer) const
{
    const auto [start, end] = lineSpan(index);
    if (!m_holdsBytes)
        return QStringView(m_text).sliced(start, end - start);
    buffer.resize(end - start);
    toolkit::decodeCp1256(QByteArrayView(m_bytes).sliced(start, end - start),
                          reinterpret_cast<char16_t *>(buffer.data()));
    return buffer;
}

qsizetype ScriptText::lineLength(qsizetype index) const
{
    const auto [start, end] = lineSpan(index);
    return end - start;
}

QChar ScriptText::at(qsizetype position) const
{
    if (!m_holdsBytes)
        return m_text.at(position);
    return QChar(toolkit::cp1256Characters()[static_cast<unsigned char>(m_bytes.at(position))]);
}

qsizetype ScriptText::lineAt(qsizetype position) const
{
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), quint64(position));
    return qMax<qsizetype>(0, qsizetype(after - m_starts.begin()) - 1);
}
