// Start-up against a server that logs the program in and then says nothing more, as a
// dropped VPN or Wi-Fi link without a reset leaves it: the start still ends, in the error
// box and then the window, within the bound of the time-outs.
#include "app/startupwindows.h"
#include "connection/dbconnection.h"
#include "connection/dbtable.h"
#include "connection/waitceiling.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Caps every wait on the server at a second for one test: the program's own time-outs
// (300 seconds for the main connection's commands) would make the test wait minutes.
class WaitCeiling {
public:
    explicit WaitCeiling(int seconds) { db::setWaitCeilingForTesting(seconds); }
    ~WaitCeiling() { db::setWaitCeilingForTesting(0); }
    WaitCeiling(const WaitCeiling &) = delete;
    WaitCeiling &operator=(const WaitCeiling &) = delete;
};

} // namespace

using StartUpAgainstASilentServer = StartupFixture;

TEST_F(StartUpAgainstASilentServer, EndsInTheErrorBoxThenTheWindow)
{
    server.stop();
    StandinProcess silent;
    silent.addLogin(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword),
                    QStringLiteral("ZarvoMain"));
    silent.createDatabase(QStringLiteral("ZarvoMain"),
                          QStringLiteral("CREATE TABLE Alias_Zarvo(AliasID INTEGER, "
                                         "DatabaseDesc TEXT, DatabaseNames TEXT);"));
    silent.setHostile(StandinProcess::Hostile::SilentAfterLogin);
    QString error;
    ASSERT_TRUE(silent.start(&error)) << error.toStdString();
    QFile file(QDir(folder.path()).filePath(QStringLiteral("InitPrg.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(db::composeSetupFile(
        silent.host() + QLatin1Char(',') + QString::number(silent.port()), QString(),
        QString::fromLatin1(kLogin), QString::fromLatin1(kPassword)));
    file.close();

    const WaitCeiling ceiling(1);
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return)); // the error box
    QElapsedTimer clock;
    clock.start();
    auto form = createMainWindow();
    // Generous: one second each for the login, the statement and the grace after it.
    EXPECT_LT(clock.elapsed(), 20000);

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_EQ(closer.seenTexts().size(), 1);
    EXPECT_EQ(closer.seenTexts().at(0), QStringLiteral("The connection to the server was lost."));
    EXPECT_FALSE(form->ADOConnection1->isOpen());
    EXPECT_FALSE(form->ADOTable1->isActive());

    // The window opens and answers.
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(closer.seenClasses().last(), QStringLiteral("TShowMsgForm"));
}
