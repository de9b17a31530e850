// The text decoder on any bytes, cut into pieces of random sizes: the pieces give exactly the
// text the whole bytes give, never more characters than the bytes given so far (the loader
// decodes in place on that promise), and the encoding detector fed the same pieces reaches
// the verdict it reaches on the whole, and the same first bytes a marked file cannot hold.
// Input: the encoding (first byte, modulo 4), the seed of the piece sizes (second byte), the
// bytes.
#include "toolkit/textdecoding.h"

#include <cstddef>
#include <cstdint>
#include <random>

using toolkit::TextEncoding;

namespace {
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The bytes decoded in the pieces `cut` gives, each at most `maxPiece` long.
template <typename Cut> QString decode(TextEncoding encoding, QByteArrayView bytes, Cut cut)
{
    toolkit::TextDecoder decoder(encoding);
    QString text(toolkit::TextDecoder::maxCharacters(encoding, bytes.size()) +
                     decoder.slackFor(bytes.size()),
                 Qt::Uninitialized);
    QChar *const start = text.data();
    QChar *out = start;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype length = qMin(cut(), bytes.size() - from);
        out = decoder.decode(out, bytes.sliced(from, length));
        from += length;
        check(out - start <= from);
    }
    out = decoder.finish(out);
    check(out - start <= qMax<qsizetype>(bytes.size(), 0));
    text.truncate(out - start);
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const auto encoding = static_cast<TextEncoding>(data[0] % 4);
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 2, qsizetype(size) - 2);

    const QString whole = decode(encoding, bytes, [&] { return bytes.size() + 1; });
    std::minstd_rand random(data[1] + 1);
    std::uniform_int_distribution<qsizetype> pieceSize(1, 1 + data[1] % 16);
    check(decode(encoding, bytes, [&] { return pieceSize(random); }) == whole);
    check(decode(encoding, bytes, [] { return qsizetype(1); }) == whole);

    toolkit::TextEncodingDetector all;
    all.feed(bytes);
    toolkit::TextEncodingDetector inPieces;
    for (qsizetype from = 0; from < bytes.size() && !inPieces.settled();) {
        const qsizetype length = qMin(pieceSize(random), bytes.size() - from);
        inPieces.feed(bytes.sliced(from, length));
        from += length;
    }
    check(all.finish() == inPieces.finish());
    check(all.firstInvalidByte() == inPieces.firstInvalidByte());
    return 0;
}
