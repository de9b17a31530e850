#pragma once

#include <QIODevice>
#include <QString>

namespace toolkit {

// Reads a whole text file as text, its encoding decided as in textdecoding.h. Only a
// regular file is read; one larger than maxBytes is refused with a message that names its
// size. Throws Failure with a message a person can act on; never returns part of a file.
QString readTextFile(const QString &path, qint64 maxBytes);

// The same from an open device that can seek and should hold `size` bytes; `name` is the
// file's name for messages. The device is read twice, once to settle the encoding and once
// to decode, and never past size + 1 bytes: holding more or fewer bytes than `size`, or
// changing between the two reads, is a failure.
QString readText(QIODevice &device, qint64 size, const QString &name);

} // namespace toolkit
