#pragma once

#include <QString>
#include <QStringList>

namespace cli {

// What `script-runner --run FILE ...` asks for.
struct RunRequest {
    QString scriptPath;
    QStringList companies; // keys or display names, in the order given
    bool allCompanies = false;
    bool allOrNothing = false;
    bool stopOnError = false;
};

struct ParsedArguments {
    enum class Mode {
        Window, // none of the command line's options: the window program
        Help,   // --help: print usageText() and end with 0
        Run,    // run `request`
        Usage,  // a usage error: print `error` and usageText() and end with 2
    };
    Mode mode = Mode::Window;
    RunRequest request;
    QString error;
};

// The program's arguments, without the program's name. The command line is asked for when
// one of its options is there (`--run`, `--company`, `--all-companies`, `--all-or-nothing`,
// `--stop-on-error`, `--help`); every other argument then is a usage error. Without any,
// the arguments belong to the window program (Qt's own, such as -platform).
ParsedArguments parseArguments(const QStringList &arguments);

QString usageText();

} // namespace cli
