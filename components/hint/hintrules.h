#pragma once

#include "components/msgform/msgtypes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

// When the hint popup shows, counts and closes: the rules without the window.
namespace hint {

// What the popup remembers between a show and its close.
struct HintState {
    QPointer<QWidget> HostForm; // not owned
    qint32 CloseAfter = 0;      // ticks before the automatic close; 0: none
    QString HintSection;        // the host window's name
    QString HintKey;
    bool CloseAllowed = true; // false while the pointer rests on a label
    bool FocusActive = false;
    qint32 ElapsedTicks = 0;
};

// A show call while the popup is on screen and may not replace it does nothing at all.
bool showCallIgnored(bool replaceVisible, bool popupVisible);

// The auto-close timer is started by a show only for a non-zero count; a count of zero
// leaves a running timer alone.
bool showStartsAutoClose(qint32 closeAfter);

// One auto-close tick: true when the popup is to close now. The tick is counted whether
// or not it closes.
bool autoCloseTick(HintState &state);

// The picture a show asks for: 1 Warning, 2 Error, 3 Information, 4 Confirmation;
// nothing for any other number.
std::optional<TMsgPicType> pictureForKind(quint8 pictureKind);

// Whether the control that gets the focus back also has all its text selected: only a
// single-line edit, of any class derived from the toolkit's edit box.
bool selectsAllOnRefocus(const QWidget *control);

} // namespace hint
