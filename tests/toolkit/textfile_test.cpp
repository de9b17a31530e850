#include "toolkit/failure.h"
#include "toolkit/textfile.h"

#include "tests/support/qstringprint.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

QString failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const toolkit::Failure &failure) {
        return failure.message();
    }
    return QString();
}

class TextFile : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(TextFile, ReadsAndDecodesAWholeFile)
{
    const QString path = write(QStringLiteral("a.sql"), "-- \xD3\xE1\xC7\xE3\r\nGO\r\n");
    EXPECT_EQ(toolkit::readTextFile(path, 1000), QString::fromUtf8("-- سلام\r\nGO\r\n"));
}

TEST_F(TextFile, ReadsAFileLargerThanOnePiece)
{
    // UTF-8 spread over several pieces, with a two-byte letter cut by each piece boundary.
    QByteArray bytes;
    while (bytes.size() < 3 * (1 << 20))
        bytes.append("x\xD8\xB3");
    const QString path = write(QStringLiteral("big.sql"), bytes);
    const QString text = toolkit::readTextFile(path, bytes.size());
    EXPECT_EQ(text, QString::fromUtf8(bytes));
}

TEST_F(TextFile, RefusesAFileOverTheLimitNamingItsSize)
{
    const QString path = write(QStringLiteral("large.sql"), QByteArray(1025, 'a'));
    EXPECT_EQ(toolkit::readTextFile(path, 1025).size(), 1025);
    const QString message = failureOf([&] { toolkit::readTextFile(path, 1024); });
    EXPECT_TRUE(message.contains(QStringLiteral("too large"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("1,025 bytes (1.0 KiB)"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
}

TEST_F(TextFile, RefusesWhatIsNotARegularFile)
{
    struct Case {
        const char *name;
        QString path;
        QString reason;
    };
    QList<Case> cases{
        {"missing", QDir(folder.path()).filePath(QStringLiteral("gone.sql")),
         QStringLiteral("No such file or directory")},
        {"folder", folder.path(), QStringLiteral("It is not a regular file.")},
    };
#ifdef Q_OS_UNIX
    // Opening a pipe for reading would wait for a writer for good.
    const QString fifo = QDir(folder.path()).filePath(QStringLiteral("pipe.sql"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    cases.append({"pipe", fifo, QStringLiteral("It is not a regular file.")});
    cases.append(
        {"device", QStringLiteral("/dev/zero"), QStringLiteral("It is not a regular file.")});
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = failureOf([&] { toolkit::readTextFile(c.path, 1 << 20); });
        EXPECT_EQ(message, QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(QDir::toNativeSeparators(c.path), c.reason));
    }
}

// A device that records how far it was read, and can change its bytes when it is rewound
// or fail part way, as a file on a failing disk or being rewritten would.
class WatchedDevice : public QBuffer {
public:
    explicit WatchedDevice(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        setBuffer(&m_bytes);
        open(QIODevice::ReadOnly);
    }
    qint64 furthest = 0;
    qint64 failAt = -1;
    QByteArray afterRewind;

    bool seek(qint64 position) override
    {
        if (position == 0 && pos() > 0 && !afterRewind.isEmpty())
            m_bytes.replace(0, afterRewind.size(), afterRewind);
        return QBuffer::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 wanted) override
    {
        if (failAt >= 0 && pos() + wanted > failAt) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 got = QBuffer::readData(data, wanted);
        furthest = qMax(furthest, pos() + qMax<qint64>(got, 0));
        return got;
    }

private:
    QByteArray m_bytes;
};

TEST(TextFromDevice, NeverReadsPastOneByteBeyondTheAnnouncedSize)
{
    // The file grew after its size was taken: refused, and read no further than needed to
    // see it.
    WatchedDevice device(QByteArray(5000, 'a'));
    const QString message = failureOf([&] { toolkit::readText(device, 100, QStringLiteral("f")); });
    EXPECT_EQ(message,
              QStringLiteral("Cannot read file \"f\". It changed while it was being read."));
    EXPECT_LE(device.furthest, 101);
}

TEST(TextFromDevice, FailsWhenTheFileShrinks)
{
    WatchedDevice device(QByteArray(50, 'a'));
    const QString message = failureOf([&] { toolkit::readText(device, 100, QStringLiteral("f")); });
    EXPECT_EQ(message,
              QStringLiteral("Cannot read file \"f\". It changed while it was being read."));
}

TEST(TextFromDevice, FailsWhenTheFileChangesBetweenItsTwoReadings)
{
    // Read first as UTF-8 (a Persian letter), then rewritten as 8-bit text.
    WatchedDevice device("\xD8\xB3 abc");
    device.afterRewind = "\xC7\xE1";
    const QString message = failureOf([&] { toolkit::readText(device, 6, QStringLiteral("f")); });
    EXPECT_EQ(message,
              QStringLiteral("Cannot read file \"f\". It changed while it was being read."));
}

TEST(TextFromDevice, ReportsAReadErrorWithItsReason)
{
    WatchedDevice device(QByteArray(3 << 20, 'a'));
    device.failAt = 2 << 20;
    const QString message =
        failureOf([&] { toolkit::readText(device, 3 << 20, QStringLiteral("f")); });
    EXPECT_EQ(message, QStringLiteral("Cannot read file \"f\". Input/output error"));
}

} // namespace
