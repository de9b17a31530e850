#include "run/stopoutcome.h"

namespace stopoutcome {

using StopOutcome = db::DbQuery::StopOutcome;

QStringList windowLines(StopOutcome outcome)
{
    switch (outcome) {
    case StopOutcome::None:
        return {};
    case StopOutcome::BeforeSending:
        return {stoppedLine(), stoppedBeforeSendingLine()};
    case StopOutcome::Acknowledged:
        return QStringList{stoppedLine()} + stoppedStaysLines();
    case StopOutcome::ConnectionCut:
        return QStringList{stoppedLine()} + stopCutStaysLines();
    }
    return {};
}

QString journalText(StopOutcome outcome)
{
    switch (outcome) {
    case StopOutcome::None:
        return QString();
    case StopOutcome::BeforeSending:
        return QStringLiteral("stopped at the user's request before the batch was sent; nothing "
                              "reached the server");
    case StopOutcome::Acknowledged:
        return QStringLiteral("stopped at the user's request; the server acknowledged the stop");
    case StopOutcome::ConnectionCut:
        return QStringLiteral("stopped at the user's request; the server did not acknowledge the "
                              "stop in time and the connection was cut, so the server may still "
                              "finish the statement it was running");
    }
    return QString();
}

} // namespace stopoutcome
