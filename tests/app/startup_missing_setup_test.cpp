// In a process of its own: it leaves the application's termination requested.
#include "app/mainwindow.h"
#include "components/msgform/tmsgform.h"
#include "connection/dbconnection.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"
#include "toolkit/guardedapplication.h"

#include <QTimer>
#include <gtest/gtest.h>

using MissingSetupFile = StartupFixture;

TEST_F(MissingSetupFile, ShowsBothMessagesEndsTheProgramAndNeverConnects)
{
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    auto form = createMainWindow();

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_EQ(closer.seenClasses().size(), 2);
    EXPECT_EQ(closer.seenClasses().at(0), QStringLiteral("QMessageBox"));
    EXPECT_EQ(closer.seenTexts().at(0), QStringLiteral("File Not Found InitPrg.txt"));
    EXPECT_EQ(closer.seenClasses().at(1), QStringLiteral("TShowMsgForm"));
    EXPECT_EQ(form->MsgFormHelp->MessageIndex(), TMsgIndex::Msg1);

    auto *app = toolkit::GuardedApplication::instance();
    EXPECT_TRUE(app->terminationRequested());
    EXPECT_EQ(app->tag(), TForm1::kMissingSetupFileTag);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); }); // fails instead of hanging
    EXPECT_EQ(app->run(*form), 0);
    EXPECT_FALSE(form->isVisible());

    EXPECT_FALSE(form->ADOConnection1->isOpen());
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(server.journal().isEmpty());
}
