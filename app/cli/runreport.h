#pragma once

#include "app/cli/companychoice.h"

#include <QList>
#include <QString>

namespace cli {

// How the script ended on one company, as the command line tells it.
struct CompanyOutcome {
    enum class Kind { Succeeded, Failed, Stopped, NotSent, NeverStarted };
    // Why a run was not sent, where that decides the exit status.
    enum class NotSentWhy { Other, NoLogin, ScriptRefused };

    Kind kind = Kind::NeverStarted;
    NotSentWhy notSentWhy = NotSentWhy::Other;
    // Failed: the first error's text; stopped: what the stop did; not sent: why.
    QString text;
    // Failed: where the first error was, such as "file line 14"; empty when not known.
    QString where;
    // What stays of the script in the database, where the run can say (all or nothing).
    QString whatStays;
    qint64 milliseconds = 0;
};

// `text` trimmed, ending in one full stop, whatever it ended in.
QString asSentence(QString text);

// The exit statuses of the command line.
enum ExitStatus {
    AllSucceeded = 0,
    NotAllSucceeded = 1, // a company failed, was stopped, was not sent or never started
    UsageError = 2,
    NoLoginAccepted = 3,
    ScriptRefused = 4,
    SetupFileMissing = 5,
};

// One line for a company as its run ends:
// `[2/3] "name" (key 2, database Company2): failed in 0.35 s: text (file line 14). stays`
QString outcomeLine(const Company &company, int number, int count, const CompanyOutcome &outcome);

// The last line: how many companies ended how, naming them.
QString summaryLine(const QList<Company> &companies, const QList<CompanyOutcome> &outcomes);

// For a terminal, while a company runs: `Running company 2 of 3: "name" (key 2)...`
QString progressLine(const Company &company, int number, int count);

// 0 when every company succeeded; 4 when the script was refused; 3 when nothing reached a
// server for want of a login; 1 otherwise (also for no company at all).
ExitStatus exitStatusFor(const QList<CompanyOutcome> &outcomes);

} // namespace cli
