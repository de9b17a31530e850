#include "toolkit/guardedapplication.h"

#include "toolkit/backgroundwork.h"
#include "toolkit/errorbox.h"
#include "toolkit/failure.h"

#include <QWidget>

namespace toolkit {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

GuardedApplication *GuardedApplication::instance()
{
    return qobject_cast<GuardedApplication *>(QCoreApplication::instance());
}

namespace {
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Failure &f) {
        return f.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unknown failure occurred.");
    }
}
} // namespace

void reportFailure(std::exception_ptr failure)
{
    showErrorBox(failureText(failure), QApplication::activeWindow());
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Taken first: the handler may have destroyed the receiver before it failed.
    const char *receiverClass = receiver ? receiver->metaObject()->className() : "none";
    const int eventType = event ? int(event->type()) : -1;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Every handler of ours catches its failures itself (toolkit::guard). One that gets
        // here has unwound through Qt's frames, which are not written for it: what Qt was
        // doing is left half done, so the program must not go on as if nothing happened.
        qFatal("The program ends: a failure escaped an event handler (event %d, receiver %s): "
               "%s",
               eventType, receiverClass, qUtf8Printable(failureText(std::current_exception())));
    }
}

bool GuardedApplication::guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const WorkLeftRunning &) {
        return false; // the program is ending: nothing to report
    } catch (...) {
        reportFailure(std::current_exception());
        return false;
    }
}

void GuardedApplication::requestTermination()
{
    m_terminationRequested = true;
    quit(); // ends a loop already running; run() checks the flag before starting one
}

int GuardedApplication::run(QWidget &mainWindow)
{
    // Ended before it started (the set-up file is missing, say): the tag tells a script that
    // started the program why.
    if (m_terminationRequested)
        return m_tag;
    mainWindow.show();
    return exec();
}

} // namespace toolkit
