#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace toolkit {

// Files that users own (set-up files, settings) are read only when they are regular files,
// and never beyond a cap: a FIFO would block, a device such as /dev/zero never ends, and a
// socket is no file. Such entries, and files over the cap, count as files that cannot be read.

// Opens `path` read-only when, and only when, it is a regular file (links followed). Never
// blocks, not even on a FIFO. Returns false with `file` closed otherwise, and the reason in
// *error when asked.
bool openRegularFile(QFile &file, const QString &path, QString *error = nullptr);

struct BoundedRead {
    enum Status {
        Missing,    // nothing of that name
        Unreadable, // not a regular file, or it cannot be opened
        TooLarge,   // more than the cap; `bytes` is empty
        ReadFailed, // a read failed part way; `bytes` holds what arrived before
        Complete,   // `bytes` holds the whole file
    };
    Status status = Missing;
    QByteArray bytes;

    bool isComplete() const { return status == Complete; }
};

// Reads the regular file `path` whole, never more than `capBytes` + 1 bytes from it.
BoundedRead readRegularFile(const QString &path, qint64 capBytes);

} // namespace toolkit
