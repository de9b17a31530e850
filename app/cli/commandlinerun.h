#pragma once

#include "app/cli/arguments.h"

namespace cli {

// Runs `request` without a window (a QCoreApplication must exist, and no QApplication is
// needed): the set-up file, the script, a login and the company list as the window reads
// them, then the script on each chosen company through the run unit, one line on standard
// output as each company ends and a summary. Ctrl+C (SIGINT, SIGTERM) stops the company
// being run as the window's stop does, and no further company starts. Returns the exit
// status (see ExitStatus).
int runFromCommandLine(const RunRequest &request);

} // namespace cli
