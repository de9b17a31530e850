#include "toolkit/textdecoding.h"

#include "toolkit/codepage.h"

namespace toolkit {

namespace {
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

} // namespace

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
    // The last lead byte among the last three, if what follows it begins its character
    // rightly and the character runs past the end. Anything else is decoded as it is: Qt
    // turns each byte of a broken sequence into its own U+FFFD, wherever the piece ends.
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, bytes.size()); ++back) {
        const qsizetype at = bytes.size() - back;
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (isContinuation(lead))
            continue;
        if (utf8SequenceLength(lead) <= back)
            return 0;
        for (qsizetype i = 1; i < back; ++i)
            if (!continuesUtf8(lead, int(i), static_cast<unsigned char>(bytes[at + i])))
                return 0;
        return back;
    }
    return 0;
}

qsizetype TextDecoder::completionOfHeld(QByteArrayView piece) const
{
    if (m_encoding != TextEncoding::Utf8)
        return qMin<qsizetype>(1, piece.size()); // the other byte of a UTF-16 unit
    const auto lead = static_cast<unsigned char>(m_held[0]);
    const qsizetype take = qMin(piece.size(), utf8SequenceLength(lead) - m_held.size());
    for (qsizetype i = 0; i < take; ++i)
        if (!continuesUtf8(lead, int(m_held.size() + i), static_cast<unsigned char>(piece[i])))
            return -1;
    return take;
}

QChar *TextDecoder::convert(QChar *out, QByteArrayView bytes)
{
    return bytes.isEmpty() ? out : m_decoder.appendToBuffer(out, bytes);
}

QChar *TextDecoder::decode(QChar *out, QByteArrayView piece)
{
    if (!m_held.isEmpty()) {
        // Complete the held character with the first bytes of this piece, only while they
        // continue it: a byte that does not is the start of what follows.
        const qsizetype take = completionOfHeld(piece);
        if (take >= 0) {
            m_held.append(piece.first(take));
            piece = piece.sliced(take);
            const qsizetype whole = m_encoding == TextEncoding::Utf8
                                        ? utf8SequenceLength(static_cast<unsigned char>(m_held[0]))
                                        : 2;
            if (m_held.size() < whole)
                return out; // the piece was shorter still
        }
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

namespace {

// Widens `count` bytes to as many characters. The two never overlap: told so, the compiler
// turns the loop into vector instructions.
template <qsizetype count>
void widen(const unsigned char *__restrict bytes, char16_t *__restrict characters)
{
    for (qsizetype k = 0; k < count; ++k)
        characters[k] = bytes[k];
}

} // namespace

void decodeCp1256(QByteArrayView bytes, char16_t *out)
{
    const std::array<char16_t, 256> &table = cp1256Characters();
    // The code page keeps ASCII as it is; checked on the table rather than assumed.
    static const bool asciiUnchanged = [&table] {
        for (char16_t b = 0; b < 0x80; ++b) {
            if (table[b] != b)
                return false;
        }
        return true;
    }();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    if (asciiUnchanged) {
        // Most of a script is ASCII: a block of it is widened whole, where the table is
        // looked up a byte at a time.
        constexpr qsizetype kBlock = 32;
        for (; i + kBlock <= size; i += kBlock) {
            unsigned char highBits = 0;
            for (qsizetype k = 0; k < kBlock; ++k)
                highBits |= in[i + k];
            if (highBits < 0x80) {
                widen<kBlock>(in + i, out + i);
            } else {
                for (qsizetype k = 0; k < kBlock; ++k)
                    out[i + k] = table[in[i + k]];
            }
        }
    }
    for (; i < size; ++i)
        out[i] = table[in[i]];
}

qsizetype decodedLength(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Cp1256:
        return bytes.size();
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return bytes.size() / 2;
    case TextEncoding::Utf8:
        break;
    }
    // A character per first byte, and a second UTF-16 unit for those beyond U+FFFF.
    qsizetype length = 0;
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        length += !isContinuation(b) + (b >= 0xF0);
    }
    return length;
}

QString decodeAs(QByteArrayView bytes, DetectedEncoding found)
{
    if (found.encoding == TextEncoding::Cp1256) {
        QString text(bytes.size(), Qt::Uninitialized);
        decodeCp1256(bytes, reinterpret_cast<char16_t *>(text.data()));
        return text;
    }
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

QString decodeText(QByteArrayView bytes)
{
    TextEncodingDetector detector;
    detector.feed(bytes);
    return decodeAs(bytes, detector.finish());
}

} // namespace toolkit
