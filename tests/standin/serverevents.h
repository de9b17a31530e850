#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The in-process stand-in's log lines (a connection opened, logged in, fell silent,
// closed) as events a test can wait for: every line wakes the waiting test, which then
// checks its condition, instead of looking again every few milliseconds.
class ServerEvents {
public:
    // For ServerOptions::log; called from the server's threads.
    std::function<void(const std::string &)> sink()
    {
        return [this](const std::string &line) {
            {
                std::lock_guard lock(m_mutex);
                m_lines.push_back(line);
            }
            m_changed.notify_all();
        };
    }

    // True once `condition` holds (checked now and after every log line), false when it
    // still does not after `timeout`.
    bool waitUntil(const std::function<bool()> &condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, condition);
    }

    bool waitForLine(const std::string &text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return hasLocked(text); });
    }

    bool has(const std::string &text)
    {
        std::lock_guard lock(m_mutex);
        return hasLocked(text);
    }

private:
    bool hasLocked(const std::string &text) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const std::string &line) {
            return line.find(text) != std::string::npos;
        });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};
