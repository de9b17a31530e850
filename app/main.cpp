#include "app/journalcheck.h"
#include "app/startupwindows.h"
#include "toolkit/filesizelimit.h"
#include "toolkit/guardedapplication.h"

int main(int argc, char **argv)
{
    // A write past the file-size limit fails and is reported; it never ends the program in
    // the middle of a record or a settings file.
    toolkit::ignoreFileSizeLimitSignal();

    // `--check-journal FILE` checks a run journal and ends; it needs no window.
    if (const std::optional<int> exitCode = journalcheck::runCommandLine(argc, argv))
        return *exitCode;

    toolkit::GuardedApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("Zarvo Script Runner"));

    // The main window is created first: closing it ends the application. It connects to the
    // server once it is on screen, so the start does not wait for the server. Then the hint
    // popup, hidden until the company list has filled.
    const std::unique_ptr<ProgramWindows> windows = createProgramWindows();

    return app.run(*windows->form1);
}
