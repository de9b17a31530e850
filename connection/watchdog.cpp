#include "connection/watchdog.h"

namespace db {

Watchdog::Watchdog(Check onExpiry) : m_onExpiry(std::move(onExpiry)) {}

Watchdog::Watchdog(std::function<void()> action)
    : m_onExpiry([action = std::move(action)]() -> std::optional<Clock::time_point> {
          action();
          return std::nullopt;
      })
{
}

Watchdog::~Watchdog()
{
    disarm();
}

bool Watchdog::armBy(Clock::time_point deadline)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return (!m_deadline || deadline < *m_deadline) && setLocked(deadline);
}

bool Watchdog::setLocked(Clock::time_point deadline)
{
    if (m_stopping || m_fired)
        return false;
    m_deadline = deadline;
    // The thread is made only for a wait that has a bound: most calls never arm one.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { watch(); });
    else
        m_wake.notify_all();
    return true;
}

void Watchdog::disarm()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_deadline.reset();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void Watchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping && m_deadline) {
        if (Clock::now() < *m_deadline) {
            m_wake.wait_until(lock, *m_deadline);
            continue; // woken early, stopped or moved: look again
        }
        m_deadline.reset();
        lock.unlock();
        const std::optional<Clock::time_point> again = m_onExpiry();
        lock.lock();
        if (!again) {
            m_fired = true;
            return;
        }
        // A deadline set while the check ran is the newer word.
        if (!m_deadline)
            m_deadline = again;
    }
}

} // namespace db
