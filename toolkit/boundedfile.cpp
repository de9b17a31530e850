#include "toolkit/boundedfile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace toolkit {

bool openRegularFile(QFile &file, const QString &path, QString *error)
{
    QString reason;
#ifdef Q_OS_UNIX
    // Checking the type before opening would leave a gap in which the entry can become a
    // FIFO; open without blocking, so a FIFO never waits for a writer, then ask the open
    // descriptor what it is.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            reason = QStringLiteral("It is not a regular file.");
            ::close(fd);
        } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
                   !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            reason = file.errorString();
            ::close(fd);
        } else {
            return true;
        }
    }
#else
    if (!QFileInfo(path).isFile()) {
        reason = QFileInfo::exists(path) ? QStringLiteral("It is not a regular file.")
                                         : QStringLiteral("No such file.");
    } else {
        file.setFileName(path);
        if (file.open(QIODevice::ReadOnly))
            return true;
        reason = file.errorString();
    }
#endif
    if (error)
        *error = reason;
    return false;
}

BoundedRead readRegularFile(const QString &path, qint64 capBytes)
{
    BoundedRead result;
    QFile file;
    if (!openRegularFile(file, path)) {
        // A dangling link counts as present: something of that name is there.
        result.status = QFileInfo(path).exists() || QFileInfo(path).isSymLink()
                            ? BoundedRead::Unreadable
                            : BoundedRead::Missing;
        return result;
    }
    // The size is only a hint (the file may grow while it is read); the reads are bounded.
    const qint64 limit = capBytes + 1;
    result.bytes.reserve(qMin(qMax(file.size(), qint64(0)), limit));
    char chunk[64 * 1024];
    while (result.bytes.size() < limit) {
        const qint64 got =
            file.read(chunk, qMin<qint64>(sizeof chunk, limit - result.bytes.size()));
        if (got < 0) {
            result.status = BoundedRead::ReadFailed;
            return result;
        }
        if (got == 0)
            break;
        result.bytes.append(chunk, got);
    }
    if (result.bytes.size() > capBytes) {
        result.bytes = QByteArray();
        result.status = BoundedRead::TooLarge;
        return result;
    }
    result.status = BoundedRead::Complete;
    return result;
}

} // namespace toolkit
