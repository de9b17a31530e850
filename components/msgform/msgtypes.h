#pragma once

#include <QObject>

// The enumerated types of the message dialog component. Their ordinals are part of the
// layout descriptions that configure the component, so they never change.
namespace MsgFormTypes {
Q_NAMESPACE

enum class TMsgIndex { Msg1 = 0, Msg2 = 1, Msg3 = 2, Msg4 = 3 };
Q_ENUM_NS(TMsgIndex)

enum class TMsgBtn { Ok = 0, Ok_Cancel = 1, Yes_No = 2, Yes_No_Close = 3, Ok_Cancel_Close = 4 };
Q_ENUM_NS(TMsgBtn)

enum class TMsgPicType {
    None = 0,
    Warning = 1,
    Error = 2,
    Information = 3,
    Confirmation = 4,
    Custom = 5
};
Q_ENUM_NS(TMsgPicType)

// Horizontal alignment of text lines against each other.
enum class TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
Q_ENUM_NS(TAlignment)

} // namespace MsgFormTypes

using MsgFormTypes::TAlignment;
using MsgFormTypes::TMsgBtn;
using MsgFormTypes::TMsgIndex;
using MsgFormTypes::TMsgPicType;

// The result of a message window: the code of the button or key that closed it.
using TModalResult = int;

inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3; // the Close button's result
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
