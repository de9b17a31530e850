// In a process of its own: it leaves the application's termination requested.
// The program's own start with no set-up file: the messages come before any window, the
// program ends, and the server steps that wait for the window's first show never run.
#include "app/startupwindows.h"
#include "connection/dbconnection.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"
#include "toolkit/guardedapplication.h"

#include <QTimer>
#include <gtest/gtest.h>

using WindowFirstWithoutSetupFile = StartupFixture;

TEST_F(WindowFirstWithoutSetupFile, ShowsBothMessagesEndsTheProgramAndNeverConnects)
{
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    auto form = createMainWindow();

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_EQ(closer.seenClasses().size(), 2);
    EXPECT_EQ(closer.seenTexts().at(0), QStringLiteral("File Not Found InitPrg.txt"));
    EXPECT_EQ(closer.seenClasses().at(1), QStringLiteral("TShowMsgForm"));

    auto *app = toolkit::GuardedApplication::instance();
    EXPECT_TRUE(app->terminationRequested());
    // Fails instead of hanging; lives in this test only.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    EXPECT_EQ(app->run(*form), 5);
    EXPECT_FALSE(form->isVisible());
    QCoreApplication::processEvents();

    EXPECT_FALSE(form->ADOConnection1->isOpen());
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(server.journal().isEmpty());
}
