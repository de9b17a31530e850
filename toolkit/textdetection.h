#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace toolkit {

// How a text file's bytes are read. A byte-order mark decides; without one, a file is UTF-8
// only when it is valid UTF-8 and the evidence says so (readsAsUtf8); everything else is the
// Windows Arabic code page, the program's 8-bit text.
enum class TextEncoding { Cp1256, Utf8, Utf16LE, Utf16BE };

// The encoding's name as Qt's converters and the IANA registry spell it ("windows-1256",
// "UTF-8", "UTF-16LE", "UTF-16BE").
QString encodingName(TextEncoding encoding);

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Cp1256;
    int bomLength = 0; // bytes of the byte-order mark, skipped and never shown

    friend bool operator==(const DetectedEncoding &, const DetectedEncoding &) = default;
};

// Whether a character that is not ASCII is one the scripts this program meets hold: the
// letters, digits and signs of the Arabic script (Persian and Arabic-Indic digits and the
// presentation forms included), Latin-1 and Latin letters with diacritics (through Latin
// Extended-B: names such as México or Łódź), and general punctuation (the zero-width joiner
// and non-joiner among it). Never a C1 control.
bool isPlausibleScriptCharacter(char32_t c);

// The bytes of a UTF-8 sequence as its first byte announces them; 0 for a byte that cannot
// start one (80..C1, F5..FF).
inline int utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether `byte` may stand at `index` (1 or more) of a UTF-8 sequence that `lead` starts:
// RFC 3629 narrows the second byte after E0 (overlong), ED (surrogates), F0 (overlong) and
// F4 (above U+10FFFF).
inline bool continuesUtf8(unsigned char lead, int index, unsigned char byte)
{
    unsigned char low = 0x80, high = 0xBF;
    if (index == 1) {
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    return byte >= low && byte <= high;
}

// What one pass over bytes without a byte-order mark found of them as UTF-8.
//
// Each multi-byte sequence is read both ways. Read as cp1256, UTF-8 Persian is a run of
// ط ظ ع غ each followed by a Latin-1 sign or a typographic mark (ا is D8 A7, "ط§"): no
// text. The other way, a cp1256 text is valid UTF-8 only where a letter is followed by one
// of the few letters the code page keeps in 80..BF (پ چ ژ گ ک, the joiners, ، ؛ ؟ »),
// and that pair spells a character of U+0080..U+07FF that, but for the Arabic and Latin
// blocks, lands in scripts Persian never uses (تگرگ is ʐѐ, شک is Ԙ).
struct Utf8Evidence {
    bool wellFormed = true;      // valid UTF-8 (RFC 3629) throughout, every sequence whole
    bool holdsC1Control = false; // U+0080..U+009F: no text holds one
    int distinctCharacters = 0;  // distinct multi-byte characters, counted up to kConclusive
    // Weighed while distinctCharacters is below kConclusive:
    qint64 speaksForUtf8 = 0;   // sequences whose cp1256 reading is no Persian text
    qint64 speaksForCp1256 = 0; // sequences that read as cp1256 letters and, as UTF-8, as a
                                // character of no script Persian texts hold

    // Distinct multi-byte characters from which chance is ruled out. A cp1256 word is valid
    // UTF-8 by chance rarely (16 of the 331,788 words of a Persian dictionary) and then
    // spells at most two of them; a word repeated is one chance, not many.
    static constexpr int kConclusive = 16;
};

// The rule: bytes without a byte-order mark are UTF-8 when they are valid UTF-8 that holds
// no C1 control, and either hold kConclusive distinct multi-byte characters, whatever they
// are, or more sequences speak for UTF-8 than for cp1256. Pure ASCII, and a tie such as a
// lone "ژ" (DA 98, also cp1256 "عک"), stay cp1256, the program's 8-bit text.
bool readsAsUtf8(const Utf8Evidence &evidence);

// Reads bytes as UTF-8 in one pass, fed in pieces of any size: checks them against RFC 3629
// (no overlong forms, no surrogates, nothing above U+10FFFF) and, when asked to, gathers the
// evidence the rule weighs. Runs of ASCII are passed over sixteen bytes at a time.
class Utf8Scanner {
public:
    explicit Utf8Scanner(bool weighEvidence = true) : m_weigh(weighEvidence) {}

    void feed(QByteArrayView bytes);
    // False once a byte broke the form; stays false.
    bool validSoFar() const { return m_valid; }
    // Whether the bytes so far can no longer read as UTF-8 by the rule: malformed, or
    // holding a C1 control.
    bool ruledOut() const { return !m_valid || m_evidence.holdsC1Control; }
    // The evidence once every byte has been fed: a sequence still open is malformed.
    Utf8Evidence evidence() const;
    // Where the first sequence that is not UTF-8 starts, counted from the first byte fed,
    // once every byte has been fed; -1 when there is none.
    qint64 firstInvalidByte() const;

private:
    void completed();
    void weigh(char32_t c);

    bool m_weigh;
    bool m_valid = true;
    qint64 m_fed = 0;              // bytes fed before the current piece
    qint64 m_sequenceStart = -1;   // where the open or broken sequence starts
    unsigned char m_sequence[4]{}; // its bytes so far
    int m_length = 0;              // how many
    int m_pending = 0;             // continuation bytes still due
    char32_t m_codePoint = 0;      // the character being assembled
    Utf8Evidence m_evidence;
    char32_t m_seen[Utf8Evidence::kConclusive] = {};
};

// The bytes of the sequence that starts at `offset` of UTF-8 `bytes` and is not valid: as
// many as its first byte announces, or that byte and the continuation bytes after it; at
// most four. For messages.
QByteArrayView invalidUtf8Sequence(QByteArrayView bytes, qsizetype offset);

// Decides a file's encoding from its bytes, fed in pieces, and finds in a file whose
// byte-order mark names its encoding the first bytes that are not valid in it.
class TextEncodingDetector {
public:
    void feed(QByteArrayView bytes);
    // Whether more bytes can change neither the verdict nor firstInvalidByte(): an unmarked
    // text that is no UTF-8, or a marked UTF-8 text with a broken sequence.
    bool settled() const;
    // The verdict once every byte has been fed (or settled() is true).
    DetectedEncoding finish();
    // After finish(): in a file with a byte-order mark, the offset in the file of the first
    // byte that is not valid in the encoding the mark names (a UTF-8 sequence that is not
    // UTF-8, the last byte of a UTF-16 file of an odd size); -1 when there is none, and
    // always for a file without a mark.
    qint64 firstInvalidByte() const { return m_firstInvalidByte; }

private:
    void decideMark(bool atEnd);
    void feedBody(QByteArrayView bytes);

    QByteArray m_head; // the first bytes, until the byte-order mark is decided
    bool m_markDecided = false;
    DetectedEncoding m_mark; // set when a byte-order mark was found
    qint64 m_fed = 0;
    Utf8Scanner m_unmarked;
    Utf8Scanner m_markedUtf8{false};
    qint64 m_firstInvalidByte = -1;
};

} // namespace toolkit
