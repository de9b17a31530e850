#pragma once

#include <QtGlobal>

#include <optional>

class QByteArray;

// The window system's clock, the one its input events are stamped with: on X11 the X
// server's time, on Windows the tick count a message carries (GetMessageTime). Both count
// milliseconds in 32 bits and wrap round after 49.7 days. An event's stamp says when the
// user made it, however late the program gets to it.
namespace toolkit::inputclock {

// The window system's time now; none where the program has no such clock (the offscreen
// platform, or an X server that does not answer). On X11 this is a round trip to the server.
// Call it on the user-interface thread.
std::optional<quint32> now();

// When the native event `message` of type `eventType` (as a native event filter receives
// them) was made, if it is a press: a key or mouse button pressed, a touch or gesture
// begun, what starts an action. None for every other event (releases, moves, which the
// window system's own bookkeeping of held keys and buttons needs) and where there is no
// clock.
std::optional<quint32> pressTime(const QByteArray &eventType, void *message);

// Whether `time` is not later than `reference` on the wrapping clock (the two lie within
// 24 days of each other).
bool notLaterThan(quint32 time, quint32 reference);

} // namespace toolkit::inputclock
