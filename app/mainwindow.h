#pragma once

#include "app/tform1.h"

#include <memory>

// Creates the main window and runs its creation sequence. A failure in that sequence is
// shown in the standard error box, and the window is still returned, so it opens.
std::unique_ptr<TForm1> createMainWindow();
