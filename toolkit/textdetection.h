#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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

} // namespace toolkit
