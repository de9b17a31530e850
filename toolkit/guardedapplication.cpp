#include "toolkit/guardedapplication.h"

#include "toolkit/errorbox.h"
#include "toolkit/failure.h"

#include <QWidget>

namespace toolkit {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

GuardedApplication *GuardedApplication::instance()
{
    return qobject_cast<GuardedApplication *>(QCoreApplication::instance());
}

void reportFailure(std::exception_ptr failure)
{
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const Failure &f) {
        message = f.message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("An unknown failure occurred.");
    }
    showErrorBox(message, QApplication::activeWindow());
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportFailure(std::current_exception());
        return true;
    }
}

bool GuardedApplication::guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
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
