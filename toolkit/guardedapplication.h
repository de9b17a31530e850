#pragma once

#include <QApplication>

#include <functional>

namespace toolkit {

// The application object. A failure that a handler does not catch reaches the standard
// error box through guarded() (toolkit::guard), and the program goes on. A failure that
// escapes a handler anyway has unwound through Qt's own frames: notify() then writes what
// happened to the log and ends the program, as its state can no longer be trusted.
// A termination requested before the event loop runs ends the loop as soon as it starts.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs `work`; a failure escaping from it reaches the error box. Returns false then.
    static bool guarded(const std::function<void()> &work);

    void requestTermination();
    bool terminationRequested() const { return m_terminationRequested; }

    // Shows the main window and runs the event loop, unless termination was requested: then
    // returns tag() at once, as the program's exit code.
    int run(QWidget &mainWindow);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    static GuardedApplication *instance();

private:
    bool m_terminationRequested = false;
    int m_tag = 0;
};

// Shows a caught exception in the error box; unknown kinds get a generic text.
void reportFailure(std::exception_ptr failure);

} // namespace toolkit
