#include "toolkit/textdetection.h"

#include "toolkit/codepage.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstring>

namespace toolkit {

namespace {
bool isAscii16(const unsigned char *p)
{
    quint64 words[2];
    std::memcpy(words, p, sizeof words);
    return ((words[0] | words[1]) & 0x8080808080808080ull) == 0;
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// What a character of the code page may be inside a Persian word, after a letter: a letter
// of the Persian alphabet, a joiner, or a sign that ends a word.
bool followsALetterInPersian(char16_t c)
{
    const auto within = [c](char16_t first, char16_t last) { return c >= first && c <= last; };
    return within(0x0621, 0x063A) || within(0x0641, 0x064A) || c == 0x067E // پ
           || c == 0x0686 || c == 0x0698 || c == 0x06A9 || c == 0x06AF     // چ ژ ک گ
           || c == 0x200C || c == 0x200D                                   // joiners
           || c == 0x060C || c == 0x061B || c == 0x061F || c == 0x00BB;    // ، ؛ ؟ »
}

// The bytes of the code page read as the evidence needs them, from its own table: which
// start a letter (or a vowel sign), and which may follow one in a Persian word.
struct Cp1256Reading {
    std::array<bool, 256> letter{};
    std::array<bool, 256> follower{};
};

const Cp1256Reading &cp1256Reading()
{
    static const Cp1256Reading reading = [] {
        const std::array<char16_t, 256> &table = cp1256Characters();
        Cp1256Reading built;
        for (size_t b = 0x80; b < 256; ++b) {
            built.letter[b] = QChar::isLetter(table[b]) || QChar::isMark(table[b]);
            built.follower[b] = followsALetterInPersian(table[b]);
        }
        return built;
    }();
    return reading;
}
} // namespace

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    case TextEncoding::Cp1256:
        break;
    }
    return QStringLiteral("windows-1256");
}

bool isPlausibleScriptCharacter(char32_t c)
{
    const auto within = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    return within(0x00A0, 0x024F)     // Latin-1 Supplement from NBSP, Latin Extended-A and -B
           || within(0x0600, 0x06FF)  // Arabic, with Arabic-Indic and Persian digits
           || within(0x0750, 0x077F)  // Arabic Supplement
           || within(0x0870, 0x08FF)  // Arabic Extended-B and -A
           || within(0x2000, 0x206F)  // General Punctuation: ZWNJ, ZWJ, dashes, marks
           || within(0xFB50, 0xFDFF)  // Arabic Presentation Forms-A
           || within(0xFE70, 0xFEFF); // Arabic Presentation Forms-B
}

bool readsAsUtf8(const Utf8Evidence &evidence)
{
    if (!evidence.wellFormed || evidence.holdsC1Control)
        return false;
    if (evidence.distinctCharacters >= Utf8Evidence::kConclusive)
        return true;
    return evidence.speaksForUtf8 > evidence.speaksForCp1256;
}

void Utf8Scanner::weigh(char32_t c)
{
    Utf8Evidence &e = m_evidence;
    char32_t *const seenEnd = m_seen + e.distinctCharacters;
    if (std::find(m_seen, seenEnd, c) == seenEnd)
        m_seen[e.distinctCharacters++] = c;
    // The sequence read as cp1256: a letter, then letters that may follow it.
    const Cp1256Reading &reading = cp1256Reading();
    bool readsAsLetters = reading.letter[m_sequence[0]];
    for (int i = 1; i < m_length; ++i)
        readsAsLetters = readsAsLetters && reading.follower[m_sequence[i]];
    if (!readsAsLetters)
        ++e.speaksForUtf8;
    else if (!isPlausibleScriptCharacter(c))
        ++e.speaksForCp1256;
    // Else both readings are text: "عک" or "ژ", "بک" or "Ș". That weighs nothing.
}

void Utf8Scanner::completed()
{
    const char32_t c = m_codePoint;
    if (c < 0xA0)
        m_evidence.holdsC1Control = true;
    else if (m_weigh && m_evidence.distinctCharacters < Utf8Evidence::kConclusive)
        weigh(c);
}

void Utf8Scanner::feed(QByteArrayView bytes)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = begin + bytes.size();
    const unsigned char *p = begin;
    while (m_valid && p < end) {
        if (m_pending == 0) {
            // Most of a script is ASCII: passed over a block at a time.
            while (end - p >= 16 && isAscii16(p))
                p += 16;
            while (p < end && *p < 0x80)
                ++p;
            if (p == end)
                break;
            const unsigned char lead = *p;
            m_sequenceStart = m_fed + (p - begin);
            const int length = utf8SequenceLength(lead);
            if (length == 0) {
                m_valid = false;
                break;
            }
            ++p;
            m_sequence[0] = lead;
            m_length = 1;
            m_pending = length - 1;
            m_codePoint = lead & (0x7F >> length);
        } else {
            const unsigned char byte = *p;
            if (!continuesUtf8(m_sequence[0], m_length, byte)) {
                m_valid = false;
                break;
            }
            ++p;
            m_sequence[m_length++] = byte;
            m_codePoint = (m_codePoint << 6) | (byte & 0x3F);
            if (--m_pending == 0)
                completed();
        }
    }
    m_fed += bytes.size();
}

Utf8Evidence Utf8Scanner::evidence() const
{
    Utf8Evidence e = m_evidence;
    e.wellFormed = m_valid && m_pending == 0;
    return e;
}

qint64 Utf8Scanner::firstInvalidByte() const
{
    return m_valid && m_pending == 0 ? -1 : m_sequenceStart;
}

QByteArrayView invalidUtf8Sequence(QByteArrayView bytes, qsizetype offset)
{
    const QByteArrayView rest = bytes.sliced(offset);
    if (rest.isEmpty())
        return rest;
    const int announced = utf8SequenceLength(static_cast<unsigned char>(rest[0]));
    if (announced > 0)
        return rest.first(qMin<qsizetype>(announced, rest.size()));
    qsizetype length = 1;
    while (length < 4 && length < rest.size() &&
           isContinuation(static_cast<unsigned char>(rest[length])))
        ++length;
    return rest.first(length);
}

void TextEncodingDetector::feedBody(QByteArrayView bytes)
{
    if (m_mark.bomLength == 0)
        m_unmarked.feed(bytes);
    else if (m_mark.encoding == TextEncoding::Utf8)
        m_markedUtf8.feed(bytes);
    // UTF-16: only the count of bytes matters, kept by feed().
}

void TextEncodingDetector::decideMark(bool atEnd)
{
    const auto starts = [this](QByteArrayView mark) { return m_head.startsWith(mark); };
    if (starts("\xEF\xBB\xBF"))
        m_mark = {TextEncoding::Utf8, 3};
    else if (starts("\xFF\xFE"))
        m_mark = {TextEncoding::Utf16LE, 2};
    else if (starts("\xFE\xFF"))
        m_mark = {TextEncoding::Utf16BE, 2};
    else if (m_head.size() < 3 && !atEnd)
        return; // a UTF-8 mark may still be arriving
    m_markDecided = true;
    feedBody(QByteArrayView(m_head).sliced(m_mark.bomLength));
    m_head.clear();
}

void TextEncodingDetector::feed(QByteArrayView bytes)
{
    m_fed += bytes.size();
    if (!m_markDecided) {
        const qsizetype take = qMin<qsizetype>(3 - m_head.size(), bytes.size());
        m_head.append(bytes.first(take));
        bytes = bytes.sliced(take);
        decideMark(false);
        if (!m_markDecided)
            return;
    }
    feedBody(bytes);
}

bool TextEncodingDetector::settled() const
{
    if (!m_markDecided)
        return false;
    if (m_mark.bomLength == 0)
        return m_unmarked.ruledOut();
    if (m_mark.encoding == TextEncoding::Utf8)
        return !m_markedUtf8.validSoFar();
    return false; // UTF-16: whether its size is even is known at the end
}

DetectedEncoding TextEncodingDetector::finish()
{
    if (!m_markDecided)
        decideMark(true);
    m_firstInvalidByte = -1;
    if (m_mark.bomLength == 0) {
        if (readsAsUtf8(m_unmarked.evidence()))
            return {TextEncoding::Utf8, 0};
        return {TextEncoding::Cp1256, 0};
    }
    if (m_mark.encoding == TextEncoding::Utf8) {
        const qint64 at = m_markedUtf8.firstInvalidByte();
        if (at >= 0)
            m_firstInvalidByte = m_mark.bomLength + at;
    } else if ((m_fed - m_mark.bomLength) % 2 != 0) {
        m_firstInvalidByte = m_fed - 1; // half of a UTF-16 unit
    }
    return m_mark;
}

} // namespace toolkit
