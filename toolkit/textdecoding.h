#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <array>

namespace toolkit {

// How a text file's bytes are read. A byte-order mark decides; without one, a file is UTF-8
// only when it is valid UTF-8 that reads as a real script would (see Utf8Validator);
// everything else is the Windows Arabic code page, the program's 8-bit text.
enum class TextEncoding { Cp1256, Utf8, Utf16LE, Utf16BE };

// The encoding's name as Qt's converters and the IANA registry spell it ("windows-1256",
// "UTF-8", "UTF-16LE", "UTF-16BE").
QString encodingName(TextEncoding encoding);

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Cp1256;
    int bomLength = 0; // bytes of the byte-order mark, skipped and never shown

    friend bool operator==(const DetectedEncoding &, const DetectedEncoding &) = default;
};

// Whether a character that is not ASCII is one a real script plausibly holds: the letters,
// digits and signs of the Arabic script (Persian and Arabic-Indic digits and the
// presentation forms included), Latin letters with diacritics (from U+00A0 through Latin
// Extended-B: names such as México or Gütersloh), and general punctuation (the zero-width
// joiner and non-joiner among it). Never a C1 control, nothing of other scripts.
bool isPlausibleScriptCharacter(char32_t c);

// Checks bytes without a byte-order mark against UTF-8 as RFC 3629 defines it (no overlong
// forms, no surrogates, nothing above U+10FFFF), fed in pieces of any size, and whether the
// text they spell reads as a real script. Short Persian texts in the Windows Arabic code
// page are valid UTF-8 by chance ("شک" is D4 98, U+0518 in UTF-8); so each character must be
// plausible, and at least one character that is not ASCII must stand in a word of three
// letters or more. A chance reading spells single odd characters between quotes and blanks;
// a real UTF-8 script spells words.
class Utf8Validator {
public:
    void feed(QByteArrayView bytes);
    // False once any byte broke the form or spelled an implausible character; stays false.
    bool validSoFar() const { return m_valid; }
    // Valid throughout: every sequence was complete when the data ended.
    bool validAtEnd() const { return m_valid && m_pending == 0; }
    // A character that is not ASCII stood in a word of three letters or more.
    bool readsAsWords() const { return m_confirmed; }

private:
    void completed(char32_t c);
    void asciiByte(unsigned char byte);

    int m_pending = 0;                         // continuation bytes still due
    unsigned char m_low = 0x80, m_high = 0xBF; // range of the next continuation byte
    char32_t m_codePoint = 0;                  // the character being assembled
    bool m_valid = true;
    int m_wordRun = 0;         // letters just before this point, counted up to three
    bool m_runHasWide = false; // one of them is not ASCII
    bool m_confirmed = false;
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

// The characters of the 256 bytes of the Windows Arabic code page, taken once from Qt's
// converter (which stays the source of truth) for decoding a byte at a time. Throws Failure
// when the platform has no converter for the code page.
const std::array<char16_t, 256> &cp1256Table();
// Decodes cp1256 bytes through that table; writes exactly one character per byte.
void decodeCp1256(QByteArrayView bytes, char16_t *out);

// Decodes a whole file's bytes as above, byte-order mark dropped.
QString decodeText(QByteArrayView bytes);
// The same for bytes whose encoding is already known.
QString decodeAs(QByteArrayView bytes, DetectedEncoding found);

} // namespace toolkit
