#pragma once

#include "toolkit/guardedapplication.h"

#include <utility>

namespace toolkit {

// Qt calls our handlers from its own frames, which an exception must never cross (Qt is
// built without exception support). Every slot, timer callback and event override of ours
// runs through one of these: a failure that the handler does not catch itself is shown in
// the standard error box, once, and the program goes on.
//
//     connect(button, &QPushButton::clicked, this, toolkit::guard(this, &Form::ButtonClick));
//     QTimer::singleShot(100, this, toolkit::guard([this] { tick(); }));
//     void Form::keyPressEvent(QKeyEvent *e) { toolkit::guarded([&] { ... }); }

// Runs `work` and reports a failure escaping from it. Returns false then.
template <typename Work> bool guarded(Work &&work)
{
    return GuardedApplication::guarded(std::forward<Work>(work));
}

// A member handler wrapped for connect().
template <typename Object, typename... Args>
auto guard(Object *object, void (Object::*handler)(Args...))
{
    return [object, handler](Args... args) {
        GuardedApplication::guarded([&] { (object->*handler)(std::forward<Args>(args)...); });
    };
}

// A handler without arguments (a lambda) wrapped for connect() or a timer.
template <typename Handler> auto guard(Handler handler)
{
    return [handler = std::move(handler)]() mutable { GuardedApplication::guarded(handler); };
}

} // namespace toolkit
