#include "connection/watchdog.h"

namespace db {

Watchdog::Watchdog(std::function<void()> onExpiry) : m_onExpiry(std::move(onExpiry)) {}

Watchdog::~Watchdog()
{
    disarm();
}

void Watchdog::armBy(Clock::time_point deadline)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping || m_fired || (m_deadline && *m_deadline <= deadline))
        return;
    m_deadline = deadline;
    // The thread is made only for a wait that has a bound: most calls never arm one.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { watch(); });
    else
        m_wake.notify_all();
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
        m_fired = true;
        lock.unlock();
        m_onExpiry();
        return;
    }
}

} // namespace db
