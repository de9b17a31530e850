#include "toolkit/stopsignal.h"

#include "toolkit/failure.h"

#include <QMetaObject>

#include <atomic>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace toolkit {

#ifdef Q_OS_WIN

namespace {
std::atomic<StopSignal *> g_current{nullptr};

BOOL WINAPI consoleHandler(DWORD)
{
    // Called on a thread of the system's: the request is queued to the object's thread.
    if (StopSignal *current = g_current.load())
        QMetaObject::invokeMethod(current, &StopSignal::requested, Qt::QueuedConnection);
    return TRUE;
}
} // namespace

class StopSignal::Platform {
public:
    explicit Platform(StopSignal *owner)
    {
        g_current = owner;
        SetConsoleCtrlHandler(consoleHandler, TRUE);
    }
    ~Platform()
    {
        SetConsoleCtrlHandler(consoleHandler, FALSE);
        g_current = nullptr;
    }
};

#else

namespace {
// The handler writes a byte to this pipe (the only thing a signal handler may safely do
// here); the read end wakes the event loop.
std::atomic<int> g_writeEnd{-1};

extern "C" void onStopSignal(int)
{
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}
} // namespace

class StopSignal::Platform {
public:
    explicit Platform(StopSignal *owner)
    {
        if (::pipe(m_fds) != 0)
            throw Failure(QStringLiteral("Could not make a pipe for Ctrl+C."));
        for (const int fd : m_fds) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        g_writeEnd = m_fds[1];
        m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, owner);
        QObject::connect(m_notifier, &QSocketNotifier::activated, owner, [this, owner] {
            char bytes[64];
            while (::read(m_fds[0], bytes, sizeof bytes) > 0) {
            }
            Q_EMIT owner->requested();
        });
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~Platform()
    {
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        g_writeEnd = -1;
        delete m_notifier;
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }

private:
    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
};

#endif

StopSignal::StopSignal(QObject *parent) : QObject(parent), m_platform(new Platform(this)) {}

StopSignal::~StopSignal()
{
    delete m_platform;
}

} // namespace toolkit
