#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <array>

namespace toolkit {

// The program's files are 8-bit text in the Windows Arabic code page (1256). Conversion
// happens only here, at the file boundary, through the platform's own converter: Windows'
// code page 1256 on Windows (whether or not Qt carries ICU), Qt's ICU converter elsewhere.
// Each throws Failure when the platform has no converter for the code page.

// The character each of the 256 bytes stands for (every byte stands for exactly one), taken
// once from the platform's converter.
const std::array<char16_t, 256> &cp1256Characters();

QString fromCp1256(const QByteArray &bytes);

// Encodes into cp1256. A character the code page lacks (the Persian yeh U+06CC, Persian
// digits, a look-alike of a letter it has) is never replaced by a similar one: *ok tells
// whether every character made it, and the bytes then hold a stand-in for each one missing.
QByteArray toCp1256(const QString &text, bool *ok = nullptr);

// A decoder from cp1256 through Qt's own converter, for text that arrives in pieces. Qt has
// one only when built with ICU (never on Windows without it): prefer cp1256Characters().
QStringDecoder cp1256Decoder();

} // namespace toolkit
