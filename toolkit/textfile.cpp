#include "toolkit/textfile.h"

#include "toolkit/boundedfile.h"
#include "toolkit/failure.h"
#include "toolkit/filestamp.h"
#include "toolkit/largebuffer.h"
#include "toolkit/sha256.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cstring>
#include <future>
#include <new>
#include <system_error>

namespace toolkit {

namespace {
constexpr qint64 kPieceBytes = 1 << 20;
// Characters mended at a time when a file turns out not to be cp1256.
constexpr qsizetype kMendChars = 64 * 1024;

Failure cannotRead(const QString &name, const QString &reason)
{
    return Failure(QStringLiteral("Cannot read file \"%1\". %2").arg(name, reason));
}

Failure changedWhileRead(const QString &name)
{
    return Failure(
        QStringLiteral("Cannot read file \"%1\". It changed while it was being read.").arg(name));
}

Failure outOfMemory(const QString &name, qint64 size)
{
    return Failure(QStringLiteral("Not enough memory to load file \"%1\" of %2.")
                       .arg(name, byteCountText(size)));
}

// Reads up to `wanted` bytes into `buffer`; 0 at the end of the data.
qint64 readPiece(QIODevice &device, QByteArray &buffer, qint64 wanted, const QString &name)
{
    if (wanted <= 0)
        return 0;
    const qint64 got = device.read(buffer.data(), wanted);
    if (got < 0)
        throw cannotRead(name, device.errorString());
    return got;
}

// `text` holds the file's bytes decoded as cp1256, one character a byte; the file is in
// `found` instead. Decodes it again in place: each character gives back its byte, and no
// encoding gives more characters than bytes, so the text written never overtakes the
// characters still to be read. Returns the length of the text.
qsizetype mendInPlace(QString &text, DetectedEncoding found)
{
    auto *const chars = reinterpret_cast<char16_t *>(text.data());
    TextDecoder decoder(found.encoding);
    QByteArray bytes(kMendChars, Qt::Uninitialized);
    QString decoded(TextDecoder::maxCharacters(found.encoding, kMendChars + 4) +
                        decoder.slackFor(kMendChars + 4),
                    Qt::Uninitialized);
    qsizetype written = 0;
    const auto keep = [&](const QChar *end) {
        const qsizetype count = end - decoded.constData();
        std::memmove(chars + written, decoded.constData(), size_t(count) * sizeof(char16_t));
        written += count;
    };
    for (qsizetype from = found.bomLength; from < text.size(); from += kMendChars) {
        const qsizetype count = qMin(kMendChars, text.size() - from);
        for (qsizetype i = 0; i < count; ++i)
            bytes[i] = char(cp1256ByteOf(chars[from + i]));
        keep(decoder.decode(decoded.data(), QByteArrayView(bytes.constData(), count)));
    }
    keep(decoder.finish(decoded.data()));
    return written;
}

// Hashes the pieces of a file in their order on a thread beside the reading: SHA-256 can cost
// as much as reading and decoding together.
class PieceHasher {
public:
    void add(QByteArrayView piece)
    {
        wait();
        try {
            m_running = std::async(std::launch::async, [this, piece] { m_hash.addData(piece); });
        } catch (const std::system_error &) {
            m_hash.addData(piece); // no thread to be had: here, then
        }
    }
    QByteArray result()
    {
        wait();
        return m_hash.result();
    }
    // The piece last added must stay as it is until this returns.
    void wait()
    {
        if (m_running.valid())
            m_running.get();
    }
    ~PieceHasher() { wait(); }

private:
    Sha256 m_hash;
    std::future<void> m_running;
};

TextFileContents decodeFromDevice(QIODevice &device, qint64 size, const QString &name,
                                  const AfterPiece &afterPiece)
{
    // Two buffers: one is read into while the other's piece is being hashed.
    QByteArray buffers[2];
    for (QByteArray &buffer : buffers)
        buffer = QByteArray(qMin(kPieceBytes, size + 1), Qt::Uninitialized);
    PieceHasher hasher; // after the buffers: it waits for its thread before they go
    TextEncodingDetector detector;
    // One reading: the bytes are hashed, weighed for their encoding and decoded as cp1256
    // (the program's 8-bit text, one character a byte) as they arrive. A file in another
    // encoding is mended in place afterwards, so the bytes are never held whole.
    QString text(size, Qt::Uninitialized);
    auto *const out = reinterpret_cast<char16_t *>(text.data());
    adviseLargeBuffer(out, size * qint64(sizeof(char16_t)));
    qint64 done = 0;
    for (int turn = 0;; turn ^= 1) {
        QByteArray &buffer = buffers[turn];
        const qint64 got = readPiece(device, buffer, qMin(kPieceBytes, size + 1 - done), name);
        if (got == 0)
            break;
        if (done + got > size)
            throw changedWhileRead(name);
        const QByteArrayView piece(buffer.constData(), got);
        hasher.add(piece);
        if (!detector.settled())
            detector.feed(piece);
        decodeCp1256(piece, out + done);
        done += got;
        if (afterPiece)
            afterPiece(done);
    }
    if (done != size)
        throw changedWhileRead(name);
    const QByteArray sha256 = hasher.result();
    for (QByteArray &buffer : buffers)
        buffer = QByteArray();
    const DetectedEncoding found = detector.finish();
    if (found.encoding != TextEncoding::Cp1256)
        text.truncate(mendInPlace(text, found));
    return {std::move(text), size, sha256, found.encoding};
}
} // namespace

QString byteCountText(qint64 bytes)
{
    const QLocale english(QLocale::English);
    return QStringLiteral("%1 bytes (%2)")
        .arg(english.toString(bytes),
             english.formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat));
}

TextFileContents readText(QIODevice &device, qint64 size, const QString &name,
                          const AfterPiece &afterPiece)
{
    try {
        return decodeFromDevice(device, size, name, afterPiece);
    } catch (const std::bad_alloc &) {
        throw outOfMemory(name, size);
    }
}

TextFileContents readTextFile(const QString &path, qint64 maxBytes, const AfterPiece &afterPiece)
{
    const QString name = QDir::toNativeSeparators(path);
    QFile file;
    QString reason;
    if (!openRegularFile(file, path, &reason))
        throw Failure(QStringLiteral("Cannot open file \"%1\". %2").arg(name, reason));
    const std::optional<FileStamp> before = stampOf(file);
    const qint64 size = before ? before->size : file.size();
    if (size > maxBytes) {
        throw Failure(QStringLiteral("The file \"%1\" is too large to load: it holds %2; the "
                                     "largest file that can be loaded holds %3.")
                          .arg(name, byteCountText(size), byteCountText(maxBytes)));
    }
    TextFileContents contents = readText(file, size, name, afterPiece);
    // Written meanwhile, even at the same size and where the reading had already passed.
    if (stampOf(file) != before)
        throw changedWhileRead(name);
    return contents;
}

} // namespace toolkit
