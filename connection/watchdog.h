#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace db {

// Runs a check on a thread of its own when a deadline passes while a wait it guards is
// still going on: the last resort when a driver's own time-outs leave a wait unbounded.
// The check either acts (and the watchdog is spent) or names a later time to look again.
// It must be safe to run from any thread.
class Watchdog {
public:
    using Clock = std::chrono::steady_clock;
    // Returns nothing when it acted, else when to look again.
    using Check = std::function<std::optional<Clock::time_point>()>;

    explicit Watchdog(Check onExpiry);
    // A watchdog whose check always acts.
    explicit Watchdog(std::function<void()> action);
    ~Watchdog(); // disarms
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // Sets the deadline, or moves it earlier; a later one than the current is ignored.
    // Returns whether the deadline was taken: never once the watchdog has been disarmed or
    // has acted. Thread-safe.
    bool armBy(Clock::time_point deadline);
    // After it returns the action is neither running nor going to run.
    void disarm();
    // Whether the check acted.
    bool fired() const { return m_fired; }

private:
    bool setLocked(Clock::time_point deadline);
    void watch();

    Check m_onExpiry;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Clock::time_point> m_deadline;
    bool m_stopping = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

// A deadline `seconds` from now.
inline Watchdog::Clock::time_point secondsFromNow(int seconds)
{
    return Watchdog::Clock::now() + std::chrono::seconds(seconds);
}

} // namespace db
