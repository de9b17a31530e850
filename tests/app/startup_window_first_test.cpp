// The program's own start: the main window shows before anything is asked of the server;
// the logins, the alias table and the default company follow right after it, then the hint.
// The messages of a failed start are the same, shown over the window. (The start-up notice
// against a silent server: startup_hostile_test.)
#include "app/startupwindows.h"
#include "components/hint/tfrmhint.h"
#include "components/lookup/tdblookupcomboboxtnc.h"
#include "connection/dbconnection.h"
#include "connection/dbtable.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"
#include "toolkit/datasource.h"
#include "toolkit/dbtext.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The message of no working login, copied once, as the plain message box shows it.
const QString kNoWorkingLogin =
    QStringLiteral("امکان برقراري ارتباط با بانک اطلاعات وجود ندارد، لطفا به کمک راهنما فايل ") +
    QStringLiteral("\nSetup.exe\nرا اجرا نموده و موارد را تنظيم نمائيد");

// Waits for the server steps and the hint request that follow the first show.
bool waitForStartupFinished(QSignalSpy &finished)
{
    return QTest::qWaitFor([&finished] { return finished.count() > 0; }, 60000);
}

class WindowFirst : public StartupFixture {
protected:
    void writeDefaultCompany(const QByteArray &key)
    {
        QFile file(QDir(folder.path()).filePath(QStringLiteral("DefAlias.dat")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(key);
    }
};

} // namespace

TEST_F(WindowFirst, ShowsBeforeTheServerIsAskedThenFillsTheCompanyListThenTheHint)
{
    writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
    writeDefaultCompany("2\r\n");
    ModalCloser closer;
    const std::unique_ptr<ProgramWindows> program = createProgramWindows();
    TForm1 &form = *program->form1;

    // Nothing has been asked of the server yet; the set-up file has been read.
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(form.connectionParams().LoginName, QString::fromLatin1(kLogin));
    EXPECT_FALSE(form.ADOConnection1->isOpen());
    EXPECT_FALSE(form.ADOTable1->isActive());

    // The hint popup is made once the event loop turns, before the server steps.
    EXPECT_EQ(program->frmHint, nullptr);
    // Each change of the company list finds the popup made and not yet asked to show.
    int listChanges = 0;
    bool popupMissing = false;
    bool hintBeforeTheList = false;
    const QMetaObject::Connection watch =
        QObject::connect(form.DataSource1, &toolkit::DataSource::recordChanged, &form, [&] {
            ++listChanges;
            if (!program->frmHint)
                popupMissing = true;
            else if (program->frmHint->Timer2->isActive() || program->frmHint->isVisible())
                hintBeforeTheList = true;
        });
    QSignalSpy finished(&form, &TForm1::startupFinished);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(waitForStartupFinished(finished));
    QObject::disconnect(watch);
    EXPECT_GT(listChanges, 0);
    EXPECT_FALSE(popupMissing);
    EXPECT_FALSE(hintBeforeTheList);

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    EXPECT_TRUE(form.ADOConnection1->isOpen());
    ASSERT_TRUE(form.ADOTable1->isActive());
    EXPECT_EQ(form.ADOTable1->rowCount(), 2);
    EXPECT_EQ(form.ADOTable1->fieldText(QStringLiteral("DatabaseNames")),
              QStringLiteral("Company2"));
    EXPECT_EQ(form.DataSource1->dataSet(), form.ADOTable1);
    EXPECT_EQ(form.DbLookupComboBoxTnc1->OverlayText->text(), QString::fromUtf8("شرکت دو"));
    EXPECT_FALSE(form.BitBtnDo->isEnabled());
    EXPECT_EQ(visibleStartupNotice(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return program->frmHint->isVisible(); }));
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(WindowFirst, NoWorkingLoginShowsTheMessageThenTheErrorBoxOverTheWindow)
{
    writeSetupFile(QString::fromLatin1(kLogin), QStringLiteral("wrong"));
    ModalCloser closer;
    const std::unique_ptr<ProgramWindows> program = createProgramWindows();
    TForm1 &form = *program->form1;
    EXPECT_TRUE(closer.seenTexts().isEmpty()); // nothing before the window

    bool windowUpWithTheMessage = false;
    bool hintWaitsForTheBoxes = false;
    closer.then([&](QWidget *box) {
        windowUpWithTheMessage = form.isVisible();
        ModalCloser::pressKey(Qt::Key_Return)(box);
    });
    closer.then([&](QWidget *box) {
        hintWaitsForTheBoxes = !program->frmHint->Timer2->isActive();
        ModalCloser::pressKey(Qt::Key_Return)(box);
    });
    QSignalSpy finished(&form, &TForm1::startupFinished);
    form.show();
    ASSERT_TRUE(waitForStartupFinished(finished));

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_EQ(closer.seenTexts().size(), 2);
    EXPECT_EQ(closer.seenTexts().at(0), kNoWorkingLogin);
    EXPECT_FALSE(closer.seenTexts().at(1).isEmpty()); // the open's own failure text
    EXPECT_TRUE(windowUpWithTheMessage);
    EXPECT_TRUE(hintWaitsForTheBoxes);
    EXPECT_FALSE(form.ADOConnection1->isOpen());
    EXPECT_FALSE(form.ADOTable1->isActive());

    // The window stays usable: the hint comes, and the help button answers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return program->frmHint->isVisible(); }));
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(closer.seenClasses().last(), QStringLiteral("TShowMsgForm"));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(WindowFirst, ClosedBeforeTheServerStepsRanNeverConnects)
{
    writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
    ModalCloser closer;
    const std::unique_ptr<ProgramWindows> program = createProgramWindows();
    TForm1 &form = *program->form1;
    QSignalSpy finished(&form, &TForm1::startupFinished);
    form.show();
    form.close();
    // Whatever was queued by the show has run once the events posted before this one have.
    bool drained = false;
    QMetaObject::invokeMethod(
        qApp, [&drained] { drained = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&drained] { return drained; }));

    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(form.ADOConnection1->isOpen());
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
}
