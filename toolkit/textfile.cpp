#include "toolkit/textfile.h"

#include "toolkit/boundedfile.h"
#include "toolkit/failure.h"
#include "toolkit/filestamp.h"
#include "toolkit/largebuffer.h"
#include "toolkit/sha256.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <future>
#include <new>
#include <system_error>

namespace toolkit {

namespace {
constexpr qint64 kPieceBytes = 1 << 20;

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

// Reads up to `wanted` bytes to `out`; 0 at the end of the data.
qint64 readPiece(QIODevice &device, char *out, qint64 wanted, const QString &name)
{
    if (wanted <= 0)
        return 0;
    const qint64 got = device.read(out, wanted);
    if (got < 0)
        throw cannotRead(name, device.errorString());
    return got;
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

TextFileContents readFromDevice(QIODevice &device, qint64 size, const QString &name,
                                const AfterPiece &afterPiece)
{
    // One reading, straight into the bytes' place: they are hashed and weighed for their
    // encoding as they arrive. One byte of room more than the file holds shows a file that
    // grew meanwhile.
    QByteArray bytes(size + 1, Qt::Uninitialized);
    adviseLargeBuffer(bytes.data(), size + 1);
    PieceHasher hasher; // after the bytes: it waits for its thread before they go
    TextEncodingDetector detector;
    qint64 done = 0;
    for (;;) {
        const qint64 got =
            readPiece(device, bytes.data() + done, qMin(kPieceBytes, size + 1 - done), name);
        if (got == 0)
            break;
        if (done + got > size)
            throw changedWhileRead(name);
        const QByteArrayView piece(bytes.constData() + done, got);
        hasher.add(piece);
        if (!detector.settled())
            detector.feed(piece);
        done += got;
        if (afterPiece)
            afterPiece(done);
    }
    if (done != size)
        throw changedWhileRead(name);
    const QByteArray sha256 = hasher.result();
    bytes.truncate(size);
    const DetectedEncoding found = detector.finish();
    if (found.encoding == TextEncoding::Cp1256)
        return {QString(), std::move(bytes), size, sha256, found.encoding, {}};
    TextFileContents::InvalidBytes invalid;
    if (const qint64 at = detector.firstInvalidByte(); at >= 0) {
        const QByteArrayView body(bytes.constData() + found.bomLength, at - found.bomLength);
        invalid.position = decodedLength(body, found.encoding);
        invalid.bytes = found.encoding == TextEncoding::Utf8
                            ? invalidUtf8Sequence(bytes, at).toByteArray()
                            : bytes.sliced(at, 1);
    }
    QString text = decodeAs(bytes, found);
    return {std::move(text), QByteArray(), size, sha256, found.encoding, std::move(invalid)};
}
} // namespace

QString TextFileContents::decodedText() const
{
    if (!cp1256Bytes.isEmpty())
        return decodeAs(cp1256Bytes, {TextEncoding::Cp1256, 0});
    return text;
}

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
        return readFromDevice(device, size, name, afterPiece);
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
