#pragma once

#include "run/runresult.h"
#include "run/scriptrun.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace run {

// The work of one run, shared between its ScriptRun and the thread that does it: plain
// values and the command, never an object of the caller. Only the stop request and the
// owner to tell cross threads, each under its own guard.
class RunWork {
public:
    explicit RunWork(RunInput input);

    // The run, on the calling thread (a worker): never throws a toolkit::Failure or
    // std::bad_alloc, which become the result; anything else passes on.
    RunResult run();

    // From any thread; see ScriptRun::stop.
    void requestStop();
    bool stopRequested() const { return m_stopRequested.load(); }

    // Where the batch is: not sent yet, with the server, or answered (or failed).
    enum class Phase { BeforeSending, WithServer, Answered };
    Phase phase() const { return m_phase.load(); }

    // Whom to tell of progress and the result, on that object's thread; null: nobody.
    void setOwner(ScriptRun *owner);

    // Claims the run: true the first time only.
    bool claim() { return !m_claimed.exchange(true); }

    // Signals `result` through the owner (run() does so itself).
    void tellFinished(const RunResult &result);

private:
    enum class Stage { Connecting, Sending };
    void tell(Stage stage);
    // All or nothing, once the batch has come back: commits or rolls back, and says what
    // stays in `result`.
    void endTransaction(RunResult &result);

    const RunInput m_input;
    // Made here, used by the worker, cancelled from any thread (DbQuery::cancel is safe so).
    const std::shared_ptr<db::DbQuery> m_query;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<Phase> m_phase{Phase::BeforeSending};
    std::atomic<bool> m_claimed{false};
    std::mutex m_ownerMutex;
    ScriptRun *m_owner = nullptr;
};

} // namespace run
