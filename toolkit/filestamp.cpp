/*
 * Reads a file's identity, size and times from its open descriptor through the platform's own
 * call, with no path lookup. The stamp therefore describes the file that is actually open, even if
 * its path now names another. A closed file, or a refused system call, gives nothing.
 */
#include "toolkit/filestamp.h"

#include <QFileDevice>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace toolkit {

std::optional<FileStamp> stampOf(const QFileDevice &file)
{
    const int fd = file.handle();
    if (fd < 0)
        return std::nullopt;
    // On Windows changedNs stays 0, so stamps there compare on volume, id, size and write time.
    FileStamp stamp;
#ifdef Q_OS_WIN
    BY_HANDLE_FILE_INFORMATION info;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    // Joins two 32-bit halves: high 1 and low 5 give 4294967301.
    const auto join = [](DWORD high, DWORD low) { return (quint64(high) << 32) | low; };
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.fileId = join(info.nFileIndexHigh, info.nFileIndexLow);
    stamp.size = qint64(join(info.nFileSizeHigh, info.nFileSizeLow));
    // 100-nanosecond steps.
    stamp.modifiedNs =
        qint64(join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)) * 100;
#else
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    stamp.volume = quint64(info.st_dev);
    stamp.fileId = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
#if defined(Q_OS_DARWIN)
    const timespec modified = info.st_mtimespec, changed = info.st_ctimespec;
#else
    const timespec modified = info.st_mtim, changed = info.st_ctim;
#endif
    // Example: 2 seconds and 500 nanoseconds give 2000000500.
    stamp.modifiedNs = qint64(modified.tv_sec) * 1000000000 + modified.tv_nsec;
    stamp.changedNs = qint64(changed.tv_sec) * 1000000000 + changed.tv_nsec;
#endif
    return stamp;
}

} // namespace toolkit
