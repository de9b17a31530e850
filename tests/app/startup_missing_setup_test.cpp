// In a process of its own: it leaves the application's termination requested.
#include "app/startupwindows.h"
#include "components/msgform/tmsgform.h"
#include "connection/dbconnection.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"
#include "toolkit/guardedapplication.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// What the program folder holds under the set-up file's name.
enum class SetupEntry { Nothing, Folder, LinkToFolder };

// gtest finds this through the parameter's namespace, so a failing case names the entry in words
// rather than as raw enum bytes.
void PrintTo(SetupEntry entry, std::ostream *out)
{
    *out << (entry == SetupEntry::Nothing  ? "nothing"
             : entry == SetupEntry::Folder ? "a folder"
                                           : "a link to a folder");
}

class MissingSetupFile : public StartupFixture, public ::testing::WithParamInterface<SetupEntry> {};

} // namespace

TEST_P(MissingSetupFile, ShowsBothMessagesEndsTheProgramAndNeverConnects)
{
    // For Nothing no entry is made, so the program folder lacks InitPrg.txt entirely.
    const QString entry = QDir(folder.path()).filePath(QStringLiteral("InitPrg.txt"));
    if (GetParam() == SetupEntry::Folder) {
        ASSERT_TRUE(QDir().mkdir(entry));
    } else if (GetParam() == SetupEntry::LinkToFolder) {
        // The link points at the program folder itself, so the name resolves to a directory, not a
        // readable file.
        ASSERT_TRUE(QFile::link(folder.path(), entry));
    }

    ModalCloser closer;
    // There is one Return press per expected modal: the QMessageBox first, then TShowMsgForm. Any
    // further modal lands in unexpected().
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    // The window is created but never shown. Both messages appear during creation.
    auto form = createMainWindow();

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    // This is an ASSERT so that the at(1) reads below cannot run past the list.
    ASSERT_EQ(closer.seenClasses().size(), 2);
    EXPECT_EQ(closer.seenClasses().at(0), QStringLiteral("QMessageBox"));
    EXPECT_EQ(closer.seenTexts().at(0), QStringLiteral("File Not Found InitPrg.txt"));
    EXPECT_EQ(closer.seenClasses().at(1), QStringLiteral("TShowMsgForm"));
    EXPECT_EQ(form->MsgFormHelp->MessageIndex(), TMsgIndex::Msg1);

    auto *app = toolkit::GuardedApplication::instance();
    EXPECT_TRUE(app->terminationRequested());
    // Tag 5 is the exit code that run() is expected to return.
    EXPECT_EQ(app->tag(), 5);
    // Fails instead of hanging; lives in this test only.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the loop does not end by itself within 5 s, exit(99) makes run() return 99, failing the
    // check for 5 instead of hanging.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    // The program's exit code: a script that started it can tell.
    EXPECT_EQ(app->run(*form), 5);
    EXPECT_FALSE(form->isVisible());

    EXPECT_FALSE(form->ADOConnection1->isOpen());
    // No connection and an empty journal mean that no login was ever attempted.
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(server.journal().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Entries, MissingSetupFile,
                         ::testing::Values(SetupEntry::Nothing, SetupEntry::Folder,
                                           SetupEntry::LinkToFolder),
                         [](const auto &info) {
                             // These names become the instantiated test names, for example
                             // Entries/MissingSetupFile.ShowsBoth…/AFolder.
                             switch (info.param) {
                             case SetupEntry::Nothing:
                                 return std::string("NoEntry");
                             case SetupEntry::Folder:
                                 return std::string("AFolder");
                             case SetupEntry::LinkToFolder:
                                 return std::string("ALinkToAFolder");
                             }
                             return std::string();
                         });
