// The run button end to end: the real main window against the stand-in server, every dialog
// answered by the test.

#include "scriptrunfixture.h"
#include "tests/support/filedialoganswer.h"
#include "tests/support/scratchfile.h"
#include "toolkit/codepage.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {

class ScriptRun : public ScriptRunFixture {
protected:
    // Writes `text` to a cp1256 file and chooses it with the file button, as the user does.
    void loadScript(const QString &text)
    {
        bool encoded = false;
        const QByteArray bytes = toolkit::toCp1256(text, &encoded);
        ASSERT_TRUE(encoded);
        const QString path =
            QDir(folder.path()).filePath(QStringLiteral("script%1.sql").arg(++m_scriptFiles));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        closer.then(answerFileDialog(path));
        QTest::mouseClick(form->BitBtnSelectFile, Qt::LeftButton);
        ASSERT_TRUE(form->BitBtnDo->isEnabled());
    }

    int m_scriptFiles = 0;
};

TEST_F(ScriptRun, SucceedsInTheChosenCompanyOnlyAndSendsTheLinesAsTheyAre)
{
    openWindow();
    chooseCompany(2);
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'one');\n"
                              "  GO  \n"
                              "  insert into T values (2, 'two');   \n"
                              "\n"
                              "go\n"));
    const Outcome outcome = run();

    EXPECT_EQ(outcome.lines, QStringList{kSuccess});
    EXPECT_EQ(rows("Company2"), (QStringList{"one", "two"}));
    EXPECT_TRUE(rows("Company1").isEmpty());
    // One batch, in the chosen company, the separator lines gone and the others untouched.
    EXPECT_EQ(batchesIn(QStringLiteral("Company2")),
              QStringList{QStringLiteral("INSERT INTO T VALUES (1, 'one');\r\n"
                                         "  insert into T values (2, 'two');   \r\n\r\n")});

    // While the message was up the window was still busy; after it, idle again.
    EXPECT_FALSE(outcome.runEnabled);
    EXPECT_FALSE(outcome.selectFileEnabled);
    EXPECT_TRUE(outcome.progressVisible);
    EXPECT_EQ(outcome.progress, 10);
    EXPECT_EQ(outcome.cursor, Qt::WaitCursor);
    EXPECT_TRUE(outcome.running);
    expectIdleAfterTheRun();
}

struct FailingScript {
    const char *name;
    QString script;
    int fileLine;       // the line the message names
    QStringList leftIn; // rows of Company1's T after the run
};

void PrintTo(const FailingScript &s, std::ostream *out)
{
    *out << s.name;
}

class ScriptRunError : public ScriptRun, public ::testing::WithParamInterface<FailingScript> {};

TEST_P(ScriptRunError, ShowsTheServersTextAndTheFileLine)
{
    const FailingScript &s = GetParam();
    openWindow();
    chooseCompany(1);
    loadScript(s.script);
    const Outcome outcome = run();

    ASSERT_EQ(outcome.lines.size(), 6) << outcome.lines.join('|').toStdString();
    EXPECT_EQ(outcome.lines.at(0), kFailure);
    EXPECT_EQ(outcome.lines.at(1), kErrorEquals);
    EXPECT_TRUE(outcome.lines.at(2).contains(QLatin1String("NoSuchTable")))
        << outcome.lines.at(2).toStdString();
    EXPECT_EQ(outcome.lines.at(3), kLineEquals + QStringLiteral(" %1").arg(s.fileLine));
    EXPECT_EQ(rows("Company1"), s.leftIn);
    EXPECT_FALSE(outcome.runEnabled);
    EXPECT_EQ(outcome.cursor, Qt::WaitCursor);
    expectIdleAfterTheRun();
}

INSTANTIATE_TEST_SUITE_P(
    Statements, ScriptRunError,
    ::testing::Values(
        FailingScript{"First",
                      "go\nGO\nINSERT INTO NoSuchTable VALUES (1);\ngo\n"
                      "INSERT INTO T VALUES (2, 'b');\n",
                      3,
                      {}},
        FailingScript{"Middle",
                      "INSERT INTO T VALUES (1, 'a');\n go\n\n-- a comment\n"
                      "SELECT *\n  FROM NoSuchTable;\nGo\nINSERT INTO T VALUES (3, 'c');\n",
                      5,
                      {"a"}},
        FailingScript{"Last",
                      "INSERT INTO T VALUES (1, 'a');\ngo\nINSERT INTO T VALUES (2, 'b');\n"
                      "GO\n\nDELETE FROM NoSuchTable;\ngo\ngo\n",
                      6,
                      {"a", "b"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScriptRun, SeparatorsOnlyGiveTheServicesRefusal)
{
    openWindow();
    chooseCompany(1);
    loadScript(QStringLiteral("go\n  GO\t\n"));
    const Outcome outcome = run();
    EXPECT_EQ(outcome.lines, failureLines(QStringLiteral(
                                 "The command text is empty: there is nothing to execute.")));
    EXPECT_TRUE(batchesIn(QStringLiteral("Company1")).isEmpty());
    expectIdleAfterTheRun();
}

TEST_F(ScriptRun, BlankViewShowsTheNoFileMessageAndChangesNothing)
{
    openWindow();
    loadScript(QStringLiteral("  \n\t\n   "));
    const int connections = server.connectionCount();
    Outcome outcome;
    expectOutcome(&outcome);
    QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
    EXPECT_EQ(outcome.lines, QStringList{kNoFile});
    // Nothing was started: buttons, bar and cursor as they were, no connection made.
    EXPECT_TRUE(outcome.runEnabled);
    EXPECT_TRUE(outcome.selectFileEnabled);
    EXPECT_FALSE(outcome.progressVisible);
    EXPECT_EQ(outcome.cursor, std::nullopt);
    EXPECT_FALSE(outcome.running);
    EXPECT_EQ(server.connectionCount(), connections);
    expectIdleAfterTheRun();
}

TEST_F(ScriptRun, RefusedLoginsShowTheConnectionMessageThenTheFailure)
{
    // The start gets in through the fallback login; by the run it is gone from the settings.
    ASSERT_NO_FATAL_FAILURE(openWindowThroughFallbackLogin());
    removeFallbackLogin();
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'x');"));

    QString connectionMessage;
    closer.then([&connectionMessage](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr) << "not a message box";
        connectionMessage = box->text();
        ASSERT_EQ(box->buttons().size(), 1);
        box->buttons().first()->click();
    });
    const Outcome outcome = run();

    // Part of the connection failure's text, as the plain message box shows it.
    EXPECT_TRUE(connectionMessage.startsWith(
        QStringLiteral("امکان برقراري ارتباط با بانک اطلاعات وجود ندارد")))
        << connectionMessage.toStdString();
    EXPECT_TRUE(connectionMessage.contains(QStringLiteral("Setup.exe")));
    ASSERT_EQ(outcome.lines.size(), 6);
    EXPECT_EQ(outcome.lines.at(1), kErrorEquals);
    // With no login the run stops: nothing is sent.
    EXPECT_TRUE(
        outcome.lines.at(2).startsWith(QLatin1String("The connection to the server failed")))
        << outcome.lines.at(2).toStdString();
    EXPECT_TRUE(outcome.lines.at(3).isEmpty());
    EXPECT_TRUE(rows("Company1").isEmpty());
    expectIdleAfterTheRun();
}

TEST_F(ScriptRun, EmptyAliasTableRunsInTheLoginsDefaultDatabase)
{
    server.createDatabase(QStringLiteral("ZarvoMain"),
                          QStringLiteral("DELETE FROM Alias_Zarvo; CREATE TABLE T(Id INTEGER, "
                                         "Note TEXT);"));
    openWindow();
    ASSERT_TRUE(form->ADOTable1->isActive());
    ASSERT_EQ(form->ADOTable1->rowCount(), 0);
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'default');"));
    const Outcome outcome = run();
    EXPECT_EQ(outcome.lines, QStringList{kSuccess});
    EXPECT_EQ(rows("ZarvoMain"), QStringList{"default"});
    EXPECT_TRUE(rows("Company1").isEmpty());
    expectIdleAfterTheRun();
}

TEST_F(ScriptRun, ShortCommandTimeoutStopsALongScriptAndNamesNoLine)
{
    writeSettings("[Run]\nCommandTimeout=1\n", QFile::ReadOwner | QFile::WriteOwner);
    openWindow();
    chooseCompany(1);
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'before');\nWAITFOR DELAY '00:00:10';\n"
                              "INSERT INTO T VALUES (2, 'after');"));
    // Stopped by the time-out: the statement after the wait never ran.
    const Outcome outcome = run();
    ASSERT_EQ(outcome.lines.size(), 6);
    EXPECT_TRUE(outcome.lines.at(2).startsWith(QLatin1String("Timeout expired")))
        << outcome.lines.at(2).toStdString();
    EXPECT_TRUE(outcome.lines.at(3).isEmpty());
    EXPECT_EQ(rows("Company1"), QStringList{"before"});
    expectIdleAfterTheRun();
}

TEST_F(ScriptRun, SecondFailureShowsItsOwnTextAndNoStaleLine)
{
    writeSettings("[Run]\nCommandTimeout=1\n", QFile::ReadOwner | QFile::WriteOwner);
    openWindow();
    loadScript(QStringLiteral("go\nSELECT 1;\nSELECT * FROM NoSuchTable;"));
    const Outcome first = run();
    ASSERT_EQ(first.lines.size(), 6);
    EXPECT_EQ(first.lines.at(3), kLineEquals + QStringLiteral(" 3"));

    loadScript(QStringLiteral("WAITFOR DELAY '00:00:10';"));
    const Outcome second = run();
    ASSERT_EQ(second.lines.size(), 6);
    EXPECT_EQ(second.lines.at(1), kErrorEquals);
    EXPECT_TRUE(second.lines.at(2).startsWith(QLatin1String("Timeout expired")))
        << second.lines.at(2).toStdString();
    EXPECT_TRUE(second.lines.at(3).isEmpty()) << second.lines.at(3).toStdString();
    expectIdleAfterTheRun();
}

TEST_F(ScriptRun, WindowRepaintsAndTimersTickWhileTheServerWorks)
{
    openWindow();
    chooseCompany(1);
    loadScript(QStringLiteral("WAITFOR DELAY '00:00:02';"));

    // While the run waits on the server (no message up), ask for repaints and count them.
    int ticksDuringExecution = 0;
    int paintsDuringExecution = 0;
    bool executing = false;
    struct PaintCounter : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } counter;
    counter.onPaint = [&] {
        if (executing)
            ++paintsDuringExecution;
    };
    form->ProgressBar1->installEventFilter(&counter);
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        executing = form->isRunning() && QApplication::activeModalWidget() == nullptr &&
                    !batchesIn(QStringLiteral("Company1")).isEmpty();
        if (executing) {
            ++ticksDuringExecution;
            form->ProgressBar1->update();
        }
    });
    ticker.start();
    const Outcome outcome = run();
    ticker.stop();

    EXPECT_EQ(outcome.lines, QStringList{kSuccess});
    // The window painted and a timer fired while the server worked.
    EXPECT_GE(ticksDuringExecution, 1);
    EXPECT_GE(paintsDuringExecution, 1);
    expectIdleAfterTheRun();
}

// A close during the run asks whether to stop it; answered "Cancel" (Esc), the run goes on to
// its outcome and the window stays.
TEST_F(ScriptRun, CloseRequestDuringARunAsksAndCancelWaitsForTheOutcome)
{
    openWindow();
    chooseCompany(1);
    loadScript(QStringLiteral("WAITFOR DELAY '00:00:01';\nINSERT INTO T VALUES (1, 'done');"));
    bool closeAsked = false;
    QTimer asker;
    asker.setInterval(20);
    QObject::connect(&asker, &QTimer::timeout, [&] {
        if (!closeAsked && form->isRunning() && QApplication::activeModalWidget() == nullptr) {
            closeAsked = true;
            form->close();
        }
    });
    asker.start();
    closer.then(ModalCloser::pressKey(Qt::Key_Escape)); // the question
    const Outcome outcome = run();
    asker.stop();
    EXPECT_TRUE(closeAsked);
    EXPECT_EQ(outcome.lines, QStringList{kSuccess});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(rows("Company1"), QStringList{"done"});
}

TEST_F(ScriptRun, AFileChosenWithTheFileButtonRunsWithItsPersianTextAndLineBreaksIntact)
{
    openWindow();
    chooseCompany(2);
    // A cp1256 file with CR LF, a lone LF and a lone CR, as files from other editors come.
    const QString script =
        QStringLiteral("INSERT INTO dbo.T VALUES (1, N'مشتري ويژه');\r\n"
                       "GO\n"
                       "UPDATE T SET Note = REPLACE(Note, N'ويژه', N'ويژه ok');\r"
                       "go\r\n"
                       "SELECT * FROM NoSuchTable;\r\n");
    ASSERT_NO_FATAL_FAILURE(loadScript(script));

    const Outcome outcome = run();
    ASSERT_EQ(outcome.lines.size(), 6) << outcome.lines.join('|').toStdString();
    EXPECT_TRUE(outcome.lines.at(2).contains(QLatin1String("NoSuchTable")));
    EXPECT_EQ(outcome.lines.at(3), kLineEquals + QStringLiteral(" 5"));
    EXPECT_EQ(rows("Company2"), QStringList{QStringLiteral("مشتري ويژه ok")});
    EXPECT_TRUE(rows("Company1").isEmpty());
    expectIdleAfterTheRun();
}

// A UTF-8 file without a byte-order mark whose Persian stands beside signs the Windows Arabic
// code page lacks: the server stores the Persian and the signs as the file spells them.
TEST_F(ScriptRun, AUtf8FileWithoutAMarkReachesTheServerAsItIsSpelled)
{
    openWindow();
    chooseCompany(1);
    const QByteArray bytes = "-- قیمت‌ها → جدول\r\n"
                             "INSERT INTO T VALUES (1, N'مشتری جدید');\r\n"
                             "INSERT INTO T VALUES (2, N'قیمت: ۵ €');\r\n"
                             "GO\r\n"
                             "INSERT INTO T VALUES (3, N'تهران → اصفهان');\r\n";
    const QString path = writeScratchFile(folder, QStringLiteral("utf8.sql"), bytes);
    closer.then(answerFileDialog(path));
    QTest::mouseClick(form->BitBtnSelectFile, Qt::LeftButton);
    ASSERT_TRUE(form->BitBtnDo->isEnabled());

    const Outcome outcome = run();
    EXPECT_EQ(outcome.lines, QStringList{kSuccess});
    EXPECT_EQ(rows("Company1"),
              (QStringList{QString::fromUtf8("مشتری جدید"), QString::fromUtf8("قیمت: ۵ €"),
                           QString::fromUtf8("تهران → اصفهان")}));
    expectIdleAfterTheRun();
}

} // namespace
