#pragma once

// The statement of an OdbcSession; only odbcsession.cpp includes this.

#include "connection/odbcsession.h"
#include "connection/tcpsockets.h"
#include "connection/watchdog.h"

#include "connection/odbcapi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

namespace db {

// One statement's life on the wire: frees the handle however the code leaves, and bounds
// the server's silence in it. The driver times a silence of the command time-out out
// itself, sends a cancel and then waits for the acknowledgement as long again; once the
// connection has heard nothing for the command time-out and the grace, the watchdog cuts
// it. Silence, not the call's length, is measured: FreeTDS answers a batch of statements
// without row counts (DDL, SET NOCOUNT ON) in one call, however long the script runs. A
// cancel asked for on another thread gets the grace, whatever arrives meanwhile. The handle
// is freed under the same bound: freeing a statement with results pending reads until the
// server lets go.
class OdbcSession::Statement {
public:
    Statement(OdbcSession &session, SQLHSTMT handle, int timeoutSeconds)
        : m_session(session), m_handle(handle),
          m_silenceLimit(timeoutSeconds > 0
                             ? std::optional<std::chrono::milliseconds>(
                                   std::chrono::seconds(timeoutSeconds + session.m_graceSeconds))
                             : std::nullopt),
          m_watchdog(Watchdog::Check([this] { return check(); }))
    {
        // Without the socket there is nothing to cut: the driver's own bounds are all.
        if (m_silenceLimit && m_socket)
            m_watchdog.armBy(Watchdog::Clock::now() + *m_silenceLimit);
        std::lock_guard<std::mutex> lock(m_session.m_runningMutex);
        m_session.m_running = this;
    }
    ~Statement()
    {
        release();
        m_watchdog.disarm();
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    SQLHSTMT handle() const { return m_handle; }

    // Asks the server to stop, from another thread; the session's running mutex is held.
    void cancelFromElsewhere()
    {
        const Watchdog::Clock::time_point deadline = secondsFromNow(m_session.m_graceSeconds);
        {
            std::lock_guard<std::mutex> lock(m_cancelMutex);
            if (!m_cancelDeadline || deadline < *m_cancelDeadline)
                m_cancelDeadline = deadline;
        }
        if (m_socket)
            m_watchdog.armBy(deadline);
        SQLCancel(m_handle);
    }
    // Frees the handle, still under the bound; the connection must not go before it does.
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_session.m_runningMutex);
            if (m_session.m_running == this)
                m_session.m_running = nullptr;
        }
        if (m_handle != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
        m_handle = SQL_NULL_HSTMT;
    }
    // Whether the watchdog cut the connection (or is cutting it: the call that wakes from
    // the cut may look before the watchdog has finished).
    bool cut() const { return m_cut; }

private:
    // On the watchdog's thread: cuts the connection when its time has come, else says when
    // to look again.
    std::optional<Watchdog::Clock::time_point> check()
    {
        const Watchdog::Clock::time_point now = Watchdog::Clock::now();
        std::optional<Watchdog::Clock::time_point> again;
        {
            std::lock_guard<std::mutex> lock(m_cancelMutex);
            if (m_cancelDeadline && now >= *m_cancelDeadline)
                return cutConnection();
            again = m_cancelDeadline;
        }
        if (m_silenceLimit) {
            // Nothing to measure: the driver has closed the connection itself.
            const std::optional<qint64> silent = millisecondsSinceDataArrived(*m_socket);
            if (!silent || *silent >= m_silenceLimit->count())
                return cutConnection();
            const Watchdog::Clock::time_point due =
                now + (*m_silenceLimit - std::chrono::milliseconds(*silent));
            again = again ? std::min(*again, due) : due;
        }
        return again;
    }
    std::optional<Watchdog::Clock::time_point> cutConnection()
    {
        m_cut = true;
        if (m_socket)
            shutDownTcpSocket(*m_socket);
        return std::nullopt;
    }

    OdbcSession &m_session;
    SQLHSTMT m_handle;
    const std::optional<TcpSocket> m_socket = m_session.m_socket;
    // How long the connection may hear nothing before it is cut.
    const std::optional<std::chrono::milliseconds> m_silenceLimit;
    // By when a cancel asked for on another thread must have been acknowledged.
    std::mutex m_cancelMutex;
    std::optional<Watchdog::Clock::time_point> m_cancelDeadline;
    std::atomic<bool> m_cut{false};
    Watchdog m_watchdog;
};

} // namespace db
