#include "app/cli/runreport.h"

#include <QStringList>

#include <algorithm>

namespace cli {

namespace {

QString secondsText(qint64 milliseconds)
{
    return QStringLiteral("%1 s").arg(double(milliseconds) / 1000.0, 0, 'f', 2);
}

const char *kindWord(CompanyOutcome::Kind kind)
{
    switch (kind) {
    case CompanyOutcome::Kind::Succeeded:
        return "succeeded";
    case CompanyOutcome::Kind::Failed:
        return "failed";
    case CompanyOutcome::Kind::Stopped:
        return "stopped";
    case CompanyOutcome::Kind::NotSent:
        return "not sent";
    case CompanyOutcome::Kind::NeverStarted:
        return "never started";
    }
    return "";
}

} // namespace

QString asSentence(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

QString outcomeLine(const Company &company, int number, int count, const CompanyOutcome &outcome)
{
    QString line = QStringLiteral("[%1/%2] \"%3\" (key %4, database %5): ")
                       .arg(number)
                       .arg(count)
                       .arg(company.name, company.key, company.database);
    switch (outcome.kind) {
    case CompanyOutcome::Kind::Succeeded:
        line += QStringLiteral("succeeded in %1.").arg(secondsText(outcome.milliseconds));
        break;
    case CompanyOutcome::Kind::Failed: {
        QString error = outcome.text.trimmed();
        if (!outcome.where.isEmpty())
            error = QStringLiteral("%1 (%2)").arg(error, outcome.where);
        line += QStringLiteral("failed in %1: %2")
                    .arg(secondsText(outcome.milliseconds), asSentence(error));
        break;
    }
    case CompanyOutcome::Kind::Stopped:
        line += QStringLiteral("stopped in %1: %2")
                    .arg(secondsText(outcome.milliseconds), asSentence(outcome.text));
        break;
    case CompanyOutcome::Kind::NotSent:
        line += QStringLiteral("not sent: %1").arg(asSentence(outcome.text));
        break;
    case CompanyOutcome::Kind::NeverStarted:
        line += QStringLiteral("never started.");
        break;
    }
    if (!outcome.whatStays.isEmpty())
        line += QLatin1Char(' ') + asSentence(outcome.whatStays);
    return line;
}

QString summaryLine(const QList<Company> &companies, const QList<CompanyOutcome> &outcomes)
{
    using Kind = CompanyOutcome::Kind;
    QStringList parts;
    for (const Kind kind :
         {Kind::Succeeded, Kind::Failed, Kind::Stopped, Kind::NotSent, Kind::NeverStarted}) {
        QStringList labels;
        for (qsizetype i = 0; i < companies.size(); ++i) {
            const Kind ended = i < outcomes.size() ? outcomes.at(i).kind : Kind::NeverStarted;
            if (ended == kind)
                labels.append(companyLabel(companies.at(i)));
        }
        if (!labels.isEmpty())
            parts.append(
                QStringLiteral("%1 %2 (%3)")
                    .arg(labels.size())
                    .arg(QLatin1String(kindWord(kind)), labels.join(QStringLiteral(", "))));
    }
    return QStringLiteral("Summary of %1 %2: %3.")
        .arg(companies.size())
        .arg(companies.size() == 1 ? QStringLiteral("company") : QStringLiteral("companies"),
             parts.join(QStringLiteral("; ")));
}

QString progressLine(const Company &company, int number, int count)
{
    return QStringLiteral("Running company %1 of %2: %3 ...")
        .arg(number)
        .arg(count)
        .arg(companyLabel(company));
}

ExitStatus exitStatusFor(const QList<CompanyOutcome> &outcomes)
{
    using Kind = CompanyOutcome::Kind;
    using Why = CompanyOutcome::NotSentWhy;
    auto is = [](Kind kind, Why why) {
        return [=](const CompanyOutcome &o) { return o.kind == kind && o.notSentWhy == why; };
    };
    if (outcomes.isEmpty())
        return NotAllSucceeded;
    if (std::any_of(outcomes.begin(), outcomes.end(), is(Kind::NotSent, Why::ScriptRefused)))
        return ScriptRefused;
    // Nothing reached a server, for want of a login (the companies after one may not have
    // started).
    const auto noLogin = is(Kind::NotSent, Why::NoLogin);
    if (std::any_of(outcomes.begin(), outcomes.end(), noLogin) &&
        std::all_of(outcomes.begin(), outcomes.end(), [&](const CompanyOutcome &o) {
            return noLogin(o) || o.kind == Kind::NeverStarted;
        }))
        return NoLoginAccepted;
    if (std::all_of(outcomes.begin(), outcomes.end(),
                    [](const CompanyOutcome &o) { return o.kind == Kind::Succeeded; }))
        return AllSucceeded;
    return NotAllSucceeded;
}

} // namespace cli
