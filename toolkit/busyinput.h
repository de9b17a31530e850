#pragma once

class QAbstractButton;
class QWidget;

namespace toolkit {

// While one of these lives, the program is busy and its windows take no user input: mouse
// clicks and moves, wheel turns, key presses, shortcuts, touches, drops, and the window
// system's requests to close a window (close box, Alt+F4) are thrown away, never held back
// for later. Paint events, timers and posted events go on, so the windows repaint and keep
// their look. A modal window that opens during the busy time (an error box, a message)
// takes input as usual, so that it can be answered.
//
// When the last one ends, the input the window system has sent until then is collected and
// thrown away too, and where the window system stamps its input with its own clock (X11,
// Windows), every press made before that end is thrown away whenever it arrives: the
// interface thread may have been blocked rather than waiting in an event loop, and input
// queued meanwhile reaches the program only later. So a click made while busy never reaches
// a control that is enabled after it. Lives on the user-interface thread; may be nested.
class DiscardInputWhileBusy {
public:
    DiscardInputWhileBusy();
    ~DiscardInputWhileBusy();
    DiscardInputWhileBusy(const DiscardInputWhileBusy &) = delete;
    DiscardInputWhileBusy &operator=(const DiscardInputWhileBusy &) = delete;

    // Whether input is being thrown away now.
    static bool active();
};

// While one lives, the user's requests to close `window` reach it also during a busy time:
// Esc pressed in it, the window system's request to close it (its close box, Alt+F4) and a
// click on `closeButton`. They go where they go when the program is not busy (the window's
// shortcut, its closeEvent, the button's clicked signal), so the window decides what a close
// means then: a long job can ask whether to stop. All other input stays thrown away. Lives
// on the user-interface thread; one window at a time.
class LetCloseRequestsThrough {
public:
    LetCloseRequestsThrough(QWidget *window, QAbstractButton *closeButton);
    ~LetCloseRequestsThrough();
    LetCloseRequestsThrough(const LetCloseRequestsThrough &) = delete;
    LetCloseRequestsThrough &operator=(const LetCloseRequestsThrough &) = delete;
};

} // namespace toolkit
