#pragma once

#include <functional>

// Runs `work` on a worker thread while the calling (interface) thread waits for it in a local
// event loop: windows keep repainting and answering the window system, timers tick, but no
// user input is delivered until the work has ended. A failure thrown by `work` is thrown
// again here, on the calling thread. `work` must not touch widgets.
void runOffInterfaceThread(const std::function<void()> &work);
