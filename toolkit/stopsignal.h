#pragma once

#include <QObject>

namespace toolkit {

// A request to stop from outside the program, for a command-line mode: Ctrl+C and SIGTERM
// on Linux, Ctrl+C, Ctrl+Break and the console's closing on Windows. While one of these
// lives, such a request no longer ends the program at once: the object emits `requested` on
// its own thread's event loop, once per request, and the program stops its work its own way.
// One at a time; the signals' former handling comes back when it is destroyed.
class StopSignal : public QObject {
    Q_OBJECT
public:
    explicit StopSignal(QObject *parent = nullptr);
    ~StopSignal() override;

Q_SIGNALS:
    void requested();

private:
    class Platform;
    Platform *m_platform = nullptr;
};

} // namespace toolkit
