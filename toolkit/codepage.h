#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace toolkit {

// The program's files are 8-bit text in the Windows Arabic code page (1256).
// Conversion happens only here, at the file boundary. Both throw Failure when the
// platform has no converter for the code page.
QString fromCp1256(const QByteArray &bytes);

// A decoder from cp1256, for text that arrives in pieces.
QStringDecoder cp1256Decoder();

// Encodes into cp1256. Characters the code page lacks (the Persian yeh U+06CC, Persian
// digits) cannot be written; *ok tells whether every character made it.
QByteArray toCp1256(const QString &text, bool *ok = nullptr);

} // namespace toolkit
