#pragma once

#include "toolkit/busyinput.h"

#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>
#include <optional>

namespace toolkit {

// Runs `work` on a worker thread while the calling (user-interface) thread waits in a local
// event loop that keeps windows repainting and timers running. Input made meanwhile is
// thrown away (see DiscardInputWhileBusy), never delivered when the wait ends. Returns what
// `work` returns; a failure it throws is thrown again here. `work` must not touch widgets.
template <typename Work> auto runWhileRepainting(Work work) -> decltype(work())
{
    using Result = decltype(work());
    const DiscardInputWhileBusy busy;
    std::optional<Result> result;
    std::exception_ptr failure;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // Queued to this thread, so a worker that ends before exec() still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait(); // the loop also ends when the application quits
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace toolkit
