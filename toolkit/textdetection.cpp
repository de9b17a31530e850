#include "toolkit/textdetection.h"

#include <QChar>

#include <cstring>

namespace toolkit {

namespace {
bool isAscii8(const char *p)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

bool isAsciiLetter(unsigned char byte)
{
    const unsigned char lower = byte | 0x20;
    return lower >= 'a' && lower <= 'z';
}

// Letters, digits and the marks and joiners that stand inside words.
bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == 0x200C || c == 0x200D;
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

void Utf8Validator::asciiByte(unsigned char byte)
{
    if (isAsciiLetter(byte)) {
        m_wordRun = qMin(m_wordRun + 1, 3);
        m_confirmed = m_confirmed || (m_runHasWide && m_wordRun == 3);
    } else {
        m_wordRun = 0;
        m_runHasWide = false;
    }
}

void Utf8Validator::completed(char32_t c)
{
    if (!isPlausibleScriptCharacter(c)) {
        m_valid = false;
    } else if (isWordCharacter(c)) {
        m_wordRun = qMin(m_wordRun + 1, 3);
        m_runHasWide = true;
        m_confirmed = m_confirmed || m_wordRun == 3;
    } else {
        m_wordRun = 0;
        m_runHasWide = false;
    }
}

void Utf8Validator::feed(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    while (m_valid && p < end) {
        if (m_pending == 0) {
            // Runs of ASCII are skipped eight bytes at a time; only the letters at their end
            // count for the word that may follow. Not while a word with a wide character
            // still waits for its third letter.
            if (!m_runHasWide || m_confirmed) {
                const char *const runStart = p;
                while (end - p >= 8 && isAscii8(p))
                    p += 8;
                if (p != runStart) {
                    m_wordRun = 0;
                    while (m_wordRun < 3 &&
                           isAsciiLetter(static_cast<unsigned char>(p[-1 - m_wordRun])))
                        ++m_wordRun;
                    m_runHasWide = false;
                }
                if (p == end)
                    break;
            }
            const auto byte = static_cast<unsigned char>(*p++);
            if (byte < 0x80) {
                asciiByte(byte);
                continue;
            }
            m_low = 0x80;
            m_high = 0xBF;
            if (byte >= 0xC2 && byte <= 0xDF) {
                m_pending = 1;
                m_codePoint = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                m_pending = 2;
                m_codePoint = byte & 0x0F;
                if (byte == 0xE0)
                    m_low = 0xA0; // overlong
                else if (byte == 0xED)
                    m_high = 0x9F; // surrogates
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                m_pending = 3;
                m_codePoint = byte & 0x07;
                if (byte == 0xF0)
                    m_low = 0x90; // overlong
                else if (byte == 0xF4)
                    m_high = 0x8F; // above U+10FFFF
            } else {
                m_valid = false;
            }
        } else {
            const auto byte = static_cast<unsigned char>(*p++);
            if (byte < m_low || byte > m_high) {
                m_valid = false;
            } else {
                m_codePoint = (m_codePoint << 6) | (byte & 0x3F);
                m_low = 0x80;
                m_high = 0xBF;
                if (--m_pending == 0)
                    completed(m_codePoint);
            }
        }
    }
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
    if (m_mark.bomLength == 0)
        m_utf8.feed(m_head);
    m_head.clear();
}

void TextEncodingDetector::feed(QByteArrayView bytes)
{
    if (!m_markDecided) {
        const qsizetype take = qMin<qsizetype>(3 - m_head.size(), bytes.size());
        m_head.append(bytes.first(take));
        bytes = bytes.sliced(take);
        decideMark(false);
        if (!m_markDecided)
            return;
    }
    if (m_mark.bomLength == 0)
        m_utf8.feed(bytes);
}

bool TextEncodingDetector::settled() const
{
    return m_markDecided && (m_mark.bomLength > 0 || !m_utf8.validSoFar());
}

DetectedEncoding TextEncodingDetector::finish()
{
    if (!m_markDecided)
        decideMark(true);
    if (m_mark.bomLength > 0)
        return m_mark;
    if (m_utf8.validAtEnd() && m_utf8.readsAsWords())
        return {TextEncoding::Utf8, 0};
    return {TextEncoding::Cp1256, 0};
}

} // namespace toolkit
