#pragma once

#include <QtGlobal>

#include <optional>

class QFileDevice;

namespace toolkit {

// Which file an open descriptor reads and when that file was last written, as the file
// system tells it without reading a byte. Two equal stamps, taken before and after a read,
// mean that no write landed in between (as far as the file system's clock can tell).
struct FileStamp {
    quint64 volume = 0;
    quint64 fileId = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0; // the inode's change time where there is one

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of the file `file` has open; nothing when it has none or the system refuses.
std::optional<FileStamp> stampOf(const QFileDevice &file);

} // namespace toolkit
