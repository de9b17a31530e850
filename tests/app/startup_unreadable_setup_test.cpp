// Start-up with an InitPrg.txt that is there but cannot be read: not a regular file, or far
// larger than a set-up file. Each is read as a file without lines, at once and in bounded
// memory: no login works, the user is told, the error box follows, and the window opens.
#include "app/startupwindows.h"
#include "connection/dbconnection.h"
#include "connection/serverconnection.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"
#include "toolkit/guardedapplication.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct UnreadableEntry {
    const char *name;
    std::function<void(const QString &path)> make;
};

void makeFifo(const QString &path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

void makeLinkToZeroDevice(const QString &path)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
}

void makeSocket(const QString &path)
{
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0); // left open until the test process ends
}

void makeHugeFile(const QString &path)
{
    // A proper set-up file, followed by 200 MB of more lines.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(db::composeSetupFile(QStringLiteral("127.0.0.1,1"), QString(),
                                    QStringLiteral("zarvo"), QStringLiteral("pw")));
    ASSERT_TRUE(file.resize(200LL * 1024 * 1024));
}

void PrintTo(const UnreadableEntry &entry, std::ostream *out)
{
    *out << entry.name;
}

class UnreadableSetupFile : public StartupFixture,
                            public ::testing::WithParamInterface<UnreadableEntry> {};

} // namespace

TEST_P(UnreadableSetupFile, NoLoginWorksTheUserIsToldAndTheWindowOpens)
{
    // The socket's path must be short: a folder of its own under /tmp.
    QTemporaryDir shortFolder(QStringLiteral("/tmp/su-XXXXXX"));
    ASSERT_TRUE(shortFolder.isValid());
    toolkit::setProgramFolderForTesting(shortFolder.path());
    GetParam().make(QDir(shortFolder.path()).filePath(QStringLiteral("InitPrg.txt")));

    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return)); // no working login
    closer.then(ModalCloser::pressKey(Qt::Key_Return)); // the error box
    auto form = startMainWindow();

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_EQ(closer.seenTexts().size(), 2);
    const QString noLogin =
        QStringLiteral(
            "امکان برقراري ارتباط با بانک اطلاعات وجود ندارد، لطفا به کمک راهنما فايل ") +
        QChar(u'\n') + QStringLiteral("Setup.exe") + QChar(u'\n') +
        QStringLiteral("را اجرا نموده و موارد را تنظيم نمائيد");
    EXPECT_EQ(closer.seenTexts().at(0), noLogin);

    const db::ConnectionParams &params = form->connectionParams();
    EXPECT_EQ(params.ServerName, QString());
    EXPECT_EQ(params.IntegratedFlag, QString());
    EXPECT_EQ(params.LoginName, QString());
    EXPECT_EQ(params.Password, QString());
    EXPECT_FALSE(form->ADOConnection1->isOpen());
    EXPECT_FALSE(toolkit::GuardedApplication::instance()->terminationRequested());
    EXPECT_EQ(server.connectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, UnreadableSetupFile,
                         ::testing::Values(UnreadableEntry{"AFifo", makeFifo},
                                           UnreadableEntry{"ALinkToTheZeroDevice",
                                                           makeLinkToZeroDevice},
                                           UnreadableEntry{"ASocket", makeSocket},
                                           UnreadableEntry{"A200MegabyteFile", makeHugeFile}),
                         [](const auto &info) { return std::string(info.param.name); });
