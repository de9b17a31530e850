#include "toolkit/textfile.h"

#include "toolkit/boundedfile.h"
#include "toolkit/failure.h"
#include "toolkit/textdecoding.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <new>

namespace toolkit {

namespace {
constexpr qint64 kPieceBytes = 1 << 20;

QString bytesText(qint64 bytes)
{
    const QLocale english(QLocale::English);
    return QStringLiteral("%1 bytes (%2)")
        .arg(english.toString(bytes),
             english.formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat));
}

Failure cannotRead(const QString &name, const QString &reason)
{
    return Failure(QStringLiteral("Cannot read file \"%1\". %2").arg(name, reason));
}

Failure changedWhileRead(const QString &name)
{
    return Failure(
        QStringLiteral("Cannot read file \"%1\". It changed while it was being read.").arg(name));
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

QString decodeFromDevice(QIODevice &device, qint64 size, const QString &name)
{
    QByteArray buffer(kPieceBytes, Qt::Uninitialized);

    // First reading: only until the encoding is settled, which for 8-bit Persian text is
    // at its first letter.
    TextEncodingDetector detector;
    qint64 seen = 0;
    while (!detector.settled()) {
        const qint64 got = readPiece(device, buffer, qMin(kPieceBytes, size + 1 - seen), name);
        if (got == 0)
            break;
        seen += got;
        if (seen > size)
            throw changedWhileRead(name);
        detector.feed(QByteArrayView(buffer.constData(), got));
    }
    if (!detector.settled() && seen != size)
        throw changedWhileRead(name);
    const DetectedEncoding found = detector.finish();

    // Second reading: decode piece by piece straight into the text, so that the file's
    // bytes are never held whole beside it.
    if (!device.seek(0))
        throw cannotRead(name, device.errorString());
    TextDecoder decoder(found.encoding);
    QString text(TextDecoder::maxCharacters(found.encoding, size) + decoder.slackFor(kPieceBytes),
                 Qt::Uninitialized);
    QChar *out = text.data();
    TextEncodingDetector check; // the same verdict again, or the file changed between
    qint64 done = 0;
    for (;;) {
        const qint64 got = readPiece(device, buffer, qMin(kPieceBytes, size + 1 - done), name);
        if (got == 0)
            break;
        if (done + got > size)
            throw changedWhileRead(name);
        QByteArrayView piece(buffer.constData(), got);
        if (!check.settled())
            check.feed(piece);
        if (done < found.bomLength)
            piece = piece.sliced(qMin<qint64>(found.bomLength - done, got));
        out = decoder.decode(out, piece);
        done += got;
    }
    if (done != size || !(check.finish() == found))
        throw changedWhileRead(name);
    out = decoder.finish(out);
    text.truncate(out - text.constData());
    return text;
}
} // namespace

QString readText(QIODevice &device, qint64 size, const QString &name)
{
    try {
        return decodeFromDevice(device, size, name);
    } catch (const std::bad_alloc &) {
        throw Failure(QStringLiteral("Not enough memory to load file \"%1\" of %2.")
                          .arg(name, bytesText(size)));
    }
}

QString readTextFile(const QString &path, qint64 maxBytes)
{
    const QString name = QDir::toNativeSeparators(path);
    QFile file;
    QString reason;
    if (!openRegularFile(file, path, &reason))
        throw Failure(QStringLiteral("Cannot open file \"%1\". %2").arg(name, reason));
    const qint64 size = file.size();
    if (size > maxBytes) {
        throw Failure(QStringLiteral("The file \"%1\" is too large to load: it holds %2; the "
                                     "largest file that can be loaded holds %3.")
                          .arg(name, bytesText(size), bytesText(maxBytes)));
    }
    return readText(file, size, name);
}

} // namespace toolkit
