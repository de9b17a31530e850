#include "toolkit/textdecoding.h"

#include "toolkit/codepage.h"

#include <cstring>

namespace toolkit {

namespace {
bool isAscii8(const char *p)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

QStringDecoder makeDecoder(TextEncoding encoding)
{
    // The caller has skipped the byte-order mark: whatever follows is text, even U+FEFF.
    // Stateless: pieces are cut between characters here, never by the converter.
    constexpr auto flags =
        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless;
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringDecoder(QStringConverter::Utf8, flags);
    case TextEncoding::Utf16LE:
        return QStringDecoder(QStringConverter::Utf16LE, flags);
    case TextEncoding::Utf16BE:
        return QStringDecoder(QStringConverter::Utf16BE, flags);
    case TextEncoding::Cp1256:
        break;
    }
    return cp1256Decoder();
}

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The bytes of a UTF-8 sequence as its first byte announces them.
qsizetype sequenceLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}
} // namespace

void Utf8Validator::feed(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    while (m_valid && p < end) {
        if (m_pending == 0) {
            while (end - p >= 8 && isAscii8(p))
                p += 8;
            if (p == end)
                break;
            const auto byte = static_cast<unsigned char>(*p++);
            if (byte < 0x80)
                continue;
            m_sawMultiByte = true;
            m_low = 0x80;
            m_high = 0xBF;
            if (byte >= 0xC2 && byte <= 0xDF) {
                m_pending = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                m_pending = 2;
                if (byte == 0xE0)
                    m_low = 0xA0; // overlong
                else if (byte == 0xED)
                    m_high = 0x9F; // surrogates
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                m_pending = 3;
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
                --m_pending;
                m_low = 0x80;
                m_high = 0xBF;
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
    if (m_utf8.validAtEnd() && m_utf8.sawMultiByte())
        return {TextEncoding::Utf8, 0};
    return {TextEncoding::Cp1256, 0};
}

TextDecoder::TextDecoder(TextEncoding encoding)
    : m_encoding(encoding), m_decoder(makeDecoder(encoding))
{
}

qsizetype TextDecoder::maxCharacters(TextEncoding encoding, qsizetype byteCount)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return byteCount / 2 + 1; // + 1: a cut last character shows as U+FFFD
    case TextEncoding::Utf8:
        return byteCount + 1;
    case TextEncoding::Cp1256:
        break;
    }
    return byteCount; // one character per byte
}

qsizetype TextDecoder::slackFor(qsizetype pieceBytes) const
{
    return m_decoder.requiredSpace(pieceBytes);
}

qsizetype TextDecoder::cutTail(QByteArrayView bytes) const
{
    switch (m_encoding) {
    case TextEncoding::Cp1256:
        return 0;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return bytes.size() % 2;
    case TextEncoding::Utf8:
        break;
    }
    // The last lead byte among the last three, if its sequence runs past the end.
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (isContinuation(byte))
            continue;
        return sequenceLength(byte) > back ? back : 0;
    }
    return 0;
}

QChar *TextDecoder::convert(QChar *out, QByteArrayView bytes)
{
    return bytes.isEmpty() ? out : m_decoder.appendToBuffer(out, bytes);
}

QChar *TextDecoder::decode(QChar *out, QByteArrayView piece)
{
    if (!m_held.isEmpty()) {
        // Complete the held character with the first bytes of this piece.
        const qsizetype whole = m_encoding == TextEncoding::Utf8
                                    ? sequenceLength(static_cast<unsigned char>(m_held[0]))
                                    : 2;
        const qsizetype take = qMin(piece.size(), whole - m_held.size());
        m_held.append(piece.first(take));
        piece = piece.sliced(take);
        if (m_held.size() < whole)
            return out; // the piece was shorter still
        out = convert(out, m_held);
        m_held.clear();
    }
    const qsizetype cut = cutTail(piece);
    out = convert(out, piece.first(piece.size() - cut));
    m_held.append(piece.last(cut));
    return out;
}

QChar *TextDecoder::finish(QChar *out)
{
    // A character cut by the end of the data shows as U+FFFD: Qt's UTF-8 converter writes
    // it, its UTF-16 one drops an odd last byte silently.
    if (!m_held.isEmpty() && m_encoding == TextEncoding::Utf8)
        out = convert(out, m_held);
    else if (!m_held.isEmpty())
        *out++ = QChar::ReplacementCharacter;
    m_held.clear();
    return out;
}

QString decodeText(QByteArrayView bytes)
{
    TextEncodingDetector detector;
    detector.feed(bytes);
    const DetectedEncoding found = detector.finish();
    const QByteArrayView body = bytes.sliced(found.bomLength);
    TextDecoder decoder(found.encoding);
    QString text(TextDecoder::maxCharacters(found.encoding, body.size()) +
                     decoder.slackFor(body.size()),
                 Qt::Uninitialized);
    QChar *end = decoder.decode(text.data(), body);
    end = decoder.finish(end);
    text.truncate(end - text.constData());
    return text;
}

} // namespace toolkit
