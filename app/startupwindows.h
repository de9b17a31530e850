#pragma once

#include "app/tform1.h"
#include "components/hint/tfrmhint.h"

#include <memory>

// Creates the main window and runs its creation sequence. A failure in that sequence is
// shown in the standard error box, and the window is still returned, so it opens.
std::unique_ptr<TForm1> createMainWindow();

// Creates the program's one hint popup, hidden, and hands it to the main window, which
// asks it to show the help text when it first shows.
std::unique_ptr<TfrmHint> createHintPopup(TForm1 &mainWindow);
