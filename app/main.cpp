#include "app/cli/arguments.h"
#include "app/cli/commandlinerun.h"
#include "app/cli/runreport.h"
#include "app/startupwindows.h"
#include "run/journalcheck.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/console.h"
#include "toolkit/filesizelimit.h"
#include "toolkit/guardedapplication.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    // A write past the file-size limit fails and is reported; it never ends the program in
    // the middle of a record or a settings file.
    toolkit::ignoreFileSizeLimitSignal();

    // `--check-journal FILE` checks a run journal and ends; it needs no window.
    if (const std::optional<int> exitCode = journalcheck::runCommandLine(argc, argv))
        return *exitCode;

    // `--run FILE ...` runs a script on companies without a window, and needs no display:
    // no QApplication is made for it.
    const cli::ParsedArguments parsed =
        cli::parseArguments(toolkit::commandLineArguments(argc, argv).mid(1));
    if (parsed.mode != cli::ParsedArguments::Mode::Window) {
        toolkit::attachToParentConsole();
        switch (parsed.mode) {
        case cli::ParsedArguments::Mode::Help:
            toolkit::printText(stdout, cli::usageText());
            return cli::AllSucceeded;
        case cli::ParsedArguments::Mode::Usage:
            toolkit::printText(stderr, parsed.error + QLatin1Char('\n') + cli::usageText());
            return cli::UsageError;
        default: {
            QCoreApplication app(argc, argv);
            return cli::runFromCommandLine(parsed.request);
        }
        }
    }

    toolkit::GuardedApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("Zarvo Script Runner"));

    // The main window is created first: closing it ends the application. It connects to the
    // server once it is on screen, so the start does not wait for the server. Then the hint
    // popup, hidden until the company list has filled.
    const std::unique_ptr<ProgramWindows> windows = createProgramWindows();

    const int exitCode = app.run(*windows->form1);
    // Asked to quit while a worker still waited on the server: the worker holds what it
    // uses, and the program ends without waiting for it or taking down what it still uses.
    if (toolkit::workersLeftRunning() > 0) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
