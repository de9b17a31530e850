#include "components/scriptview/textposition.h"

#include <QTextBoundaryFinder>

namespace textposition {

namespace {
// Word boundaries are looked for this far around a position, so that a line of many
// megabytes costs no more than a short one.
constexpr qsizetype kWordWindow = 256;

struct Window {
    QStringView text;
    qsizetype offset; // column of text[0]
};

Window windowAround(QStringView line, qsizetype column)
{
    const qsizetype from = qMax<qsizetype>(0, column - kWordWindow);
    const qsizetype to = qMin(line.size(), column + kWordWindow);
    return {line.sliced(from, to - from), from};
}

QTextBoundaryFinder wordFinder(const Window &window)
{
    return QTextBoundaryFinder(QTextBoundaryFinder::Word, window.text.data(),
                               int(window.text.size()));
}

bool isBlank(QChar c)
{
    return c.isSpace();
}
} // namespace

TextPosition clamped(const ScriptText &script, TextPosition at)
{
    if (script.lineCount() == 0)
        return {};
    at.line = qBound<qsizetype>(0, at.line, script.lineCount() - 1);
    const QString line = script.line(at.line);
    at.column = qBound<qsizetype>(0, at.column, line.size());
    if (at.column > 0 && at.column < line.size() && line[at.column].isLowSurrogate() &&
        line[at.column - 1].isHighSurrogate())
        --at.column;
    return at;
}

TextPosition endOfText(const ScriptText &script)
{
    if (script.lineCount() == 0)
        return {};
    const qsizetype last = script.lineCount() - 1;
    return {last, script.lineLength(last)};
}

TextPosition nextCharacter(const ScriptText &script, TextPosition at)
{
    at = clamped(script, at);
    if (script.lineCount() == 0)
        return at;
    const QString line = script.line(at.line);
    if (at.column < line.size()) {
        const bool pair = line[at.column].isHighSurrogate() && at.column + 1 < line.size() &&
                          line[at.column + 1].isLowSurrogate();
        at.column += pair ? 2 : 1;
        return at;
    }
    if (at.line + 1 < script.lineCount())
        return {at.line + 1, 0};
    return at;
}

TextPosition previousCharacter(const ScriptText &script, TextPosition at)
{
    at = clamped(script, at);
    if (at.column > 0) {
        const QString line = script.line(at.line);
        const bool pair = at.column >= 2 && line[at.column - 1].isLowSurrogate() &&
                          line[at.column - 2].isHighSurrogate();
        at.column -= pair ? 2 : 1;
        return at;
    }
    if (at.line > 0)
        return {at.line - 1, script.lineLength(at.line - 1)};
    return at;
}

TextPosition nextWord(const ScriptText &script, TextPosition at)
{
    at = clamped(script, at);
    if (script.lineCount() == 0)
        return at;
    const QString line = script.line(at.line);
    if (at.column >= line.size())
        return nextCharacter(script, at);
    // Move to the next boundary that starts a word, or to the line's end.
    qsizetype column = at.column;
    while (column < line.size()) {
        const Window window = windowAround(line, column);
        QTextBoundaryFinder finder = wordFinder(window);
        finder.setPosition(int(column - window.offset));
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return {at.line, line.size()};
        column = window.offset + next;
        if (column >= line.size() || !isBlank(line[column]))
            return {at.line, qMin(column, line.size())};
    }
    return {at.line, line.size()};
}

TextPosition previousWord(const ScriptText &script, TextPosition at)
{
    at = clamped(script, at);
    if (at.column == 0)
        return previousCharacter(script, at);
    const QString line = script.line(at.line);
    qsizetype column = at.column;
    while (column > 0) {
        const Window window = windowAround(line, column);
        QTextBoundaryFinder finder = wordFinder(window);
        finder.setPosition(int(column - window.offset));
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            return {at.line, 0};
        column = window.offset + previous;
        if (column < line.size() && !isBlank(line[column]))
            return {at.line, column};
    }
    return {at.line, 0};
}

std::pair<qsizetype, qsizetype> wordAround(const ScriptText &script, TextPosition at)
{
    at = clamped(script, at);
    if (script.lineCount() == 0)
        return {0, 0};
    const QString line = script.line(at.line);
    if (line.isEmpty())
        return {0, 0};
    const qsizetype column = qMin(at.column, line.size() - 1);
    const Window window = windowAround(line, column);
    const int inWindow = int(column - window.offset);
    QTextBoundaryFinder finder = wordFinder(window);
    finder.setPosition(inWindow);
    qsizetype first = finder.isAtBoundary() ? inWindow : finder.toPreviousBoundary();
    finder.setPosition(inWindow);
    qsizetype last = finder.toNextBoundary();
    if (first < 0)
        first = 0;
    if (last < 0)
        last = window.text.size();
    return {window.offset + first, window.offset + last};
}

QString textBetween(const ScriptText &script, TextPosition a, TextPosition b)
{
    if (script.lineCount() == 0)
        return QString();
    a = clamped(script, a);
    b = clamped(script, b);
    if (b < a)
        std::swap(a, b);
    if (a.line == b.line)
        return script.line(a.line).sliced(a.column, b.column - a.column);
    qsizetype size = script.lineLength(a.line) - a.column + b.column;
    for (qsizetype l = a.line + 1; l < b.line; ++l)
        size += script.lineLength(l) + 1;
    QString text;
    text.reserve(size + 1);
    text += script.line(a.line).sliced(a.column);
    for (qsizetype l = a.line + 1; l <= b.line; ++l) {
        text += QLatin1Char('\n');
        const QString line = script.line(l);
        text += l == b.line ? line.first(b.column) : line;
    }
    return text;
}

} // namespace textposition
