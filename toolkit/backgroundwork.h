#pragma once

#include "toolkit/busyinput.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

namespace toolkit {

// How long a wait goes on for work still running once the application quits.
inline constexpr int kWorkGraceOnQuitMs = 2000;

// Thrown by runWhileRepainting when the application quits while the work runs and the work
// has not ended within kWorkGraceOnQuitMs: the work is left to end on its own thread, and
// the program goes on ending. Not a std::exception, so that no handler takes it for a
// failure of the work (a refused login, say) and carries on; the guard passes over it.
class WorkLeftRunning {};

// The workers that runWhileRepainting left running and that have not ended yet.
inline std::atomic<int> &workersLeftRunning()
{
    static std::atomic<int> count{0};
    return count;
}

// Runs `work` on a worker thread while the calling (user-interface) thread waits in a local
// event loop that keeps windows repainting and timers running. Input made meanwhile is
// thrown away (see DiscardInputWhileBusy), never delivered when the wait ends. Returns what
// `work` returns; a failure it throws is thrown again here.
//
// `work` must not touch widgets or other objects the window owns, and must hold (by value,
// or shared) whatever it uses: when the application quits, the wait ends within
// kWorkGraceOnQuitMs with WorkLeftRunning, and the work may outlive the caller.
template <typename Work> auto runWhileRepainting(Work work) -> decltype(work())
{
    using Result = decltype(work());
    // Shared with the worker, which may end after this call.
    struct Outcome {
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    const auto outcome = std::make_shared<Outcome>();
    const DiscardInputWhileBusy busy;
    QEventLoop loop;
    QThread *worker = QThread::create([outcome, work = std::move(work)]() mutable {
        try {
            outcome->result.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    });
    // Queued to this thread, so a worker that ends before exec() still ends the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The loop also ends when the application quits: the work then gets a short while.
    if (!worker->wait(QDeadlineTimer(kWorkGraceOnQuitMs))) {
        ++workersLeftRunning();
        QObject::disconnect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        // The thread object goes once the work has ended (never while it runs), once, also
        // when the work ends while this is being set up.
        const auto settled = std::make_shared<std::atomic<bool>>(false);
        const auto settle = [worker, settled] {
            if (settled->exchange(true))
                return;
            --workersLeftRunning();
            worker->deleteLater();
        };
        QObject::connect(worker, &QThread::finished, worker, settle, Qt::DirectConnection);
        if (worker->isFinished())
            settle();
        throw WorkLeftRunning();
    }
    delete worker;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return std::move(*outcome->result);
}

} // namespace toolkit
