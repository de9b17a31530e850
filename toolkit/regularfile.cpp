#include "toolkit/regularfile.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace toolkit {

namespace {
QString notRegular()
{
    return QStringLiteral("It is not a regular file.");
}
} // namespace

#ifdef Q_OS_UNIX
bool openRegularFile(QFile &file, const QString &path, QString *error)
{
    // Non-blocking, so that opening a pipe does not wait for a writer; the kind is checked
    // on the open handle, so the file cannot be swapped between the check and the read.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = notRegular();
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}
#else
bool openRegularFile(QFile &file, const QString &path, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QFileInfo::exists(path) ? notRegular() : QStringLiteral("No such file.");
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    return true;
}
#endif

} // namespace toolkit
