#include "toolkit/boundedfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Status = toolkit::BoundedRead::Status;

class BoundedFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString regularFile(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(BoundedFileTest, RegularFilesUpToTheCapAreReadWhole)
{
    const auto empty = toolkit::readRegularFile(regularFile("empty", {}), 10);
    EXPECT_EQ(empty.status, Status::Complete);
    EXPECT_TRUE(empty.bytes.isEmpty());

    const auto atCap = toolkit::readRegularFile(regularFile("ten", "0123456789"), 10);
    EXPECT_EQ(atCap.status, Status::Complete);
    EXPECT_EQ(atCap.bytes, QByteArray("0123456789"));

    const auto overCap = toolkit::readRegularFile(regularFile("eleven", "0123456789A"), 10);
    EXPECT_EQ(overCap.status, Status::TooLarge);
    EXPECT_TRUE(overCap.bytes.isEmpty());

    // A link to a regular file is read through.
    ASSERT_TRUE(QFile::link(path("ten"), path("link")));
    EXPECT_EQ(toolkit::readRegularFile(path("link"), 10).bytes, QByteArray("0123456789"));
}

TEST_F(BoundedFileTest, EntriesThatAreNotRegularFilesAreRefusedAtOnce)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero")));
    ASSERT_TRUE(QFile::link(path("nothing"), path("dangling")));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(path("socket"));
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    for (const char *name : {"folder", "fifo", "zero", "dangling", "socket"}) {
        SCOPED_TRACE(name);
        const auto read = toolkit::readRegularFile(path(name), 1024);
        EXPECT_EQ(read.status, Status::Unreadable);
        EXPECT_TRUE(read.bytes.isEmpty());
        QFile file;
        EXPECT_FALSE(toolkit::openRegularFile(file, path(name)));
        EXPECT_FALSE(file.isOpen());
    }
    ::close(listener);

    EXPECT_EQ(toolkit::readRegularFile(path("absent"), 1024).status, Status::Missing);
}
