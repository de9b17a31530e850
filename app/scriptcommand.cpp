#include "app/scriptcommand.h"

#include "connection/blanktext.h"

namespace scriptcommand {

namespace {

bool isBlankCode(QChar c)
{
    return c.unicode() <= 32;
}

// The driver's line field is 16 bits wide.
constexpr qsizetype kLineFieldRange = 65536;

} // namespace

bool isSeparatorLine(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlankCode(line.at(begin)))
        ++begin;
    while (end > begin && isBlankCode(line.at(end - 1)))
        --end;
    if (end - begin != 2)
        return false;
    // Only A-Z fold: a letter that merely looks like g or o elsewhere in Unicode must not match.
    const char16_t g = line.at(begin).unicode();
    const char16_t o = line.at(begin + 1).unicode();
    return (g == u'g' || g == u'G') && (o == u'o' || o == u'O');
}

bool holdsOnlyBlanks(QStringView text)
{
    return db::holdsOnlyBlanks(text);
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
