#include "app/cli/arguments.h"

#include <algorithm>

namespace cli {

namespace {

const QString runOption = QStringLiteral("--run");
const QString companyOption = QStringLiteral("--company");
const QString allCompaniesOption = QStringLiteral("--all-companies");
const QString allOrNothingOption = QStringLiteral("--all-or-nothing");
const QString stopOnErrorOption = QStringLiteral("--stop-on-error");
const QString helpOption = QStringLiteral("--help");

// The option an argument names, its value cut off when written "--option=value".
QString optionOf(const QString &argument)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    return equals < 0 ? argument : argument.left(equals);
}

bool isOurs(const QString &argument)
{
    const QString option = optionOf(argument);
    return option == runOption || option == companyOption || option == allCompaniesOption ||
           option == allOrNothingOption || option == stopOnErrorOption || option == helpOption ||
           argument == QLatin1String("-h");
}

ParsedArguments usage(const QString &error)
{
    ParsedArguments parsed;
    parsed.mode = ParsedArguments::Mode::Usage;
    parsed.error = error;
    return parsed;
}

} // namespace

ParsedArguments parseArguments(const QStringList &arguments)
{
    ParsedArguments parsed;
    if (std::none_of(arguments.begin(), arguments.end(), isOurs))
        return parsed;
    // Help wins wherever it stands, also where it could be an option's value.
    if (arguments.contains(helpOption) || arguments.contains(QStringLiteral("-h"))) {
        parsed.mode = ParsedArguments::Mode::Help;
        return parsed;
    }
    RunRequest &request = parsed.request;
    bool runGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const QString option = optionOf(argument);
        const bool inlineValue = option.size() < argument.size();
        // An option's value: after "=", or the next argument.
        auto value = [&](QString *out) {
            if (inlineValue) {
                *out = argument.mid(option.size() + 1);
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            *out = arguments.at(++i);
            return true;
        };
        if (option == runOption) {
            if (runGiven)
                return usage(QStringLiteral("--run is given twice: one script a run."));
            if (!value(&request.scriptPath) || request.scriptPath.isEmpty())
                return usage(QStringLiteral("--run needs the script file's path."));
            runGiven = true;
        } else if (option == companyOption) {
            QString name;
            if (!value(&name) || name.isEmpty())
                return usage(QStringLiteral("--company needs a company's key or name."));
            request.companies.append(name);
        } else if (!inlineValue && option == allCompaniesOption) {
            request.allCompanies = true;
        } else if (!inlineValue && option == allOrNothingOption) {
            request.allOrNothing = true;
        } else if (!inlineValue && option == stopOnErrorOption) {
            request.stopOnError = true;
        } else {
            return usage(QStringLiteral("Unknown argument \"%1\".").arg(argument));
        }
    }
    if (!runGiven)
        return usage(QStringLiteral("--run FILE is missing: which script should run?"));
    if (request.allCompanies && !request.companies.isEmpty())
        return usage(QStringLiteral("--all-companies and --company exclude each other."));
    parsed.mode = ParsedArguments::Mode::Run;
    return parsed;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: script-runner --run FILE [--company NAME]... [--all-companies]\n"
        "                     [--all-or-nothing] [--stop-on-error]\n"
        "       script-runner --check-journal JOURNAL\n"
        "       script-runner --help\n"
        "\n"
        "Runs the script FILE on companies of the company list, as the window runs it, and\n"
        "prints one line per company and a summary. No window opens.\n"
        "\n"
        "  --company NAME     the company whose key (AliasID) or name (DatabaseDesc) is NAME;\n"
        "                     may be given again for more companies. Without it and without\n"
        "                     --all-companies: the company the window starts on.\n"
        "  --all-companies    every company of the list, in the list's order.\n"
        "  --all-or-nothing   each company's run inside one transaction: committed when the\n"
        "                     script succeeded, rolled back on any error or stop.\n"
        "  --stop-on-error    no further company after one that did not succeed.\n"
        "\n"
        "Ctrl+C stops the company being run and starts no other.\n"
        "\n"
        "Exit status: 0 every company succeeded; 1 a company failed, was stopped or did not\n"
        "run; 2 a usage error; 3 no login was accepted; 4 the script was refused; 5 the\n"
        "set-up file InitPrg.txt is missing.\n");
}

} // namespace cli
