#pragma once

// Ways a user closes the main window, and the program's event loop run until the window
// closes.

#include "app/tform1.h"
#include "toolkit/guardedapplication.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <ostream>

struct CloseWay {
    const char *name;
    std::function<void(TForm1 &)> act;
};

inline void PrintTo(const CloseWay &way, std::ostream *os)
{
    *os << way.name;
}

// Runs the program's event loop with `form` and returns its exit code. A watchdog that lives in
// this call only ends a loop still running after `watchdogMs` with 99, so that a window that
// does not close fails the test instead of hanging it, and a later test's loop never meets it.
inline int runUntilTheLoopEnds(TForm1 &form, int watchdogMs)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(watchdogMs);
    return toolkit::GuardedApplication::instance()->run(form);
}
