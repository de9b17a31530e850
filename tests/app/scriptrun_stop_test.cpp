// Stopping a run from the window: during a run, Esc, the close box and the exit button ask
// whether to stop it. "Cancel" lets the run go on to its own outcome; "OK" has the server stop
// the batch (the driver's cancel), and the failure window says what stays. The stand-in's
// journal and data are the oracle for what the server did and kept; the run journal records
// the stop with every message the server sent before it.
#include "closeway.h"
#include "runfixture.h"
#include "tests/support/stopswallowingrelay.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

namespace {

// The system's texts, copied once.
const QString kSuccess = QStringLiteral("عمليات با موفقيت انجام شد");
const QString kFailure = QStringLiteral("عمليات با موفقيت انجام نشد");
const QString kErrorEquals = QStringLiteral("خطا =");
const QString kQuestion = QStringLiteral("آيا اجراي اسكريپت متوقف شود؟");
const QString kOk = QStringLiteral("تائيد");
const QString kCancel = QStringLiteral("انصراف");
const QString kStopped = QStringLiteral("اجراي اسكريپت به درخواست شما متوقف شد.");
const QStringList kStaysLines{
    QStringLiteral("دستورهايي كه سرور پيش از توقف تمام كرده بود انجام شده مي ماند،"),
    QStringLiteral(
        "مگر دستورهاي تراكنشي كه باز مانده بود؛ سرور آنها را با بسته شدن اتصال برمي گرداند.")};
const QStringList kCutLines{
    QStringLiteral("سرور توقف را تائيد نكرد و اتصال قطع شد؛"),
    QStringLiteral("ممكن است سرور دستوري را كه در حال اجرا بود هنوز تمام كند."),
    QStringLiteral("آنچه سرور تمام كند انجام شده مي ماند، مگر دستورهاي تراكنشي كه باز مانده بود.")};
const QString kAcknowledgedJournal =
    QStringLiteral("stopped at the user's request; the server acknowledged the stop");
const QString kCutJournal = QStringLiteral(
    "stopped at the user's request; the server did not acknowledge the stop in time and the "
    "connection was cut, so the server may still finish the statement it was running");

// The ways into the question while a run waits on the server.
const std::vector<CloseWay> kWaysIn{
    CloseWay{"Esc",
             [](TForm1 &f) {
                 QWidget *focus = f.focusWidget() ? f.focusWidget() : &f;
                 QTest::keyClick(focus, Qt::Key_Escape);
             }},
    CloseWay{"CloseBox", [](TForm1 &f) { f.windowHandle()->close(); }},
    CloseWay{"ExitButton", [](TForm1 &f) { QTest::mouseClick(f.BitBtn2, Qt::LeftButton); }}};

// What the question showed.
struct Question {
    QStringList lines;
    QStringList buttons; // the visible buttons' captions
    bool asked = false;
};

class StopRun : public RunFixture {
protected:
    void open()
    {
        openWindow();
        chooseCompany(1);
        form->activateWindow(); // Esc acts in the active window, as a user's key would
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Once the server's log holds `moment` while the run waits on it, acts `way` once.
    void actWhenTheServerSays(const QString &moment, const CloseWay &way)
    {
        m_acted = false;
        m_watch.setInterval(5);
        m_watch.disconnect();
        QObject::connect(&m_watch, &QTimer::timeout, [this, moment, way] {
            if (m_acted || !form->awaitsServer() || !server.log().contains(moment))
                return;
            m_acted = true;
            m_watch.stop();
            m_stopAsked.start();
            way.act(*form);
        });
        m_watch.start();
    }

    // Queues reading the question and answering it with the button of caption `answer`,
    // after `before` (when given) has come true.
    void answerQuestion(Question *question, const QString &answer,
                        std::function<bool()> before = {})
    {
        closer.then([question, answer, before](QWidget *modal) {
            auto *label = modal->findChild<QWidget *>(QStringLiteral("MsgLabel"));
            ASSERT_NE(label, nullptr) << "not a message window";
            question->asked = true;
            question->lines = label->property("caption").toString().split(QLatin1Char('\r'));
            question->lines.removeLast();
            for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
                if (button->isVisible())
                    question->buttons << button->text();
            }
            if (before) {
                EXPECT_TRUE(QTest::qWaitFor(before, 60000));
            }
            ModalCloser::clickButtonWithText(answer)(modal);
        });
    }

    void expectIdleAndOpen()
    {
        EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
        EXPECT_EQ(closer.pending(), 0);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->isRunning());
        EXPECT_TRUE(form->BitBtnDo->isEnabled());
        EXPECT_TRUE(form->BitBtnSelectFile->isEnabled());
    }

    JournalRecord lastRecord() const
    {
        const QList<JournalRecord> found = records(programLogs());
        return found.isEmpty() ? JournalRecord{} : found.last();
    }

    bool m_acted = false;
    QTimer m_watch;
    QElapsedTimer m_stopAsked;
};

class StopRunWays : public StopRun, public ::testing::WithParamInterface<CloseWay> {};

// The run is stopped inside a statement of a transaction it opened: what ran before the
// transaction stays, the transaction goes back as the connection closes.
TEST_P(StopRunWays, OkStopsTheRunAndSaysWhatStays)
{
    ASSERT_NO_FATAL_FAILURE(open());
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'one');\r\n"
                              "PRINT 'before the stop';\r\n"
                              "BEGIN TRANSACTION;\r\n"
                              "INSERT INTO T VALUES (2, 'two');\r\n"
                              "WAITFOR DELAY '00:01:00';\r\n"
                              "COMMIT;\r\n"));
    Question question;
    answerQuestion(&question, kOk);
    actWhenTheServerSays(QStringLiteral("waits 60000 ms"), GetParam());
    const QStringList shown = run();

    ASSERT_TRUE(m_acted) << "the run ended before the stop was asked for";
    EXPECT_EQ(question.lines, QStringList{kQuestion});
    EXPECT_EQ(question.buttons, (QStringList{kOk, kCancel}));
    EXPECT_EQ(shown, (QStringList{kFailure, kErrorEquals, kStopped} + kStaysLines +
                      QStringList{QString()}));
    expectIdleAndOpen();

    // The server stopped the WAITFOR and, once the connection closed, rolled back the
    // transaction.
    const QList<QJsonObject> attentions = server.attentions();
    ASSERT_EQ(attentions.size(), 1);
    EXPECT_EQ(attentions[0].value(QStringLiteral("attention")).toString(),
              QStringLiteral("within a statement"));
    EXPECT_EQ(attentions[0].value(QStringLiteral("line")).toInt(), 5);
    ASSERT_TRUE(server.waitForLog(QStringLiteral("closed: client disconnected")));
    EXPECT_EQ(rows("Company1"), QStringList{QStringLiteral("one")});

    const JournalRecord r = lastRecord();
    EXPECT_EQ(r.value(QStringLiteral("Stop")), kAcknowledgedJournal);
    EXPECT_EQ(r.values(QStringLiteral("Outcome")),
              (QStringList{kFailure, kErrorEquals, kStopped} + kStaysLines));
    const QStringList messages = r.messages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.first().endsWith(QStringLiteral(": before the stop")))
        << messages.join('\n').toStdString();

    // The program stays open; the exit button then ends it as before.
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
}

// "Cancel": the run goes on as if nothing had happened, to its own outcome.
TEST_P(StopRunWays, CancelLetsTheRunFinish)
{
    ASSERT_NO_FATAL_FAILURE(open());
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'one');\r\n"
                              "WAITFOR DELAY '00:00:01';\r\n"
                              "INSERT INTO T VALUES (2, 'two');\r\n"));
    Question question;
    answerQuestion(&question, kCancel);
    actWhenTheServerSays(QStringLiteral("waits 1000 ms"), GetParam());
    const QStringList shown = run();

    ASSERT_TRUE(m_acted) << "the run ended before the stop was asked for";
    EXPECT_TRUE(question.asked);
    EXPECT_EQ(shown, QStringList{kSuccess});
    expectIdleAndOpen();
    EXPECT_TRUE(server.attentions().isEmpty());
    EXPECT_EQ(rows("Company1"), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    const JournalRecord r = lastRecord();
    EXPECT_EQ(r.values(QStringLiteral("Outcome")), QStringList{kSuccess});
    EXPECT_TRUE(r.values(QStringLiteral("Stop")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, StopRunWays, ::testing::ValuesIn(kWaysIn),
                         [](const auto &info) { return std::string(info.param.name); });

// The server answers while the question is up: there is nothing left to stop, so "OK" stops
// nothing and the run's own outcome shows; "Cancel" the same.
TEST_F(StopRun, AnAnswerAfterTheRunHasEndedLeavesTheRunsOwnOutcome)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const struct {
        QString answer;
        QString delay; // each run's own, so that its moment is its own in the server's log
        QString moment;
    } answers[] = {{kOk, QStringLiteral("00:00:01"), QStringLiteral("waits 1000 ms")},
                   {kCancel, QStringLiteral("00:00:02"), QStringLiteral("waits 2000 ms")}};
    for (const auto &a : answers) {
        SCOPED_TRACE(a.answer.toStdString());
        // Esc acts in the active window, which a user's window comes back to after the last
        // run's outcome.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        loadScript(QStringLiteral("WAITFOR DELAY '%1';\r\n"
                                  "INSERT INTO T (Note) VALUES ('ran');\r\n")
                       .arg(a.delay));
        Question question;
        answerQuestion(&question, a.answer, [this] { return !form->awaitsServer(); });
        actWhenTheServerSays(a.moment, kWaysIn[0]);
        const QStringList shown = run();

        ASSERT_TRUE(m_acted);
        EXPECT_TRUE(question.asked);
        EXPECT_EQ(shown, QStringList{kSuccess});
        expectIdleAndOpen();
        EXPECT_TRUE(server.attentions().isEmpty());
        EXPECT_TRUE(lastRecord().values(QStringLiteral("Stop")).isEmpty());
    }
    EXPECT_EQ(rows("Company1"), (QStringList{QStringLiteral("ran"), QStringLiteral("ran")}));
}

// A server that never acknowledges the stop: the connection is cut once the bound has
// passed, and the window says the server may still finish the statement it was running,
// which this one does.
TEST_F(StopRun, AServerThatNeverAcknowledgesIsCutAndTheWindowSaysSo)
{
    StopSwallowingRelay relay;
    ASSERT_TRUE(relay.start(server.port()));
    {
        QFile file(QDir(folder.path()).filePath(QStringLiteral("InitPrg.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(db::composeSetupFile(QStringLiteral("127.0.0.1,%1").arg(relay.port()), QString(),
                                        QString::fromLatin1(kLogin),
                                        QString::fromLatin1(kPassword)));
    }
    form = startMainWindow();
    chooseCompany(1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'one');\r\n"
                              "WAITFOR DELAY '00:00:02';\r\n"
                              "INSERT INTO T VALUES (2, 'two');\r\n"));
    Question question;
    answerQuestion(&question, kOk);
    actWhenTheServerSays(QStringLiteral("waits 2000 ms"), kWaysIn[0]);
    const QStringList shown = run();

    ASSERT_TRUE(m_acted);
    const qint64 stopToOutcomeMs = m_stopAsked.elapsed();
    EXPECT_EQ(shown, (QStringList{kFailure, kErrorEquals, kStopped} + kCutLines));
    expectIdleAndOpen();
    // Within the bound: the connection time-out (15 s) after the stop, and some room.
    EXPECT_LT(stopToOutcomeMs, 30000);
    EXPECT_EQ(relay.swallowedStops(), 1);
    EXPECT_TRUE(server.attentions().isEmpty());
    // The server never heard of the stop and finished the batch.
    EXPECT_TRUE(QTest::qWaitFor([this] { return rows("Company1").size() == 2; }, 30000));
    EXPECT_EQ(rows("Company1"), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(lastRecord().value(QStringLiteral("Stop")), kCutJournal);
}

} // namespace
