#include "run/outcometext.h"

#include "run/stopoutcome.h"

namespace outcometext {

QString nothingStayedLine()
{
    return QStringLiteral("هيچ تغييري از اين اسكريپت در بانك اطلاعاتي باقي نماند.");
}

namespace {

// What a run all or nothing adds to the error's text: that nothing stayed, or what did.
QString whatStaysAfter(const run::RunResult &result)
{
    if (!result.allOrNothing)
        return {};
    if (result.nothingStayed)
        return QLatin1Char(' ') + nothingStayedLine();
    return result.whatStays.isEmpty() ? QString() : QLatin1Char(' ') + result.whatStays;
}

} // namespace

QStringList outcomeLines(const run::RunResult &result)
{
    using Kind = run::RunResult::Kind;
    if (result.kind == Kind::Succeeded)
        return {successLine()};
    if (result.notSent == run::RunResult::NotSentReason::BlankScript)
        return {};
    // The program does not know which statement a stop reached: no line. What stays is the
    // server's (stopoutcome), or, for a run all or nothing, what its transaction left.
    if (result.kind == Kind::Stopped && !result.allOrNothing)
        return QStringList{failureLine(), errorEqualsLine()} +
               stopoutcome::windowLines(result.stop);
    if (result.kind == Kind::Stopped)
        return {failureLine(), errorEqualsLine(),
                stopoutcome::stoppedLine() + QLatin1Char(' ') + result.message +
                    whatStaysAfter(result)};
    QStringList lines{failureLine(), errorEqualsLine(), result.message + whatStaysAfter(result)};
    if (result.fileLine)
        lines << lineEqualsLine() + QLatin1Char(' ') + QString::number(*result.fileLine);
    return lines;
}

} // namespace outcometext
