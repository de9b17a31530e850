#pragma once

#include <QByteArray>
#include <QString>

// The button captions users know, copied once into the tests by their UTF-8 bytes, so the
// tests never compare the window with the constants it was built from.
namespace expected {

inline QString fromHex(const char *hex)
{
    return QString::fromUtf8(QByteArray::fromHex(hex));
}

inline const QString okCaption = fromHex("d8aad8a7d8a6d98ad8af");         // OK
inline const QString cancelCaption = fromHex("d8a7d986d8b5d8b1d8a7d981"); // Cancel
inline const QString yesCaption = fromHex("d8a8d984d980d987");            // Yes
inline const QString noCaption = fromHex("d8aed98ad980d8b1");             // No
inline const QString closeCaption = fromHex("d8aed8b1d988d8ac");          // Close

} // namespace expected
