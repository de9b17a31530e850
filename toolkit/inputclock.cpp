/*
 * Supplies the window system's input clock and reads the press time out of native events, with one
 * implementation chosen at build time: Windows, XCB, or none. On Windows, now() reads the tick
 * count and pressTime() returns the time a MSG carries for the message kinds isPress() accepts. On
 * XCB both go through one XServerClock made on first use: a second connection that learns the
 * server's time by touching a property of its own window and waiting for the notify. pressTime()
 * also uses that clock's XInput opcode to recognise XInput 2 presses; on other builds both
 * functions give none.
 */
#include "toolkit/inputclock.h"

#include <QByteArray>
#include <QGuiApplication>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(TOOLKIT_WITH_XCB)
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace toolkit::inputclock {

bool notLaterThan(quint32 time, quint32 reference)
{
    // The difference is taken modulo 2^32 and read as signed, so it stays right across a wrap:
    // time 5 against reference 0xFFFFFFFB differs by 10, which is positive, so the result is
    // false. This holds only while the two lie under 2^31 ms apart.
    return qint32(time - reference) <= 0;
}

#if defined(Q_OS_WIN)

// A message's time is the tick count when it was posted.
std::optional<quint32> now()
{
    // GetTickCount's DWORD has the same 32 bits and wrap as MSG::time, so the two compare
    // directly.
    return quint32(GetTickCount());
}

namespace {

// Double-clicks are listed because the second press of a double-click arrives as a DBLCLK message
// instead of a DOWN message; the NC messages are presses on a window's frame or title bar.
bool isPress(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCXBUTTONDOWN:
    case 0x0246: // WM_POINTERDOWN
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<quint32> pressTime(const QByteArray &eventType, void *message)
{
    // Only these two event types carry a MSG; any other type returns before the pointer is cast.
    if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
        return std::nullopt;
    const MSG *msg = static_cast<const MSG *>(message);
    if (!isPress(msg->message))
        return std::nullopt;
    return quint32(msg->time);
}

#elif defined(TOOLKIT_WITH_XCB)

namespace {

// A connection of our own to the X server Qt draws on, with an invisible window whose
// property changes tell the server's time. Qt's connection cannot be used for this: its
// reader thread takes every event that arrives on it.
class XServerClock {
public:
    // Each early return leaves m_ready false, so now() then gives none; the connection made here
    // is still released by the destructor.
    XServerClock()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        if (!screen)
            return;
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // An input-only 1x1 window at -1,-1 that is never mapped; its event mask makes the server
        // send this connection a PropertyNotify for each change to its properties.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -1, -1, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        static const char kXInput[] = "XInputExtension";
        // The reply is allocated by XCB and freed with std::free; it is null when the query fails.
        const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> xinput(
            xcb_query_extension_reply(
                m_connection, xcb_query_extension(m_connection, sizeof kXInput - 1, kXInput),
                nullptr),
            &std::free);
        // When XInput is absent the opcode stays -1, which matches no generic event's extension.
        if (xinput && xinput->present)
            m_xinputOpcode = xinput->major_opcode;
        // The clock is usable only if the connection is still healthy after the set-up requests.
        m_ready = !xcb_connection_has_error(m_connection);
    }

    ~XServerClock() { xcb_disconnect(m_connection); }

    XServerClock(const XServerClock &) = delete;
    XServerClock &operator=(const XServerClock &) = delete;

    int xinputOpcode() const { return m_xinputOpcode; }

    // Appending nothing to a property of our window still makes the server report the
    // change, stamped with its time (the way ICCCM clients learn the time).
    std::optional<quint32> now()
    {
        if (!m_ready)
            return std::nullopt;
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, 0, nullptr);
        // The request is only sent once flushed; without this the wait below would never see the
        // notify.
        xcb_flush(m_connection);
        using Clock = std::chrono::steady_clock;
        // The two-second deadline bounds the wait on a server that does not answer.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
        while (!xcb_connection_has_error(m_connection)) {
            // Every queued event is drained; events other than PropertyNotify are freed and
            // dropped.
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                std::optional<quint32> time;
                // Masking with 0x7f clears the bit that marks an event sent by another client, so
                // those match too.
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                    time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
                std::free(event);
                if (time)
                    return time;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                break;
            pollfd socket{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            // Waits for the socket to become readable for at most the time left, then the loop
            // checks the queue again.
            poll(&socket, 1, int(left.count()));
        }
        // Reached on a connection error or when the deadline passes.
        return std::nullopt;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    int m_xinputOpcode = -1;
    bool m_ready = false;
};

XServerClock *serverClock()
{
    // Under any other platform, such as offscreen, there is no X server to ask.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // Made once, on the first call under xcb, and destroyed at exit.
    static XServerClock clock;
    return &clock;
}

// XInput 2 presses: a key (2), a button (4), a touch begun (18), a pinch or swipe begun
// (27, 30).
bool isXInputPress(int eventType)
{
    return eventType == 2 || eventType == 4 || eventType == 18 || eventType == 27 ||
           eventType == 30;
}

} // namespace

std::optional<quint32> now()
{
    XServerClock *clock = serverClock();
    return clock ? clock->now() : std::nullopt;
}

std::optional<quint32> pressTime(const QByteArray &eventType, void *message)
{
    // The event type that Qt's xcb platform gives native event filters.
    if (eventType != "xcb_generic_event_t")
        return std::nullopt;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_BUTTON_PRESS:
        // The two share one layout.
        return reinterpret_cast<const xcb_key_press_event_t *>(event)->time;
    // XInput 2 events arrive as generic events tagged with the extension's major opcode, so they
    // are recognised only when that opcode is known.
    case XCB_GE_GENERIC: {
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        const XServerClock *clock = serverClock();
        if (!clock || generic->extension != clock->xinputOpcode() ||
            !isXInputPress(generic->event_type))
            return std::nullopt;
        // Every XInput 2 event has its time after its type and device, at byte 12.
        quint32 time = 0;
        // memcpy reads the four bytes without an unaligned or type-punned access.
        std::memcpy(&time, reinterpret_cast<const char *>(event) + 12, sizeof time);
        return time;
    }
    default:
        return std::nullopt;
    }
}

#else

// With no window system clock, both functions give none.
std::optional<quint32> now()
{
    return std::nullopt;
}

std::optional<quint32> pressTime(const QByteArray &, void *)
{
    return std::nullopt;
}

#endif

} // namespace toolkit::inputclock
