#include "toolkit/failure.h"
#include "toolkit/textfile.h"

#include "tests/support/qstringprint.h"
#include "tests/support/scratchfile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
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
        return writeScratchFile(folder, name, bytes);
    }

    QTemporaryDir folder;
};

TEST_F(TextFile, ReadsAndDecodesAWholeFile)
{
    const QString path = write(QStringLiteral("a.sql"), "-- \xD3\xE1\xC7\xE3\r\nGO\r\n");
    EXPECT_EQ(toolkit::readTextFile(path, 1000).decodedText(),
              QString::fromUtf8("-- سلام\r\nGO\r\n"));
}

TEST_F(TextFile, ReadsAFileLargerThanOnePiece)
{
    // UTF-8 spread over several pieces, with a two-byte letter cut by each piece boundary.
    QByteArray bytes;
    while (bytes.size() < 3 * (1 << 20))
        bytes.append("x\xD8\xB3");
    const QString path = write(QStringLiteral("big.sql"), bytes);
    const toolkit::TextFileContents read = toolkit::readTextFile(path, bytes.size());
    EXPECT_EQ(read.text, QString::fromUtf8(bytes));
    EXPECT_EQ(read.encoding, toolkit::TextEncoding::Utf8);
}

TEST_F(TextFile, GivesTheSizeTheHashAndTheEncodingOfTheBytesItRead)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        toolkit::TextEncoding encoding;
        QString text;
    };
    const Case cases[] = {
        {"cp1256", "-- \xD3\xE1\xC7\xE3\r\n", toolkit::TextEncoding::Cp1256,
         QString::fromUtf8("-- سلام\r\n")},
        {"utf8", "\xEF\xBB\xBF-- \xD8\xB3", toolkit::TextEncoding::Utf8, QString::fromUtf8("-- س")},
        {"utf16",
         QByteArray("\xFF\xFE"
                    "a\0\x33\x06",
                    6),
         toolkit::TextEncoding::Utf16LE, QString::fromUtf8("aس")},
        {"empty", "", toolkit::TextEncoding::Cp1256, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QStringLiteral("facts.sql"), c.bytes);
        const toolkit::TextFileContents read = toolkit::readTextFile(path, 1000);
        EXPECT_EQ(read.decodedText(), c.text);
        // A cp1256 file comes back as its bytes, undecoded; any other as its text.
        const bool cp1256 = c.encoding == toolkit::TextEncoding::Cp1256;
        EXPECT_EQ(read.cp1256Bytes, cp1256 ? c.bytes : QByteArray());
        EXPECT_EQ(read.text.isEmpty(), cp1256);
        EXPECT_EQ(read.size, c.bytes.size());
        EXPECT_EQ(read.sha256, QCryptographicHash::hash(c.bytes, QCryptographicHash::Sha256));
        EXPECT_EQ(read.encoding, c.encoding);
    }
}

// Files larger than the pieces they are read in, in the encodings that are decoded again
// after the reading: whatever falls on a boundary reads as the whole bytes do.
TEST_F(TextFile, ReadsEveryEncodingAcrossPieceBoundaries)
{
    const QByteArray salam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
    QByteArray utf8 = "\xEF\xBB\xBF";
    QString utf8Text;
    // Nine bytes a round: the stray 0xFF falls on every position modulo any piece size.
    while (utf8.size() < 3 * (1 << 20)) {
        utf8 += "\xFF" + salam;
        utf8Text += QChar::ReplacementCharacter + QString::fromUtf8(salam);
    }
    EXPECT_EQ(toolkit::readTextFile(write(QStringLiteral("u8.sql"), utf8), 1 << 30).text, utf8Text);

    QString utf16Text;
    while (utf16Text.size() < 2 * (1 << 20))
        utf16Text += QString::fromUtf8("x = N'سلام \U0001F600';\r\n");
    QByteArray utf16 = "\xFE\xFF";
    for (QChar c : utf16Text) {
        utf16.append(char(c.unicode() >> 8));
        utf16.append(char(c.unicode() & 0xFF));
    }
    EXPECT_EQ(toolkit::readTextFile(write(QStringLiteral("u16.sql"), utf16), 1 << 30).text,
              utf16Text);
}

TEST_F(TextFile, RefusesAFileRewrittenAtTheSameSizeWhileItIsRead)
{
    // The same size, other bytes, written after the first piece was read: the text would
    // be the start of one version and the rest of the other.
    const QByteArray before(3 << 20, 'a');
    const QString path = write(QStringLiteral("busy.sql"), before);
    // Saved a while ago, as a script is before it is loaded.
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadWrite));
    ASSERT_TRUE(saved.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
    saved.close();
    int rewrites = 0;
    const QString message = failureOf([&] {
        toolkit::readTextFile(path, 1 << 30, [&](qint64 soFar) {
            if (soFar != 1 << 20)
                return;
            QFile rewrite(path);
            ASSERT_TRUE(rewrite.open(QIODevice::ReadWrite)); // no truncation: the same size
            ASSERT_EQ(rewrite.write(QByteArray(3 << 20, 'b')), 3 << 20);
            ++rewrites;
        });
    });
    EXPECT_EQ(rewrites, 1);
    EXPECT_EQ(message,
              QStringLiteral("Cannot read file \"%1\". It changed while it was being read.")
                  .arg(QDir::toNativeSeparators(path)));
}

TEST_F(TextFile, RefusesAFileThatGrowsWhileItIsRead)
{
    const QString path = write(QStringLiteral("growing.sql"), QByteArray(3 << 20, 'a'));
    const QString message = failureOf([&] {
        toolkit::readTextFile(path, 1 << 30, [&](qint64 soFar) {
            if (soFar != 1 << 20)
                return;
            QFile more(path);
            ASSERT_TRUE(more.open(QIODevice::Append));
            more.write("GO\r\n");
        });
    });
    EXPECT_EQ(message,
              QStringLiteral("Cannot read file \"%1\". It changed while it was being read.")
                  .arg(QDir::toNativeSeparators(path)));
}

TEST_F(TextFile, RefusesAFileOverTheLimitNamingItsSize)
{
    const QString path = write(QStringLiteral("large.sql"), QByteArray(1025, 'a'));
    EXPECT_EQ(toolkit::readTextFile(path, 1025).cp1256Bytes.size(), 1025);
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

// A device that records how far it was read, and can fail part way, as a file on a failing
// disk would.
class WatchedDevice : public QBuffer {
public:
    explicit WatchedDevice(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        setBuffer(&m_bytes);
        open(QIODevice::ReadOnly);
    }
    qint64 furthest = 0;
    qint64 failAt = -1;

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

TEST(TextFromDevice, ReportsAReadErrorWithItsReason)
{
    WatchedDevice device(QByteArray(3 << 20, 'a'));
    device.failAt = 2 << 20;
    const QString message =
        failureOf([&] { toolkit::readText(device, 3 << 20, QStringLiteral("f")); });
    EXPECT_EQ(message, QStringLiteral("Cannot read file \"f\". Input/output error"));
}

} // namespace
