// The main window driven with real X events (xdotool) on a private X server, as a user's
// clicks and keys arrive: input made while the window is busy (a script loading, a run) is
// thrown away, never delivered afterwards, but for the requests to close the window, which ask
// whether to stop a run; and the file dialog leaves no window behind.
// Run by tests/support/run-with-window-manager, with and without a window manager.
#include "app/startupwindows.h"
#include "components/scriptview/scriptview.h"
#include "startupfixture.h"
#include "tests/support/filedialoganswer.h"
#include "tests/support/modalcloser.h"
#include "tests/support/scratchfile.h"
#include "toolkit/busyinput.h"
#include "toolkit/codepage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kSuccess = QStringLiteral("عمليات با موفقيت انجام شد");
const QString kFailure = QStringLiteral("عمليات با موفقيت انجام نشد");
const QString kStopQuestion = QStringLiteral("آيا اجراي اسكريپت متوقف شود؟");
const QString kStopped = QStringLiteral("اجراي اسكريپت به درخواست شما متوقف شد.");
const QString kOk = QStringLiteral("تائيد");
const QString kCancel = QStringLiteral("انصراف");

// Runs xdotool; once it has ended, the X server has made the input it asked for.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Arguments that move the pointer to the middle of `widget` and click `times` times.
QStringList clickOn(const QWidget *widget, int times = 1)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    QStringList arguments{QStringLiteral("mousemove"), QString::number(at.x()),
                          QString::number(at.y())};
    for (int i = 0; i < times; ++i)
        arguments << QStringLiteral("click") << QStringLiteral("1");
    return arguments;
}

// Hands every input event the X server has sent so far to the program, and handles it.
void takeInPendingInput()
{
    QGuiApplication::sync();
    QCoreApplication::processEvents();
}

QStringList visibleWindows()
{
    QStringList names;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            names << QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ') +
                         window->objectName();
    }
    return names;
}

class RealInput : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run this test through tests/support/run-with-window-manager";
        StartupFixture::SetUp();
        server.createDatabase(QStringLiteral("Company1"),
                              QStringLiteral("CREATE TABLE T(Id INTEGER, Note TEXT);"));
        writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
        form = startMainWindow();
        ASSERT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QString writeScript(const QString &name, const QByteArray &bytes)
    {
        return writeScratchFile(folder, name, bytes);
    }

    // Queues reading the next message window's lines, then OK.
    void expectMessage(QStringList *lines)
    {
        closer.then([lines](QWidget *modal) {
            auto *label = modal->findChild<QWidget *>(QStringLiteral("MsgLabel"));
            ASSERT_NE(label, nullptr) << "not a message window";
            *lines = label->property("caption").toString().split(QLatin1Char('\r'));
            lines->removeLast();
            QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
        });
    }

    QStringList batchTexts() const
    {
        QStringList texts;
        for (const QJsonObject &line : server.journal())
            texts << line.value(QStringLiteral("text")).toString().left(60);
        return texts;
    }

    int batchesInCompany1() const
    {
        int count = 0;
        for (const QJsonObject &line : server.journal()) {
            if (line.value(QStringLiteral("database")).toString() == QStringLiteral("Company1"))
                ++count;
        }
        return count;
    }

    // Presses the enabled run button with a real click and waits for the outcome.
    QStringList runWithARealClick()
    {
        QStringList lines;
        expectMessage(&lines);
        EXPECT_TRUE(xdotool(clickOn(form->BitBtnDo)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !lines.isEmpty() && !form->isRunning(); }, 120000))
            << "the click on the run button started no run";
        return lines;
    }

    ModalCloser closer;
    std::unique_ptr<TForm1> form;
};

TEST_F(RealInput, ClicksAndKeysWhileAScriptLoadsDoNothingAfterwards)
{
    // Large enough that its load takes a while; comments only, so a run would be harmless.
    const QString big = writeScript(
        QStringLiteral("big.sql"),
        QByteArray("-- a line of a long upgrade script, padded to a realistic length\r\n")
            .repeated(600000));
    bool sentWhileLoading = false;
    QTimer whileLoading;
    whileLoading.setInterval(0);
    QObject::connect(&whileLoading, &QTimer::timeout, [&] {
        // The load waits with the wait cursor up and no dialog open; the run button is grey.
        if (sentWhileLoading || !QGuiApplication::overrideCursor() ||
            QApplication::activeModalWidget() || form->BitBtnDo->isEnabled())
            return;
        sentWhileLoading = true;
        EXPECT_TRUE(xdotool(clickOn(form->BitBtnDo, 2))); // the grey run button
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")})); // exit's key
    });
    whileLoading.start();
    closer.then(answerFileDialog(big));
    QTest::mouseClick(form->BitBtnSelectFile, Qt::LeftButton);
    whileLoading.stop();

    ASSERT_TRUE(sentWhileLoading) << "the load ended before the input was made";
    ASSERT_TRUE(form->BitBtnDo->isEnabled());
    takeInPendingInput();
    // No run started by itself, and the window is still open.
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    EXPECT_EQ(batchesInCompany1(), 0);
    EXPECT_TRUE(form->isVisible());

    // The run happens when the enabled button is pressed, once.
    const QString small =
        writeScript(QStringLiteral("small.sql"), "INSERT INTO T VALUES (1, 'pressed');\r\n");
    closer.then(answerFileDialog(small));
    QTest::mouseClick(form->BitBtnSelectFile, Qt::LeftButton);
    EXPECT_EQ(runWithARealClick(), QStringList{kSuccess});
    EXPECT_EQ(batchesInCompany1(), 1);
    EXPECT_EQ(
        server.queryDatabase(QStringLiteral("Company1"), QStringLiteral("SELECT Note FROM T")),
        QStringList{QStringLiteral("pressed")});
}

TEST_F(RealInput, ClicksWhileTheInterfaceThreadIsBlockedInALoadDoNothingAfterwards)
{
    // A ledger script as long upgrade scripts are: 500,000 statements, 24 MB.
    constexpr int kLines = 500000;
    const QStorageInfo disk(folder.path());
    // A machine without room for the script cannot prove the rule: that fails, never passes.
    ASSERT_GE(disk.bytesAvailable(), 4 * 24 * 1024 * 1024)
        << "too little disk space for the script in " << folder.path().toStdString();
    QByteArray text;
    text.reserve(kLines * 48);
    for (int n = 1; n <= kLines; ++n)
        text += "INSERT INTO ledger VALUES (" + QByteArray::number(n) + ", 'row " +
                QByteArray::number(n) + "');\r\n";
    const QString script = writeScript(QStringLiteral("ledger.sql"), text);
    text.clear();

    // The interface thread is blocked inside the busy time, not waiting in an event loop, as
    // when setting a very large script into the view takes long: right when the view takes
    // the script, the real clicks on the grey run button and the exit key are made (the
    // xdotool helper waits without an event loop). They reach the program only afterwards.
    bool madeWhileBlocked = false;
    QObject::connect(form->Memo1->verticalScrollBar(), &QScrollBar::rangeChanged, [&] {
        if (madeWhileBlocked || form->Memo1->script().lineCount() < kLines)
            return;
        madeWhileBlocked = true;
        EXPECT_TRUE(toolkit::DiscardInputWhileBusy::active());
        EXPECT_FALSE(form->BitBtnDo->isEnabled());
        const QPoint run = form->BitBtnDo->mapToGlobal(form->BitBtnDo->rect().center());
        EXPECT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(run.x()),
                             QString::number(run.y()), QStringLiteral("click"), QStringLiteral("1"),
                             QStringLiteral("sleep"), QStringLiteral("0.1"),
                             QStringLiteral("click"), QStringLiteral("1")}));
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    });
    closer.then(answerFileDialog(script));
    QTest::mouseClick(form->BitBtnSelectFile, Qt::LeftButton);

    ASSERT_TRUE(madeWhileBlocked) << "the script was not loaded";
    ASSERT_TRUE(form->BitBtnDo->isEnabled());
    EXPECT_EQ(form->Memo1->script().lineCount(), kLines);
    takeInPendingInput();
    // No run started by itself, no message came, and the window is still open.
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    EXPECT_EQ(batchesInCompany1(), 0);
    EXPECT_FALSE(form->isRunning());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(RealInput, ClicksAndKeysDuringARunDoNothingAfterwards)
{
    const QString script =
        writeScript(QStringLiteral("slow.sql"),
                    "WAITFOR DELAY '00:01:00';\r\nINSERT INTO T VALUES (1, 'ran');\r\n");
    closer.then(answerFileDialog(script));
    QTest::mouseClick(form->BitBtnSelectFile, Qt::LeftButton);
    ASSERT_TRUE(form->BitBtnDo->isEnabled());

    bool sentWhileRunning = false;
    QTimer whileRunning;
    whileRunning.setInterval(10);
    QObject::connect(&whileRunning, &QTimer::timeout, [&] {
        // The server holds the batch: the run waits with no message up.
        if (sentWhileRunning || !form->isRunning() || QApplication::activeModalWidget() ||
            !server.log().contains(QStringLiteral("waits 60000 ms")))
            return;
        sentWhileRunning = true;
        EXPECT_TRUE(xdotool(clickOn(form->BitBtnDo)));                           // grey
        EXPECT_TRUE(xdotool(clickOn(form->BitBtn1)));                            // help, enabled
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")})); // the outcome's OK
        // (Esc, the close box and the exit button ask whether to stop the run: see below.)
        // The server goes: the run ends in its failure message.
        QTimer::singleShot(0, [this] { server.kill(); });
    });
    whileRunning.start();
    QStringList outcome;
    expectMessage(&outcome);
    QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
    whileRunning.stop();

    ASSERT_TRUE(sentWhileRunning) << "the run ended before the input was made";
    // The outcome waited for its own OK, not one typed during the run.
    ASSERT_FALSE(outcome.isEmpty()) << "the outcome message was closed unseen";
    EXPECT_NE(outcome.value(0), kSuccess);
    takeInPendingInput();
    // Nothing else happened: no help message, no second run, the window still open.
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    EXPECT_EQ(closer.seenClasses().size(), 2); // the file dialog and the outcome
    EXPECT_EQ(batchesInCompany1(), 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isRunning());
}

TEST_F(RealInput, APathTypedIntoTheFileDialogLeavesNoWindowBehind)
{
    const QString script =
        writeScript(QStringLiteral("typed.sql"), "INSERT INTO T VALUES (1, 'typed');\r\n");
    bool completionShown = false;
    closer.then([&](QWidget *modal) {
        auto *name = modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // A net under the test only: a dialog the keys never reach fails it, not hangs it.
        QTimer::singleShot(60000, modal, [modal] { modal->close(); });
        // The keys go to the window with the focus, which a user gives the dialog. Under a
        // window manager the dialog is viewable only once the manager has mapped it, and
        // focusing it before then fails: try until it takes.
        const QStringList focusDialog{QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                      QString::number(modal->winId())};
        EXPECT_TRUE(QTest::qWaitFor([&] { return xdotool(focusDialog); }, 20000));
        EXPECT_TRUE(xdotool(clickOn(name)));
        EXPECT_TRUE(xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), script}));
        // The list of matching names comes up while one types.
        completionShown =
            QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 10000);
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    });
    QTest::mouseClick(form->BitBtnSelectFile, Qt::LeftButton);
    ASSERT_TRUE(form->BitBtnDo->isEnabled()) << "the typed file was not loaded";
    EXPECT_TRUE(completionShown);
    takeInPendingInput();

    EXPECT_EQ(visibleWindows(), QStringList{QStringLiteral("TForm1 Form1")});
    // The next click reaches the run button.
    EXPECT_EQ(runWithARealClick(), QStringList{kSuccess});
    EXPECT_EQ(batchesInCompany1(), 1);
}

// Whether a window manager runs on the display (it announces itself on the root window).
bool windowManagerRuns()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id");
}

// The frame the window manager has put around `window`, as it tells the window: left, right,
// top (the title bar) and bottom; empty when it has told nothing.
QList<int> frameExtents(const QWidget &window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!xprop.waitForFinished(10000))
        return {};
    const QString text = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<int> extents;
    for (const QString &part : text.section(QLatin1Char('='), 1).split(QLatin1Char(','))) {
        bool ok = false;
        extents << part.trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    return extents.size() == 4 ? extents : QList<int>{};
}

// Stopping a run with real input: the question comes on Esc, on the exit button and on the
// window manager's close (Alt+F4, the close box); it is answered with real keys.
class RealStop : public RealInput {
protected:
    // Once the server's log holds `moment` while the run waits on it, makes `input` once.
    void inputWhenTheServerSays(const QString &moment, std::function<void()> input)
    {
        m_made = false;
        m_watch.setInterval(10);
        QObject::connect(&m_watch, &QTimer::timeout, [this, moment, input] {
            if (m_made || !form->awaitsServer() || !server.log().contains(moment))
                return;
            m_made = true;
            m_watch.stop();
            input();
        });
        m_watch.start();
    }

    // Queues reading the question, then answering it with a real key: Return presses its
    // first button, "OK", which has the focus; Esc presses "Cancel". `answered` starts then.
    void answerWithARealKey(QStringList *lines, const QString &key, QElapsedTimer *answered)
    {
        closer.then([this, lines, key, answered](QWidget *modal) {
            auto *label = modal->findChild<QWidget *>(QStringLiteral("MsgLabel"));
            ASSERT_NE(label, nullptr) << "not a message window";
            *lines = label->property("caption").toString().split(QLatin1Char('\r'));
            lines->removeLast();
            for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
                if (button->isVisible())
                    m_questionButtons << button->text();
            }
            // A question left open would hang the run: closed when it cannot be answered.
            auto unanswered = qScopeGuard([modal] { modal->close(); });
            // The keys go to the window the window system has made active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
            // Qt may count it active before the window manager has given it the focus: the
            // focus is asked for until it takes, as a user clicks a window that has come.
            const QStringList focus{QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                    QString::number(modal->winId())};
            ASSERT_TRUE(QTest::qWaitFor([&focus] { return xdotool(focus); }, 20000));
            answered->start();
            ASSERT_TRUE(xdotool({QStringLiteral("key"), key}));
            ASSERT_TRUE(QTest::qWaitFor([modal] { return !modal->isVisible(); }, 10000))
                << "the question took no key";
            unanswered.dismiss();
        });
    }

    // Runs the loaded script with a click on the run button; the outcome's lines.
    QStringList runAndReadTheOutcome()
    {
        QStringList outcome;
        expectMessage(&outcome);
        QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
        m_watch.stop();
        EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
        EXPECT_EQ(closer.pending(), 0) << "a window never came";
        return outcome;
    }

    void load(const QByteArray &script)
    {
        closer.then(answerFileDialog(writeScript(QStringLiteral("stop.sql"), script)));
        QTest::mouseClick(form->BitBtnSelectFile, Qt::LeftButton);
        ASSERT_TRUE(form->BitBtnDo->isEnabled());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    bool m_made = false;
    QTimer m_watch;
    QStringList m_questionButtons;
};

TEST_F(RealStop, EscAsksAndCancelLetsTheRunFinish)
{
    ASSERT_NO_FATAL_FAILURE(load("INSERT INTO T VALUES (1, 'one');\r\n"
                                 "WAITFOR DELAY '00:00:02';\r\n"
                                 "INSERT INTO T VALUES (2, 'two');\r\n"));
    QStringList question;
    QElapsedTimer answered;
    answerWithARealKey(&question, QStringLiteral("Escape"), &answered);
    inputWhenTheServerSays(QStringLiteral("waits 2000 ms"), [] {
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    });
    const QStringList outcome = runAndReadTheOutcome();

    ASSERT_TRUE(m_made);
    EXPECT_EQ(question, QStringList{kStopQuestion});
    EXPECT_EQ(m_questionButtons, (QStringList{kOk, kCancel}));
    EXPECT_EQ(outcome, QStringList{kSuccess});
    EXPECT_TRUE(server.attentions().isEmpty());
    EXPECT_EQ(server.queryDatabase(QStringLiteral("Company1"),
                                   QStringLiteral("SELECT Note FROM T ORDER BY Id")),
              (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    takeInPendingInput();
    EXPECT_TRUE(form->isVisible());
}

struct RealWayIn {
    const char *name;
    bool needsWindowManager;
    std::function<bool(TForm1 &)> input;
};

void PrintTo(const RealWayIn &way, std::ostream *out)
{
    *out << way.name;
}

class RealStopWays : public RealStop, public ::testing::WithParamInterface<RealWayIn> {};

// The server acknowledges the stop: the stop's outcome comes at once (well within the bound
// of the login time-out), the window stays open, and "خروج" then ends it.
TEST_P(RealStopWays, OkStopsTheRunWithinTheBound)
{
    const RealWayIn &way = GetParam();
    // Without a window manager there is no close box, nor anyone to make Alt+F4 a close: the
    // run on the bare X server leaves those ways out (WithWindowManager/*).
    ASSERT_TRUE(!way.needsWindowManager || windowManagerRuns())
        << way.name << " needs a window manager";
    ASSERT_NO_FATAL_FAILURE(load("INSERT INTO T VALUES (1, 'one');\r\n"
                                 "WAITFOR DELAY '00:01:00';\r\n"
                                 "INSERT INTO T VALUES (2, 'two');\r\n"));
    QStringList question;
    QElapsedTimer answered;
    answerWithARealKey(&question, QStringLiteral("Return"), &answered);
    inputWhenTheServerSays(QStringLiteral("waits 60000 ms"),
                           [this, &way] { EXPECT_TRUE(way.input(*form)); });
    const QStringList outcome = runAndReadTheOutcome();
    const qint64 answerToOutcomeMs = answered.elapsed();

    ASSERT_TRUE(m_made);
    EXPECT_EQ(question, QStringList{kStopQuestion});
    ASSERT_GE(outcome.size(), 3);
    EXPECT_EQ(outcome.first(), kFailure);
    EXPECT_EQ(outcome.at(2), kStopped);
    EXPECT_LT(answerToOutcomeMs, 15000);
    ASSERT_EQ(server.attentions().size(), 1);
    EXPECT_TRUE(server.waitForLog(QStringLiteral("closed: client disconnected")));
    EXPECT_EQ(server.queryDatabase(QStringLiteral("Company1"),
                                   QStringLiteral("SELECT Note FROM T ORDER BY Id")),
              QStringList{QStringLiteral("one")});

    takeInPendingInput();
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isRunning());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(xdotool(clickOn(form->BitBtn2)));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(
    AnyDesktop, RealStopWays,
    ::testing::Values(
        RealWayIn{"Esc", false,
                  [](TForm1 &) {
                      return xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
                  }},
        RealWayIn{"ExitButton", false, [](TForm1 &f) { return xdotool(clickOn(f.BitBtn2)); }}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    WithWindowManager, RealStopWays,
    ::testing::Values(
        RealWayIn{"AltF4", true,
                  [](TForm1 &) {
                      return xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
                  }},
        // openbox's close button: the right end of the title bar above the window.
        RealWayIn{"CloseBox", true,
                  [](TForm1 &f) {
                      const QList<int> frame = frameExtents(f);
                      if (frame.isEmpty())
                          return false;
                      const QRect client = f.geometry();
                      const int titleBar = frame[2];
                      return xdotool({QStringLiteral("mousemove"),
                                      QString::number(client.right() + frame[1] - titleBar / 2),
                                      QString::number(client.top() - titleBar / 2),
                                      QStringLiteral("click"), QStringLiteral("1")});
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
