#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace toolkit {

// How a text file's bytes are read. A byte-order mark decides; without one, a file that is
// valid UTF-8 throughout and holds at least one multi-byte sequence is UTF-8; everything
// else is the Windows Arabic code page, the program's 8-bit text.
enum class TextEncoding { Cp1256, Utf8, Utf16LE, Utf16BE };

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Cp1256;
    int bomLength = 0; // bytes of the byte-order mark, skipped and never shown

    friend bool operator==(const DetectedEncoding &, const DetectedEncoding &) = default;
};

// Checks bytes against UTF-8 as RFC 3629 defines it (no overlong forms, no surrogates,
// nothing above U+10FFFF), fed in pieces of any size.
class Utf8Validator {
public:
    void feed(QByteArrayView bytes);
    // False once any byte broke the form; stays false.
    bool validSoFar() const { return m_valid; }
    // Valid throughout: every sequence was complete when the data ended.
    bool validAtEnd() const { return m_valid && m_pending == 0; }
    bool sawMultiByte() const { return m_sawMultiByte; }

private:
    int m_pending = 0;                         // continuation bytes still due
    unsigned char m_low = 0x80, m_high = 0xBF; // range of the next continuation byte
    bool m_valid = true;
    bool m_sawMultiByte = false;
};

// Decides a file's encoding from its bytes, fed in pieces. Stops needing data as soon as
// the verdict cannot change (a byte-order mark, or a byte that is not UTF-8).
class TextEncodingDetector {
public:
    void feed(QByteArrayView bytes);
    bool settled() const;
    // The verdict once every byte has been fed (or settled() is true).
    DetectedEncoding finish();

private:
    void decideMark(bool atEnd);

    QByteArray m_head; // the first bytes, until the byte-order mark is decided
    bool m_markDecided = false;
    DetectedEncoding m_mark; // set when a byte-order mark was found
    Utf8Validator m_utf8;
};

// Turns bytes in a detected encoding into text, in pieces, through Qt's converters. The
// byte-order mark must already be skipped by the caller. A character cut by the end of a
// piece is held back here and completed by the next piece; Qt's own converter state
// loses the character after a cut sequence that turns out invalid.
class TextDecoder {
public:
    explicit TextDecoder(TextEncoding encoding);

    // An upper bound of the characters `byteCount` bytes can give.
    static qsizetype maxCharacters(TextEncoding encoding, qsizetype byteCount);
    // Room the converter wants beyond the characters of one piece of `pieceBytes`.
    qsizetype slackFor(qsizetype pieceBytes) const;

    // Decodes the next piece to `out` and returns the end of what it wrote.
    QChar *decode(QChar *out, QByteArrayView piece);
    // Closes the text: a character cut by the end of the data shows as U+FFFD.
    QChar *finish(QChar *out);

private:
    // How many bytes at the end of `bytes` begin a character that is not complete yet.
    qsizetype cutTail(QByteArrayView bytes) const;
    QChar *convert(QChar *out, QByteArrayView bytes);

    TextEncoding m_encoding;
    QStringDecoder m_decoder;
    QByteArray m_held; // the start of a character cut by the end of the last piece
};

// Decodes a whole file's bytes as above, byte-order mark dropped.
QString decodeText(QByteArrayView bytes);

} // namespace toolkit
