// The limits of one script run: the command time-out setting and the batch size a packet
// size allows. No server.

#include "connection/batchlimit.h"
#include "connection/servicesettings.h"
#include "tests/support/qstringprint.h"
#include "toolkit/programfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(BatchLimit, SmallBatchesKeepTheDefaultLargeOnesAskForALargerPacket)
{
    // 65,536 packets of 4,096 bytes, less the packet and batch headers.
    EXPECT_EQ(db::largestBatchBytes(4096), 65536LL * 4088 - 22);
    const qint64 mib = 1024 * 1024;
    struct Case {
        qint64 bytes;
        int packetSize;
    } const table[] = {
        {0, 0},
        {100, 0},
        {mib, 0},
        {mib + 1, 8000},
        {100 * mib, 8000},
        {db::largestBatchBytes(4096) + 1, 8000},
        {db::largestBatchBytes(8000), 8000},
        // Past what 65,536 packets of 8,000 bytes carry: the smallest size that does.
        {db::largestBatchBytes(8000) + 1, 8001},
        {600 * mib, 9609},
        {db::largestBatchBytes(32767), 32767},
        {db::largestBatchBytes(32767) + 1, -1},
        {8LL * 1024 * 1024 * 1024, -1},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.bytes);
        const int size = db::packetSizeForBatch(c.bytes);
        EXPECT_EQ(size, c.packetSize);
        // The size chosen always carries the batch.
        if (size > 0) {
            EXPECT_GE(db::largestBatchBytes(size), c.bytes);
        }
        if (size > 8000) {
            EXPECT_LT(db::largestBatchBytes(size - 1), c.bytes);
        }
    }
    EXPECT_TRUE(db::fitsDefaultPacketSize(db::largestBatchBytes(4096)));
    EXPECT_FALSE(db::fitsDefaultPacketSize(db::largestBatchBytes(4096) + 1));
}

// Only FreeTDS takes a packet size in the connection string: through another driver a batch
// must fit the default one.
TEST(BatchLimit, ThePacketSizeAskedForDependsOnTheDriver)
{
    const QString freeTds = QStringLiteral("FreeTDS");
    const QString microsoft = QStringLiteral("ODBC Driver 18 for SQL Server");
    const qint64 mib = 1024 * 1024;
    struct Case {
        const char *name;
        const QString &driver;
        qint64 bytes;
        bool fits;
        QString attribute;
        qint64 limitNamed; // the limit the refusal names
    } const table[] = {
        {"SmallThroughFreeTds", freeTds, 100, true, QString(), 0},
        {"LargeThroughFreeTds", freeTds, 100 * mib, true, QStringLiteral(";Packet Size=8000"), 0},
        {"HugeThroughFreeTds", freeTds, 600 * mib, true, QStringLiteral(";Packet Size=9609"), 0},
        {"PastTheLargestPacket", freeTds, db::largestBatchBytes(32767) + 1, false, QString(),
         db::largestBatchBytes(32767)},
        {"LargeThroughMicrosoft", microsoft, 100 * mib, true, QString(), 0},
        {"PastTheDefaultPacket", microsoft, db::largestBatchBytes(4096) + 1, false, QString(),
         db::largestBatchBytes(4096)},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        const db::PacketSizeChoice choice = db::choosePacketSize(c.bytes, c.driver);
        EXPECT_EQ(choice.fits, c.fits);
        EXPECT_EQ(choice.attribute, c.attribute);
        EXPECT_EQ(choice.refusal,
                  c.fits ? QString() : db::batchTooLargeMessage(c.bytes, c.limitNamed));
    }
}

TEST(BatchLimit, RefusalGivesTheSizeAndTheLimit)
{
    const QString message = db::batchTooLargeMessage(3000000000LL, 2146893802LL);
    EXPECT_TRUE(message.contains(QStringLiteral("3,000,000,000 bytes"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("2,146,893,802 bytes"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Nothing was sent"))) << message.toStdString();
}

class CommandTimeoutSetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        toolkit::setProgramFolderForTesting(m_folder.path());
    }
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    void writeSettings(const QByteArray &text)
    {
        QDir(m_folder.path()).mkpath(QStringLiteral("Options"));
        QFile file(QDir(m_folder.path()).filePath(QStringLiteral("Options/ScriptRunner.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_folder;
};

TEST_F(CommandTimeoutSetting, WithoutAFileTheServiceDefaultHolds)
{
    EXPECT_EQ(db::configuredCommandTimeout(), 30);
}

TEST_F(CommandTimeoutSetting, ReadsSectionRunAndFallsBackOnNonsense)
{
    struct Case {
        const char *file;
        int seconds;
    } const table[] = {
        {"[Run]\r\nCommandTimeout=600\r\n", 600},
        {"[run]\ncommandtimeout = 5\n", 5},
        {"[Run]\nCommandTimeout=0\n", 0}, // waits for good
        {"[Run]\nCommandTimeout=\n", 30},
        {"[Run]\nCommandTimeout=-1\n", 30},
        {"[Run]\nCommandTimeout=ten\n", 30},
        {"[Run]\nCommandTimeout=99999999999\n", 30},
        {"[Connection]\nCommandTimeout=7\n", 30}, // another section's key
        {"[Run]\nOther=1\n", 30},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.file);
        writeSettings(c.file);
        EXPECT_EQ(db::configuredCommandTimeout(), c.seconds);
    }
}

} // namespace
