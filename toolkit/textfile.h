#pragma once

#include "toolkit/textdecoding.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

namespace toolkit {

// A text file as one read gave it.
struct TextFileContents {
    // The text, decoded, byte-order mark dropped. For a file in cp1256 this stays empty and
    // cp1256Bytes holds the file's bytes as they are, one a character: half the room of the
    // same text in UTF-16, for a holder that decodes what it shows.
    QString text;
    QByteArray cp1256Bytes;
    qint64 size = 0;   // the file's bytes
    QByteArray sha256; // of the file's bytes, as read
    TextEncoding encoding = TextEncoding::Cp1256;
    // In a file whose byte-order mark names its encoding, the first bytes that are not valid
    // in it, which `text` shows as U+FFFD: where in the text, and the bytes themselves.
    // Position -1 when there are none.
    struct InvalidBytes {
        qsizetype position = -1;
        QByteArray bytes;
    } invalid;

    // The text, in either case.
    QString decodedText() const;
};

// Runs after each piece of a read, with the bytes read so far: where a test changes a file
// in the middle of a read.
using AfterPiece = std::function<void(qint64 bytesSoFar)>;

// Reads a whole text file as text, once, its encoding decided as in textdetection.h. Only a
// regular file is read; one larger than maxBytes is refused with a message that names its
// size. A file that changes while it is read (its bytes, its size, or the file the open
// descriptor reads being written) is refused. Throws Failure with a message a person can
// act on, also when memory runs out; never returns part of a file.
TextFileContents readTextFile(const QString &path, qint64 maxBytes,
                              const AfterPiece &afterPiece = {});

// The same from an open device that should hold `size` bytes; `name` is the file's name for
// messages. The device is read once and never past size + 1 bytes: holding more or fewer
// bytes than `size` is a failure.
TextFileContents readText(QIODevice &device, qint64 size, const QString &name,
                          const AfterPiece &afterPiece = {});

// "1,025 bytes (1.0 KiB)": a size as the messages give it.
QString byteCountText(qint64 bytes);

} // namespace toolkit
