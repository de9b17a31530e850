#include "run/scriptcommand.h"

#include "connection/blanktext.h"

#include <QThread>

#include <algorithm>

namespace scriptcommand {

namespace {

// The driver's line field is 16 bits wide.
constexpr qsizetype kLineFieldRange = 65536;

} // namespace

namespace detail {

int batchWriters()
{
    // More threads than four gain little: they then share the memory's bandwidth.
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

} // namespace detail

bool isSeparatorLine(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && db::isBlankCode(line.at(begin)))
        ++begin;
    while (end > begin && db::isBlankCode(line.at(end - 1)))
        --end;
    if (end - begin != 2)
        return false;
    // Only A-Z fold: a letter that merely looks like g or o elsewhere in Unicode must not match.
    const char16_t g = line.at(begin).unicode();
    const char16_t o = line.at(begin + 1).unicode();
    return (g == u'g' || g == u'G') && (o == u'o' || o == u'O');
}

namespace {

// The rest of a line read in code, from `from`.
LexState lexCode(QStringView line, qsizetype from, qsizetype *next)
{
    const qsizetype size = line.size();
    for (qsizetype i = from; i < size; ++i) {
        switch (line.at(i).unicode()) {
        case u'\'':
            *next = i + 1;
            return {LexState::Kind::String, 0};
        case u'"':
            *next = i + 1;
            return {LexState::Kind::QuotedName, 0};
        case u'[':
            *next = i + 1;
            return {LexState::Kind::BracketName, 0};
        case u'-':
            if (i + 1 < size && line.at(i + 1) == u'-') {
                *next = size; // the comment runs to the line's end
                return {};
            }
            break;
        case u'/':
            if (i + 1 < size && line.at(i + 1) == u'*') {
                *next = i + 2;
                return {LexState::Kind::BlockComment, 1};
            }
            break;
        default:
            break;
        }
    }
    *next = size;
    return {};
}

} // namespace

LexState lexLine(LexState state, QStringView line)
{
    using Kind = LexState::Kind;
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size) {
        switch (state.kind) {
        case Kind::Code:
            state = lexCode(line, i, &i);
            break;
        case Kind::String:
        case Kind::QuotedName: {
            // A doubled quote closes and opens again at once: the same state either way.
            const QChar quote = state.kind == Kind::String ? u'\'' : u'"';
            const qsizetype end = line.indexOf(quote, i);
            if (end < 0)
                return state;
            state = {};
            i = end + 1;
            break;
        }
        case Kind::BracketName: {
            const qsizetype end = line.indexOf(u']', i);
            if (end < 0)
                return state;
            if (end + 1 < size && line.at(end + 1) == u']') {
                i = end + 2; // "]]" is a bracket inside the name
                break;
            }
            state = {};
            i = end + 1;
            break;
        }
        case Kind::BlockComment: {
            // Only the comment marks count inside a comment: quotes and "--" do not.
            qsizetype k = i;
            while (k + 1 < size) {
                const QChar c = line.at(k);
                if (c == u'/' && line.at(k + 1) == u'*') {
                    ++state.commentDepth;
                    k += 2;
                } else if (c == u'*' && line.at(k + 1) == u'/') {
                    k += 2;
                    if (--state.commentDepth == 0) {
                        state = {};
                        break;
                    }
                } else {
                    ++k;
                }
            }
            if (state.kind == Kind::BlockComment)
                return state;
            i = k;
            break;
        }
        }
    }
    return state;
}

ScriptCommand buildScriptCommand(const ScriptText &script)
{
    return buildScriptCommand(
        script.lineCount(),
        [&script, buffer = QString()](qsizetype i) mutable { return script.line(i, buffer); },
        script.sharedText());
}

std::optional<qsizetype> fileLineOfBatchLine(int reportedLine, qsizetype batchLineCount,
                                             const QList<qsizetype> &droppedLines)
{
    if (reportedLine <= 0 || reportedLine > batchLineCount)
        return std::nullopt;
    // Line L and line L + 65,536 look the same through the driver.
    if (reportedLine + kLineFieldRange <= batchLineCount)
        return std::nullopt;
    qsizetype fileLine = reportedLine;
    for (const qsizetype dropped : droppedLines) {
        if (dropped > fileLine)
            break;
        ++fileLine;
    }
    return fileLine;
}

} // namespace scriptcommand
