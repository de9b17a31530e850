#include "app/cli/commandlinerun.h"

#include "app/cli/companychoice.h"
#include "app/cli/runreport.h"
#include "app/companylist.h"
#include "app/defaultalias.h"
#include "connection/dbconnection.h"
#include "connection/dberror.h"
#include "connection/dbtable.h"
#include "connection/serverconnection.h"
#include "connection/setupfile.h"
#include "run/runjournal.h"
#include "run/scriptrun.h"
#include "script/scriptfile.h"
#include "toolkit/console.h"
#include "toolkit/failure.h"
#include "toolkit/stopsignal.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace cli {

namespace {

void printLine(std::FILE *stream, const QString &line)
{
    toolkit::printText(stream, line + QLatin1Char('\n'));
}

int refuse(ExitStatus status, const QString &why)
{
    printLine(stderr, why);
    return status;
}

// A test connection of the logins' attempts: the command line waits where it stands.
class PlainConnectionAttempt : public db::ConnectionAttempt {
public:
    void setLoginPrompt(bool prompt) override { m_connection.setLoginPrompt(prompt); }
    void setConnectionString(const QString &text) override
    {
        m_connection.setConnectionString(text);
    }
    void open() override { m_connection.open(); }
    void close() override { m_connection.close(); }

private:
    db::DbConnection m_connection;
};

const QString noLoginText = QStringLiteral(
    "No login was accepted by the server: the set-up file's login, the fallback login and "
    "integrated security were refused. Run Setup.exe to set the connection up.");

// How the run unit's result reads on the command line.
CompanyOutcome outcomeOf(const run::RunResult &result)
{
    using Kind = run::RunResult::Kind;
    using Reason = run::RunResult::NotSentReason;
    CompanyOutcome outcome;
    outcome.milliseconds = result.durationMs;
    outcome.text = result.message;
    outcome.whatStays = result.whatStays;
    switch (result.kind) {
    case Kind::Succeeded:
        outcome.kind = CompanyOutcome::Kind::Succeeded;
        break;
    case Kind::Failed:
        outcome.kind = CompanyOutcome::Kind::Failed;
        if (result.fileLine)
            outcome.where = QStringLiteral("file line %1").arg(*result.fileLine);
        else if (!result.module.isEmpty())
            outcome.where =
                QStringLiteral("in %1, line %2").arg(result.module).arg(result.moduleLine);
        break;
    case Kind::Stopped:
        outcome.kind = CompanyOutcome::Kind::Stopped;
        break;
    case Kind::NotSent:
        outcome.kind = CompanyOutcome::Kind::NotSent;
        if (result.notSent == Reason::NoLogin) {
            outcome.notSentWhy = CompanyOutcome::NotSentWhy::NoLogin;
            outcome.text = noLoginText;
        } else if (result.notSent == Reason::BatchTooLarge ||
                   result.notSent == Reason::BlankScript) {
            outcome.notSentWhy = CompanyOutcome::NotSentWhy::ScriptRefused;
        }
        break;
    }
    return outcome;
}

// The script's run on one company, waited for here; `*current` is the run meanwhile, for a
// stop asked for.
run::RunResult runOnCompany(const ScriptText &script, const db::ConnectionParams &params,
                            const Company &company, const run::RunSettings &settings,
                            run::ScriptRun **current)
{
    run::RunInput input;
    input.script = script;
    input.connection = params;
    input.company = {company.key, company.name, company.database, {}};
    input.settings = settings;
    auto *scriptRun = new run::ScriptRun(std::move(input));
    run::RunResult result;
    QEventLoop loop;
    QObject::connect(scriptRun, &run::ScriptRun::finished, &loop, [&](const run::RunResult &ended) {
        result = ended;
        loop.quit();
    });
    *current = scriptRun;
    scriptRun->start();
    loop.exec();
    *current = nullptr;
    delete scriptRun;
    return result;
}

int runRequest(const RunRequest &request)
{
    // The set-up file, as the window reads it at start.
    db::ConnectionParams params;
    if (db::readSetupFile(params) == db::SetupFileResult::Missing)
        return refuse(SetupFileMissing,
                      QStringLiteral("File Not Found InitPrg.txt: the set-up file %1 is missing. "
                                     "Nothing was sent.")
                          .arg(db::setupFileFirstName()));

    // The script, read once before anything is sent, as the window loads it.
    ScriptText script;
    try {
        script = scriptfile::load(request.scriptPath);
    } catch (const toolkit::Failure &e) {
        return refuse(ScriptRefused,
                      QStringLiteral("The script %1 was refused: %2 Nothing was sent.")
                          .arg(request.scriptPath, asSentence(e.message())));
    }
    if (run::isBlankScript(script))
        return refuse(ScriptRefused, QStringLiteral("The script %1 holds nothing to run. Nothing "
                                                    "was sent.")
                                         .arg(request.scriptPath));

    run::RunSettings settings;
    try {
        settings = run::settingsFromFile();
    } catch (const toolkit::Failure &e) {
        return refuse(NotAllSucceeded,
                      asSentence(e.message()) + QStringLiteral(" Nothing was sent."));
    }
    settings.allOrNothing = request.allOrNothing;

    const QString notice = db::unusedFallbackLoginNotice(settings.fallback);
    if (!notice.isEmpty())
        printLine(stderr, notice);

    // A login and the company list, as the window's start finds them.
    db::ServerConnectionEnv env;
    env.makeTestConnection = []() -> std::unique_ptr<db::ConnectionAttempt> {
        return std::make_unique<PlainConnectionAttempt>();
    };
    env.showMessage = [](const QString &) {}; // said in English below
    env.fallback = settings.fallback;
    const QString connectionString = db::BuildConnectionString(
        params.ServerName, params.LoginName, params.Password, params.IntegratedFlag, env);
    if (connectionString.isEmpty())
        return refuse(NoLoginAccepted, noLoginText + QStringLiteral(" Nothing was sent."));

    CompanyChoice choice;
    {
        db::DbConnection connection;
        configureCompanyConnection(connection);
        db::DbTable aliases;
        configureCompanyTable(aliases, connection);
        try {
            connection.setConnectionString(connectionString);
            aliases.open();
        } catch (const toolkit::Failure &e) {
            return refuse(NotAllSucceeded,
                          QStringLiteral("The company list could not be read: %1 Nothing was "
                                         "sent.")
                              .arg(asSentence(e.message())));
        }
        choice = chooseCompanies(aliases, request.companies, request.allCompanies,
                                 readDefaultAliasKey(defaultAliasFileName()));
        connection.close();
    }
    if (!choice.refusal.isEmpty())
        return refuse(UsageError, choice.refusal);

    // From here a Ctrl+C stops the company being run, as the window's stop does.
    toolkit::StopSignal stopSignal;
    bool stopAsked = false;
    run::ScriptRun *current = nullptr;
    QObject::connect(&stopSignal, &toolkit::StopSignal::requested, [&] {
        stopAsked = true;
        if (current)
            current->stop();
    });
    const bool terminal = toolkit::isTerminal(stdout);
    const int count = int(choice.companies.size());
    QList<CompanyOutcome> outcomes;
    bool toldElsewhere = false;
    for (int i = 0; i < count; ++i) {
        // A Ctrl+C that came after the last company ended is seen before the next starts.
        QCoreApplication::processEvents();
        if (stopAsked)
            break;
        const Company &company = choice.companies.at(i);
        const QString progress = progressLine(company, i + 1, count);
        if (terminal)
            toolkit::printText(stdout, progress);
        const run::RunResult result = runOnCompany(script, params, company, settings, &current);
        if (terminal) // the progress line gives way to the company's line
            toolkit::printText(stdout, QLatin1Char('\r') + QString(progress.size(), u' ') +
                                           QLatin1Char('\r'));
        const CompanyOutcome outcome = outcomeOf(result);
        outcomes.append(outcome);
        printLine(stdout, outcomeLine(company, i + 1, count, outcome));
        if (!result.journal.error.isEmpty())
            printLine(stderr, result.journal.error);
        // Where the journal went, when not beside the program: told once.
        const QString elsewhere = runjournal::elsewhereNotice(result.journal);
        if (!elsewhere.isEmpty() && !toldElsewhere) {
            printLine(stderr, elsewhere);
            toldElsewhere = true;
        }
        if (request.stopOnError && outcome.kind != CompanyOutcome::Kind::Succeeded)
            break;
    }
    printLine(stdout, summaryLine(choice.companies, outcomes));
    QList<CompanyOutcome> all = outcomes;
    while (all.size() < choice.companies.size())
        all.append(CompanyOutcome{});
    return exitStatusFor(all);
}

} // namespace

int runFromCommandLine(const RunRequest &request)
{
    // What no step above answers for itself still ends the program with a message, never
    // through Qt's frames.
    try {
        return runRequest(request);
    } catch (const std::exception &e) {
        printLine(stderr,
                  QStringLiteral("The command line failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        printLine(stderr, QStringLiteral("The command line failed for an unknown reason."));
    }
    return NotAllSucceeded;
}

} // namespace cli
