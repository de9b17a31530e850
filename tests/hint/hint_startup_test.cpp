/*
 * Runs the real program start against a scratch folder: it builds the main window and its hint
 * popup, shows the main window, waits for startup to finish, then checks the popup's text, its
 * place and what happens when the user declines it. Ticking the checkbox and closing writes the
 * key as 0 to Options/Hint.INI, under a section named after the host. After that, a second start
 * keeps the popup hidden, while the help button still shows the same text. Without an Options
 * folder, a write-failure message appears and the popup stays up.
 */
#include "app/startupwindows.h"
#include "components/hint/flatbutton.h"
#include "components/hint/hintlabel.h"
#include "components/msgform/messagelabel.h"
#include "tests/app/startupfixture.h"
#include "tests/support/modalcloser.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The program's entry, short of the event loop: the main window, then the popup; once
// the loop runs, it shows the main window.
struct StartedProgram {
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TfrmHint> frmHint;
};

// The popup is built hidden before anything shows, and the spy is attached before the show call,
// so a startupFinished emitted during the first show is still counted. The wait allows up to 60
// seconds.
StartedProgram start()
{
    StartedProgram program;
    program.form1 = createMainWindow();
    program.frmHint = createHintPopup(*program.form1);
    EXPECT_TRUE(program.frmHint->isHidden());
    QSignalSpy finished(program.form1.get(), &TForm1::startupFinished);
    program.form1->show();
    // The logins, the company list and the hint request follow the first show.
    EXPECT_TRUE(QTest::qWaitFor([&finished] { return finished.count() > 0; }, 60000));
    return program;
}

using HintAtStartUp = StartupFixture;

TEST_F(HintAtStartUp, AppearsBottomRightAndOnceDeclinedNeverAgain)
{
    writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Options")));
    // Declared outside the inner scope so it keeps answering dialogs for both starts.
    ModalCloser closer;
    {
        StartedProgram program = start();
        TfrmHint &popup = *program.frmHint;
        ASSERT_TRUE(QTest::qWaitFor([&popup] { return popup.isVisible(); }));

        EXPECT_EQ(popup.Label2->text(), QString::fromUtf8("توجه :"));
        const QString body = popup.Label1->text();
        EXPECT_TRUE(body.startsWith(
            QString::fromUtf8("اين برنامه مي بايست در كنار فايل اجرايي زارو باشد\r\n")));
        EXPECT_EQ(body.count(QStringLiteral("\r\n")), 6);
        EXPECT_TRUE(body.endsWith(QString::fromUtf8("تماس حاصل فرماييد\r\n")));
        EXPECT_FALSE(popup.ImageWarning->isHidden());
        EXPECT_FALSE(popup.CheckBox1->isHidden());
        // Timer1 idle means no timed close is running for this popup.
        EXPECT_FALSE(popup.Timer1->isActive());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Right edge one pixel in from the screen's last column; bottom 32 pixels up from its last
        // row.
        EXPECT_EQ(popup.frameGeometry().right(), screen.right() - 1);
        EXPECT_EQ(popup.frameGeometry().bottom(), screen.bottom() - 32);

        QTest::mouseClick(popup.CheckBox1, Qt::LeftButton);
        QTest::mouseClick(popup.SpeedButton1, Qt::LeftButton);
        EXPECT_TRUE(popup.isHidden());
        EXPECT_TRUE(program.form1->isVisible());
    }
    // The inner scope has ended and destroyed both windows, so the INI holds what closing the
    // popup wrote.
    QFile ini(folder.filePath(QStringLiteral("Options/Hint.INI")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), QByteArray("[Form1]\r\nVelmorak=0\r\n"));

    // The next start shows no hint; the help button still shows the same text.
    StartedProgram program = start();
    // Timer2 is the show tick; idle here means the stored 0 stopped the show before it was
    // scheduled.
    EXPECT_FALSE(program.frmHint->Timer2->isActive());
    EXPECT_TRUE(program.frmHint->isHidden());
    QString helpCaption;
    closer.then([&helpCaption](QWidget *modal) {
        if (auto *label = modal->findChild<MessageLabel *>())
            helpCaption = label->caption();
        ModalCloser::pressKey(Qt::Key_Return)(modal);
    });
    QTest::mouseClick(program.form1->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(helpCaption.startsWith(
        QString::fromUtf8("اين برنامه مي بايست در كنار فايل اجرايي زارو باشد\r")));
    EXPECT_TRUE(program.frmHint->isHidden());
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
}

TEST_F(HintAtStartUp, WithoutAnOptionsFolderItShowsAndDecliningIsReported)
{
    writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
    ModalCloser closer;
    StartedProgram program = start();
    TfrmHint &popup = *program.frmHint;
    ASSERT_TRUE(QTest::qWaitFor([&popup] { return popup.isVisible(); }));
    QTest::mouseClick(popup.CheckBox1, Qt::LeftButton);
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    QTest::mouseClick(popup.SpeedButton1, Qt::LeftButton);
    // Exactly one dialog appears, the write failure, and it is answered with Return.
    ASSERT_EQ(closer.seenTexts().size(), 1);
    EXPECT_TRUE(closer.seenTexts().at(0).startsWith(QStringLiteral("Unable to write to ")));
    // The popup stays up when the choice could not be saved.
    EXPECT_TRUE(popup.isVisible());
}

} // namespace
