#pragma once

#include "toolkit/textdetection.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace toolkit {

// Turns bytes in a detected encoding into text, in pieces, through Qt's converters. The
// byte-order mark must already be skipped by the caller. A character cut by the end of a
// piece is held back here and completed by the next piece, so that any cut gives the text
// the whole bytes give; Qt's own converter state loses the character after a cut sequence
// that turns out invalid.
class TextDecoder {
public:
    explicit TextDecoder(TextEncoding encoding);

    // An upper bound of the characters `byteCount` bytes can give.
    static qsizetype maxCharacters(TextEncoding encoding, qsizetype byteCount);
    // Room the converter wants beyond the characters of one piece of `pieceBytes`.
    qsizetype slackFor(qsizetype pieceBytes) const;

    // Decodes the next piece to `out` and returns the end of what it wrote. Never writes
    // more characters than the bytes it has been given so far.
    QChar *decode(QChar *out, QByteArrayView piece);
    // Closes the text: a character cut by the end of the data shows as U+FFFD.
    QChar *finish(QChar *out);

private:
    // How many bytes at the end of `bytes` begin a character that is not complete yet.
    qsizetype cutTail(QByteArrayView bytes) const;
    // How many bytes of `piece` the held start of a character takes to be whole, or -1
    // when a byte of it does not continue the character.
    qsizetype completionOfHeld(QByteArrayView piece) const;
    QChar *convert(QChar *out, QByteArrayView bytes);

    TextEncoding m_encoding;
    QStringDecoder m_decoder;
    QByteArray m_held; // the start of a character cut by the end of the last piece
};

// Decodes cp1256 bytes through the code page's characters (toolkit/codepage.h); writes
// exactly one character per byte.
void decodeCp1256(QByteArrayView bytes, char16_t *out);

// How many characters valid `bytes` in `encoding` give (a byte-order mark not among them):
// where in the text a byte of the file stands.
qsizetype decodedLength(QByteArrayView bytes, TextEncoding encoding);

// Decodes a whole file's bytes as above, byte-order mark dropped.
QString decodeText(QByteArrayView bytes);
// The same for bytes whose encoding is already known.
QString decodeAs(QByteArrayView bytes, DetectedEncoding found);

} // namespace toolkit
