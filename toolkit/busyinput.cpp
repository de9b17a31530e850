#include "toolkit/busyinput.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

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

int g_depth = 0;
InputDiscarder *g_discarder = nullptr;

// Has the window system hand over every input event it has sent so far, and dispatches it
// (into the discarder). sync() makes a round trip to the window system: events sent
// before its answer are in the program's queue by then.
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
    if (g_depth == 1 && QCoreApplication::instance())
        collectPendingInput(); // still discarding; a scope opened meanwhile nests
    if (--g_depth > 0)
        return;
    delete g_discarder; // removes the filter
    g_discarder = nullptr;
}

bool DiscardInputWhileBusy::active()
{
    return g_depth > 0;
}

} // namespace toolkit
