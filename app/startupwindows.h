#pragma once

#include "app/tform1.h"
#include "components/hint/tfrmhint.h"

#include <memory>

// Creates the main window and runs its creation sequence. A failure in that sequence is
// shown in the standard error box, and the window is still returned, so it opens. The window
// does not wait for the server: a missing set-up file ends the program here, before any
// window; the logins, the alias table and the default company come right after the window
// first shows, from the event loop, and then the hint (FormShow). Their messages and error
// box show over the window; the company list fills when the server answers.
std::unique_ptr<TForm1> createMainWindow();

// Creates the program's one hint popup, hidden, and hands it to the main window, which
// asks it to show the help text when it first shows.
std::unique_ptr<TfrmHint> createHintPopup(TForm1 &mainWindow);

// The program's windows, as main() makes them: the main window (createMainWindow), then
// the hint popup. The popup is made on the event
// loop's first turn, so that its pictures and fonts are not read before the main window is
// on screen; that is still before the server steps, which the window's first show queues
// after it, and so before FormShow asks for it.
struct ProgramWindows {
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TfrmHint> frmHint; // destroyed before the main window
};
std::unique_ptr<ProgramWindows> createProgramWindows();
