#include "run/outcometext.h"

namespace outcometext {

QStringList outcomeLines(const run::RunResult &result)
{
    using Kind = run::RunResult::Kind;
    if (result.kind == Kind::Succeeded)
        return {successLine()};
    if (result.notSent == run::RunResult::NotSentReason::BlankScript)
        return {};
    // The program does not know which statement a stop reached: no line.
    if (result.kind == Kind::Stopped)
        return {failureLine(), errorEqualsLine(),
                stoppedAtYourRequest() + QLatin1Char(' ') + result.message};
    QStringList lines{failureLine(), errorEqualsLine(), result.message};
    if (result.fileLine)
        lines << lineEqualsLine() + QLatin1Char(' ') + QString::number(*result.fileLine);
    return lines;
}

} // namespace outcometext
