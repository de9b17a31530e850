#include "components/scriptview/scripttext.h"

ScriptText ScriptText::fromText(QString text)
{
    ScriptText script;
    script.m_text = std::move(text);
    const auto *const chars = reinterpret_cast<const char16_t *>(script.m_text.constData());
    const qsizetype size = script.m_text.size();
    if (size == 0)
        return script;

    script.m_starts.reserve(size_t(size / 64 + 16));
    script.m_starts.push_back(0);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        if (c > u'\r' || (c != u'\n' && c != u'\r'))
            continue;
        qsizetype lineEnd = i;
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        script.m_longestLine = qMax(script.m_longestLine, lineEnd - lineStart);
        lineStart = i + 1;
        if (lineStart < size) // a break at the very end starts no line
            script.m_starts.push_back(lineStart);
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
