#pragma once

#include "run/runresult.h"

#include <QString>
#include <QStringList>

// What the outcome window says about a run, exactly as the product shows it: the window
// shows these lines, and the run journal records them as its Outcome.
namespace outcometext {

// The success window's line.
inline QString successLine()
{
    return QStringLiteral("عمليات با موفقيت انجام شد");
}
// The failure window's first line, its "error =" line, and the start of the line that tells
// where in the file the script failed.
inline QString failureLine()
{
    return QStringLiteral("عمليات با موفقيت انجام نشد");
}
inline QString errorEqualsLine()
{
    return QStringLiteral("خطا =");
}
inline QString lineEqualsLine()
{
    return QStringLiteral("سطر =");
}
// After the error's text, when a run all or nothing kept nothing of the script.
QString nothingStayedLine();

// The outcome window's lines for `result`, without empty lines at the end: the success
// line; or the failure line, "error =", the failure's text (for a stop: that it was
// stopped at the user's request and what stays done) and, when the failure names a line of
// the file, "line = N". Nothing for a blank script, which is no run.
QStringList outcomeLines(const run::RunResult &result);

} // namespace outcometext
