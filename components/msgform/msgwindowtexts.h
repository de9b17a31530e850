#pragma once

#include <QString>

// Button captions of the message window, exactly as the users know them.
namespace msgwindow {

// BitBtnOk before a show replaces it
inline const QString kDesignOkCaption = QStringLiteral("F2 تائيد");
// OK role
inline const QString kOkCaption = QStringLiteral("تائيد");
// Cancel role
inline const QString kCancelCaption = QStringLiteral("انصراف");
// Yes role
inline const QString kYesCaption = QStringLiteral("بلـه");
// No role and the second button of Yes_No_Close
inline const QString kNoCaption = QStringLiteral("خيـر");
// the third button (Close), which keeps this caption in every button set
inline const QString kCloseCaption = QStringLiteral("خروج");

} // namespace msgwindow
