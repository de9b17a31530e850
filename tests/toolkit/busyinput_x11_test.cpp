// Input the X server stamped before a busy time ended is thrown away, also when the program
// reads it only after that end (its interface thread was blocked, or Qt's reader thread was
// late). The events are sent to the window with chosen time stamps, as the X server stamps
// a click made at that time. Run by tests/support/run-with-window-manager.
#include "toolkit/busyinput.h"
#include "toolkit/inputclock.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using toolkit::inputclock::now;
using toolkit::inputclock::pressTime;

const QByteArray kXcbEvent("xcb_generic_event_t");

// A connection of the test's own to the X server the program draws on.
class XConnection {
public:
    XConnection() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XConnection() { xcb_disconnect(m_connection); }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }

    int xinputOpcode() const
    {
        static const char kName[] = "XInputExtension";
        const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
            xcb_query_extension_reply(
                m_connection, xcb_query_extension(m_connection, sizeof kName - 1, kName), nullptr),
            &std::free);
        return reply && reply->present ? reply->major_opcode : -1;
    }

    // The press and release of the left button in the middle of `widget`, stamped `time`,
    // handed to the X server; the program reads them when it next looks.
    void click(const QWidget *widget, quint32 time)
    {
        sendButton(XCB_BUTTON_PRESS, widget, time);
        sendButton(XCB_BUTTON_RELEASE, widget, time);
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    void sendButton(uint8_t type, const QWidget *widget, quint32 time)
    {
        const QPoint middle = widget->rect().center();
        const QPoint inWindow = widget->mapTo(widget->window(), middle);
        const QPoint onScreen = widget->mapToGlobal(middle);
        xcb_button_press_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = type;
        event.detail = 1;
        event.time = time;
        event.root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        event.event = xcb_window_t(widget->window()->winId());
        event.root_x = int16_t(onScreen.x());
        event.root_y = int16_t(onScreen.y());
        event.event_x = int16_t(inWindow.x());
        event.event_y = int16_t(inWindow.y());
        event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
        event.same_screen = 1;
        // No event mask: the event goes to the client that made the window, the program.
        xcb_send_event(m_connection, 0, event.event, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&event));
    }

    xcb_connection_t *m_connection;
};

class LateInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run this test through tests/support/run-with-window-manager";
        ASSERT_TRUE(x.ok());
        button.setText(QStringLiteral("Run"));
        button.resize(120, 40);
        QObject::connect(&button, &QPushButton::clicked, [this] { ++clicks; });
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    }

    // Clicks with a time stamp later than every one before, and waits for the program to
    // take it in: the events sent before it have been read by then.
    void clickNowAndWait()
    {
        const int before = clicks;
        const std::optional<quint32> start = now();
        ASSERT_TRUE(start);
        std::optional<quint32> later;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (later = now()) && *later != *start; }));
        x.click(&button, *later);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clicks > before; }))
            << "a click stamped after the busy time was not delivered";
    }

    XConnection x;
    QPushButton button;
    int clicks = 0;
};

TEST_F(LateInput, AClickMadeDuringTheBusyTimeAndReadAfterItIsThrownAway)
{
    std::optional<quint32> madeWhileBusy;
    {
        const toolkit::DiscardInputWhileBusy busy;
        madeWhileBusy = now();
        ASSERT_TRUE(madeWhileBusy);
    }
    // The X server hands the click over only now, as it does when the program's interface
    // thread was blocked at the end of the busy time.
    x.click(&button, *madeWhileBusy);
    clickNowAndWait();
    EXPECT_EQ(clicks, 1) << "the click made while busy was delivered afterwards";
}

TEST_F(LateInput, ClicksMadeAfterTheBusyTimeAreDelivered)
{
    {
        const toolkit::DiscardInputWhileBusy busy;
    }
    clickNowAndWait();
    clickNowAndWait();
    EXPECT_EQ(clicks, 2);
}

TEST_F(LateInput, ALaterBusyTimeMovesTheLine)
{
    std::optional<quint32> madeDuringTheFirst;
    {
        const toolkit::DiscardInputWhileBusy busy;
        madeDuringTheFirst = now();
    }
    clickNowAndWait();
    std::optional<quint32> madeDuringTheSecond;
    {
        const toolkit::DiscardInputWhileBusy busy;
        madeDuringTheSecond = now();
    }
    x.click(&button, *madeDuringTheFirst);
    x.click(&button, *madeDuringTheSecond);
    clickNowAndWait();
    EXPECT_EQ(clicks, 2);
}

// Which native events count as presses, and their stamps, read from the event's own bytes.
TEST(PressTime, IsReadFromKeyAndButtonPressesAndTheirXInputForms)
{
    const XConnection x;
    const int xinput = x.xinputOpcode();
    ASSERT_GT(xinput, 0) << "the X server has no XInput extension";
    ASSERT_TRUE(now()); // the clock's connection, which learns the opcode too

    struct Case {
        const char *name;
        uint8_t responseType;
        int extension;  // for a generic event
        int xinputType; // for a generic event
        std::optional<quint32> expected;
    };
    const quint32 stamp = 0x89abcdef;
    const Case cases[] = {
        {"key press", XCB_KEY_PRESS, 0, 0, stamp},
        {"button press", XCB_BUTTON_PRESS, 0, 0, stamp},
        {"button press, sent by a client", XCB_BUTTON_PRESS | 0x80, 0, 0, stamp},
        {"key release", XCB_KEY_RELEASE, 0, 0, std::nullopt},
        {"button release", XCB_BUTTON_RELEASE, 0, 0, std::nullopt},
        {"motion", XCB_MOTION_NOTIFY, 0, 0, std::nullopt},
        {"enter", XCB_ENTER_NOTIFY, 0, 0, std::nullopt},
        {"focus in", XCB_FOCUS_IN, 0, 0, std::nullopt},
        {"property change", XCB_PROPERTY_NOTIFY, 0, 0, std::nullopt},
        {"XInput key press", XCB_GE_GENERIC, xinput, 2, stamp},
        {"XInput button press", XCB_GE_GENERIC, xinput, 4, stamp},
        {"XInput button release", XCB_GE_GENERIC, xinput, 5, std::nullopt},
        {"XInput motion", XCB_GE_GENERIC, xinput, 6, std::nullopt},
        {"XInput touch begin", XCB_GE_GENERIC, xinput, 18, stamp},
        {"XInput enter", XCB_GE_GENERIC, xinput, 7, std::nullopt},
        {"XInput device change", XCB_GE_GENERIC, xinput, 1, std::nullopt},
        {"another extension's generic event", XCB_GE_GENERIC, xinput + 1, 4, std::nullopt},
    };
    for (const Case &c : cases) {
        alignas(8) unsigned char bytes[64] = {};
        bytes[0] = c.responseType;
        if ((c.responseType & 0x7f) == XCB_GE_GENERIC) {
            bytes[1] = uint8_t(c.extension);
            const uint16_t type = uint16_t(c.xinputType);
            std::memcpy(bytes + 8, &type, sizeof type);
            std::memcpy(bytes + 12, &stamp, sizeof stamp);
        } else {
            std::memcpy(bytes + 4, &stamp, sizeof stamp);
        }
        EXPECT_EQ(pressTime(kXcbEvent, bytes), c.expected) << c.name;
        EXPECT_EQ(pressTime(QByteArray("windows_generic_MSG"), bytes), std::nullopt) << c.name;
    }
}

TEST(PressTime, ComparesAcrossTheClocksWrap)
{
    using toolkit::inputclock::notLaterThan;
    EXPECT_TRUE(notLaterThan(100, 100));
    EXPECT_TRUE(notLaterThan(99, 100));
    EXPECT_FALSE(notLaterThan(101, 100));
    EXPECT_TRUE(notLaterThan(0xfffffff0u, 0x10));  // made just before the wrap
    EXPECT_FALSE(notLaterThan(0x10, 0xfffffff0u)); // made just after it
}

} // namespace
