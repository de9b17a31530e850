// Start-up against a server that logs the program in and then says nothing more, as a
// dropped VPN or Wi-Fi link without a reset leaves it: the start still ends, in the error
// box and then the window, and says meanwhile that it is connecting.
#include "app/startupwindows.h"
#include "connection/dbconnection.h"
#include "connection/dbtable.h"
#include "connection/waitceiling.h"
#include "startupfixture.h"
#include "tests/support/modalcloser.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Caps every wait on the server for one test: the program's own time-outs
// (300 seconds for the main connection's commands) would make the test wait minutes.
class WaitCeiling {
public:
    explicit WaitCeiling(int seconds) { db::setWaitCeilingForTesting(seconds); }
    ~WaitCeiling() { db::setWaitCeilingForTesting(0); }
    WaitCeiling(const WaitCeiling &) = delete;
    WaitCeiling &operator=(const WaitCeiling &) = delete;
};

// A stand-in that logs the program in and then says nothing more, named in the set-up file.
class StartUpAgainstASilentServer : public StartupFixture {
protected:
    void startSilentServer()
    {
        server.stop();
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
        file.write(db::composeSetupFile(silentServerName(), QString(), QString::fromLatin1(kLogin),
                                        QString::fromLatin1(kPassword)));
    }

    QString silentServerName() const
    {
        return silent.host() + QLatin1Char(',') + QString::number(silent.port());
    }

    StandinProcess silent;
};

// Calls `onPaint` for every paint of a widget of the start-up notice.
class NoticePaintWatch : public QObject {
public:
    explicit NoticePaintWatch(std::function<void(QWidget *notice)> onPaint)
        : m_onPaint(std::move(onPaint))
    {
        qApp->installEventFilter(this);
    }
    ~NoticePaintWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && widget &&
            widget->window()->objectName() == QStringLiteral("StartupNotice"))
            m_onPaint(widget->window());
        return false;
    }

private:
    std::function<void(QWidget *)> m_onPaint;
};

} // namespace

TEST_F(StartUpAgainstASilentServer, EndsInTheErrorBoxThenTheWindow)
{
    startSilentServer();
    // The main connection's first statement waits a second, not the program's minutes.
    const WaitCeiling ceiling(1);
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return)); // the error box
    auto form = startMainWindow();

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

TEST_F(StartUpAgainstASilentServer, ShowsThatItIsConnectingUntilTheFirstWindowComes)
{
    startSilentServer();
    // Only a net under the test: the test itself ends the wait by stopping the server once
    // the notice has painted.
    const WaitCeiling ceiling(60);
    QString noticeText;
    bool mainWindowUpWithTheNotice = false;
    NoticePaintWatch watch([&](QWidget *notice) {
        if (!noticeText.isEmpty())
            return;
        const auto *text = notice->findChild<QLabel *>(QStringLiteral("NoticeText"));
        noticeText = text ? text->text() : QStringLiteral("(no text)");
        for (QWidget *window : QApplication::topLevelWidgets())
            mainWindowUpWithTheNotice |= qobject_cast<TForm1 *>(window) && window->isVisible();
        // The connection breaks: the start goes on to the error box.
        QTimer::singleShot(0, [this] { silent.kill(); });
    });
    bool noticeUpWithTheErrorBox = true;
    ModalCloser closer;
    closer.then([&](QWidget *box) {
        noticeUpWithTheErrorBox = visibleStartupNotice() != nullptr;
        ModalCloser::pressKey(Qt::Key_Return)(box);
    });
    auto form = startMainWindow();

    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_EQ(closer.seenTexts().size(), 1); // the lost connection, in the error box
    ASSERT_FALSE(noticeText.isEmpty()) << "the notice never painted";
    EXPECT_TRUE(noticeText.startsWith(QStringLiteral("در حال اتصال به سرور ...")))
        << noticeText.toStdString();
    EXPECT_TRUE(noticeText.contains(silentServerName())) << noticeText.toStdString();
    EXPECT_FALSE(noticeUpWithTheErrorBox);
    // The window comes first: the notice shows over it.
    EXPECT_TRUE(mainWindowUpWithTheNotice);

    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(visibleStartupNotice(), nullptr);
}
