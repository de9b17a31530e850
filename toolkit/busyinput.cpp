#include "toolkit/busyinput.h"

#include "toolkit/inputclock.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QInputEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcutEvent>
#include <QWidget>
#include <QWindow>

#include <array>
#include <optional>

namespace toolkit {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The top-level widget an event's receiver belongs to: a widget's window, the widget of a
// window, or for another object (a shortcut) the window of the widget that owns it.
QWidget *windowOf(QObject *receiver)
{
    if (auto *window = qobject_cast<QWindow *>(receiver)) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window)
                return top;
        }
        return nullptr;
    }
    for (QObject *object = receiver; object; object = object->parent()) {
        if (auto *widget = qobject_cast<QWidget *>(object))
            return widget->window();
    }
    return nullptr;
}

// The window whose close requests pass during a busy time, and its close button.
QPointer<QWidget> g_closableWindow;
QPointer<QAbstractButton> g_closeButton;

bool isEscape(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    case QEvent::Shortcut:
        return static_cast<QShortcutEvent *>(event)->key() == QKeySequence(Qt::Key_Escape);
    default:
        return false;
    }
}

bool isMouseButtonEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// Whether `event` is a request to close the window that lets them through: Esc in it, the
// window system's close, or the mouse on its close button (at the window's level, where
// the event lands first, by where it points; the button's own, once the window has passed
// it on). A button held down gets its release and moves wherever they are, so that it
// never stays down.
bool isLetThroughCloseRequest(QObject *receiver, QEvent *event, QWidget *top)
{
    if (!g_closableWindow || top != g_closableWindow)
        return false;
    if (event->type() == QEvent::Close)
        return true;
    if (isEscape(event))
        return true;
    if (!g_closeButton || !isMouseButtonEvent(event->type()))
        return false;
    if (receiver == g_closeButton || g_closeButton->isDown())
        return true;
    if (receiver != top && receiver != top->windowHandle())
        return false;
    const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
    QWidget *under = top->childAt(at);
    return under && (under == g_closeButton || g_closeButton->isAncestorOf(under));
}

// Throws the program's input away while installed on the application.
class InputDiscarder : public QObject {
public:
    // The modal window that was up when the busy time began, if any: a modal window other
    // than it opened during the busy time, and it alone takes input.
    QPointer<QWidget> modalAtStart;

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const bool closeRequest = event->type() == QEvent::Close && event->spontaneous();
        if (!closeRequest && !isUserInput(event->type()))
            return false;
        if (opensDuringBusyTime(receiver))
            return false;
        if (isLetThroughCloseRequest(receiver, event, windowOf(receiver)))
            return false;
        event->ignore(); // a refused close request, for the window system
        return true;
    }

private:
    bool opensDuringBusyTime(QObject *receiver) const
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == modalAtStart)
            return false;
        // The modal window itself, or a window it opened (a drop-down list).
        for (QWidget *window = windowOf(receiver); window;
             window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
            if (window == modal)
                return true;
        }
        return false;
    }
};

// Throws away the presses (keys, buttons, touches) that were made before the last busy time
// ended, whenever they arrive: those the program reads only after it (its interface thread
// was blocked, not waiting in an event loop, or the window system was slow to hand them
// over) carry their old time stamps. The window system's own event is let through, so that
// Qt's record of time, focus and held buttons stays true; the press it becomes is what no
// control gets. Releases and moves go through: a release without its press starts nothing.
// Lives as long as the application, once a busy time has ended where the window system has
// a clock.
class LateInputDropper : public QObject, public QAbstractNativeEventFilter {
public:
    explicit LateInputDropper(QCoreApplication *app) : QObject(app)
    {
        app->installNativeEventFilter(this);
        app->installEventFilter(this);
    }

    void setBusyEnd(quint32 time) { m_busyEnd = time; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        const std::optional<quint32> made = inputclock::pressTime(eventType, message);
        if (made && inputclock::notLaterThan(*made, m_busyEnd)) {
            m_stalePresses[m_nextStale] = *made;
            m_nextStale = (m_nextStale + 1) % kRemembered;
        }
        return false;
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            break;
        default:
            return false;
        }
        if (!event->spontaneous() || !isStale(static_cast<QInputEvent *>(event)->timestamp()))
            return false;
        // An accepted override keeps the key from a shortcut; the key press that follows
        // is thrown away here too.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return true;
    }

private:
    static constexpr int kRemembered = 64;

    bool isStale(quint64 timestamp) const
    {
        for (const std::optional<quint32> &stale : m_stalePresses) {
            if (stale && *stale == quint32(timestamp))
                return true;
        }
        return false;
    }

    quint32 m_busyEnd = 0;
    // The time stamps of the latest stale presses the window system sent.
    std::array<std::optional<quint32>, kRemembered> m_stalePresses{};
    int m_nextStale = 0;
};

int g_depth = 0;
InputDiscarder *g_discarder = nullptr;
QPointer<LateInputDropper> g_lateInputDropper; // gone with the application

// From now on, presses made until now are thrown away also when they arrive later.
void dropInputMadeUntilNow()
{
    const std::optional<quint32> end = inputclock::now();
    if (!end)
        return; // no clock (offscreen): the collection above is all there is
    if (!g_lateInputDropper)
        g_lateInputDropper = new LateInputDropper(QCoreApplication::instance());
    g_lateInputDropper->setBusyEnd(*end);
}

// Has the window system hand over the input events it has sent so far, and dispatches them
// (into the discarder). sync() makes a round trip to the window system; an event sent before
// its answer can still be on its way through Qt's reader thread, which the time stamps catch.
void collectPendingInput()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::sync();
    else
        QCoreApplication::processEvents();
}

} // namespace

DiscardInputWhileBusy::DiscardInputWhileBusy()
{
    if (g_depth++ > 0)
        return;
    g_discarder = new InputDiscarder;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        g_discarder->modalAtStart = QApplication::activeModalWidget();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(g_discarder);
}

DiscardInputWhileBusy::~DiscardInputWhileBusy()
{
    if (g_depth == 1 && QCoreApplication::instance()) {
        collectPendingInput(); // still discarding; a scope opened meanwhile nests
        dropInputMadeUntilNow();
    }
    if (--g_depth > 0)
        return;
    delete g_discarder; // removes the filter
    g_discarder = nullptr;
}

bool DiscardInputWhileBusy::active()
{
    return g_depth > 0;
}

LetCloseRequestsThrough::LetCloseRequestsThrough(QWidget *window, QAbstractButton *closeButton)
{
    g_closableWindow = window;
    g_closeButton = closeButton;
}

LetCloseRequestsThrough::~LetCloseRequestsThrough()
{
    g_closableWindow = nullptr;
    g_closeButton = nullptr;
}

} // namespace toolkit
