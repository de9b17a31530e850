#include "tests/support/modalcloser.h"
#include "toolkit/failure.h"
#include "toolkit/guard.h"
#include "toolkit/guardedapplication.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using toolkit::GuardedApplication;

namespace {

// A window whose key handler fails, as an event override of ours may.
class FailingKeyWindow : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override
    {
        toolkit::guarded([this] {
            ++keys;
            throw toolkit::Failure(QStringLiteral("key failed"));
        });
    }
};

// A member slot that fails.
class FailingReceiver : public QObject {
public:
    int calls = 0;
    void handle()
    {
        ++calls;
        throw toolkit::Failure(QStringLiteral("slot failed"));
    }
};

} // namespace

TEST(Guard, FailuresInASlotAnEventOverrideAndATimerReachTheErrorBoxOnceEach)
{
    ModalCloser closer;
    for (int i = 0; i < 5; ++i)
        closer.then(ModalCloser::pressKey(Qt::Key_Return));

    QWidget window;
    auto *button = new QPushButton(QStringLiteral("go"), &window);
    FailingReceiver receiver;
    QObject::connect(button, &QPushButton::clicked, &receiver,
                     toolkit::guard(&receiver, &FailingReceiver::handle));
    window.show();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton); // the program goes on handling clicks
    EXPECT_EQ(receiver.calls, 2);

    FailingKeyWindow keyWindow;
    keyWindow.show();
    QTest::keyClick(&keyWindow, Qt::Key_A);
    QTest::keyClick(&keyWindow, Qt::Key_B);
    EXPECT_EQ(keyWindow.keys, 2);

    int ticks = 0;
    QTimer::singleShot(0, &window, toolkit::guard([&ticks] {
                           ++ticks;
                           throw toolkit::Failure(QStringLiteral("timer failed"));
                       }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closer.seenTexts().size() == 5; }, 5000));
    EXPECT_EQ(ticks, 1);

    EXPECT_EQ(closer.seenTexts(),
              (QStringList{QStringLiteral("slot failed"), QStringLiteral("slot failed"),
                           QStringLiteral("key failed"), QStringLiteral("key failed"),
                           QStringLiteral("timer failed")}));
    EXPECT_EQ(closer.seenClasses(), QStringList(5, QStringLiteral("QMessageBox")));
    EXPECT_TRUE(closer.unexpected().isEmpty());
}

// A handler that lets a failure escape has unwound through Qt's own frames; the program
// cannot trust its state any more and ends, saying why, instead of going on.
TEST(GuardedApplicationDeathTest, AFailureThatEscapesAHandlerEndsTheProgramSayingWhy)
{
    class UnguardedWindow : public QWidget {
    protected:
        void keyPressEvent(QKeyEvent *) override
        {
            throw toolkit::Failure(QStringLiteral("Invalid object name 'X'."));
        }
    };
    EXPECT_DEATH(
        {
            UnguardedWindow window;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(&window, &press);
        },
        "The program ends: a failure escaped an event handler .*Invalid object name 'X'\\.");
}

TEST(GuardedApplication, FailureDuringCreationIsShownAndCreationGoesOn)
{
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    bool after = false;
    const bool ok = GuardedApplication::guarded(
        [] { throw toolkit::Failure(QString::fromUtf8("خطا در ایجاد")); });
    after = true;
    EXPECT_FALSE(ok);
    EXPECT_TRUE(after);
    ASSERT_EQ(closer.seenTexts().size(), 1);
    EXPECT_EQ(closer.seenTexts().at(0), QString::fromUtf8("خطا در ایجاد"));
}

TEST(GuardedApplication, StandardExceptionsAreShownToo)
{
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    GuardedApplication::guarded([] { throw std::runtime_error("disk full"); });
    ASSERT_EQ(closer.seenTexts().size(), 1);
    EXPECT_EQ(closer.seenTexts().at(0), QStringLiteral("disk full"));
}

TEST(GuardedApplication, TerminationRequestedBeforeTheLoopEndsItAtOnce)
{
    auto *app = GuardedApplication::instance();
    ASSERT_NE(app, nullptr);
    QWidget window;
    app->requestTermination();
    // Without the request honoured, run() would block in the event loop for good.
    QTimer watchdog;
    bool watchdogFired = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(5000);
    EXPECT_EQ(app->run(window), 0);
    EXPECT_FALSE(watchdogFired);
    EXPECT_FALSE(window.isVisible());
}
