// The run's hard cases end to end, the real main window against the stand-in: logins that all
// fail send nothing anywhere, a large batch still names its failing line, and running out of
// memory reads as a sentence.

#include "app/startupwindows.h"
#include "components/scriptview/scriptview.h"
#include "connection/dbquery.h"
#include "connection/dbtable.h"
#include "startupfixture.h"
#include "tests/connection/dbservice_silentlistener.h"
#include "tests/support/modalcloser.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The system's texts, copied once.
const QString kSuccess = QStringLiteral("عمليات با موفقيت انجام شد");
const QString kFailure = QStringLiteral("عمليات با موفقيت انجام نشد");
const QString kErrorEquals = QStringLiteral("خطا =");
const QString kLineEquals = QStringLiteral("سطر =");
const QString kNoFile = QStringLiteral("فايلي انتخاب نشده است");

// What the window showed while an outcome message was up.
struct Outcome {
    QStringList lines; // the message's lines
    bool runEnabled = true;
    bool selectFileEnabled = true;
    bool progressVisible = false;
    int progress = -1;
    std::optional<Qt::CursorShape> cursor; // the application-wide cursor, if any
    bool running = false;
};

class ScriptRun : public StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        for (const char *company : {"Company1", "Company2"})
            server.createDatabase(QString::fromLatin1(company),
                                  QStringLiteral("CREATE TABLE T(Id INTEGER, Note TEXT);"));
    }

    // The window after a start with the set-up login; `password` may make the login fail.
    void openWindow(const QString &password = QString::fromLatin1(kPassword))
    {
        writeSetupFile(QString::fromLatin1(kLogin), password);
        form = createMainWindow();
        form->show();
    }

    void chooseCompany(int aliasId)
    {
        ASSERT_TRUE(form->ADOTable1->locate(QStringLiteral("AliasID"), QString::number(aliasId)));
    }

    // The script view holding `text`, as after choosing a file.
    void loadScript(const QString &text)
    {
        form->Memo1->setPlainText(text);
        form->BitBtnDo->setEnabled(true);
    }

    // Queues reading the next message window and the main window's state, then OK.
    void expectOutcome(Outcome *outcome)
    {
        closer.then([this, outcome](QWidget *modal) {
            auto *label = modal->findChild<QWidget *>(QStringLiteral("MsgLabel"));
            ASSERT_NE(label, nullptr) << "not a message window";
            QStringList lines = label->property("caption").toString().split(QLatin1Char('\r'));
            lines.removeLast(); // every line ends in CR
            outcome->lines = lines;
            outcome->runEnabled = form->BitBtnDo->isEnabled();
            outcome->selectFileEnabled = form->BitBtnSelectFile->isEnabled();
            outcome->progressVisible = form->ProgressBar1->isVisible();
            outcome->progress = form->ProgressBar1->value();
            if (const QCursor *cursor = QGuiApplication::overrideCursor())
                outcome->cursor = cursor->shape();
            outcome->running = form->isRunning();
            QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
        });
    }

    // Presses the run button and returns what the outcome message showed.
    Outcome run()
    {
        Outcome outcome;
        expectOutcome(&outcome);
        QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
        EXPECT_EQ(closer.pending(), 0) << "a queued dialog never appeared";
        EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
        return outcome;
    }

    void expectIdleAfterTheRun()
    {
        EXPECT_TRUE(form->BitBtnDo->isEnabled());
        EXPECT_TRUE(form->BitBtnSelectFile->isEnabled());
        EXPECT_FALSE(form->ProgressBar1->isVisible());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(form->isRunning());
        // The run's command object is released.
        EXPECT_TRUE(form->findChildren<db::DbQuery *>().isEmpty());
    }

    QStringList rows(const char *company) const
    {
        return server.queryDatabase(QString::fromLatin1(company),
                                    QStringLiteral("SELECT Note FROM T ORDER BY rowid"));
    }

    // The batches the server received on connections that ran in `database`.
    QStringList batchesIn(const QString &database) const
    {
        QStringList texts;
        for (const QJsonObject &line : server.journal()) {
            if (line.value(QStringLiteral("database")).toString() == database)
                texts << line.value(QStringLiteral("text")).toString();
        }
        return texts;
    }

    static QStringList failureLines(const QString &text, const QString &line = QString())
    {
        return {kFailure, kErrorEquals, text, line, QString(), QString()};
    }

    ModalCloser closer;
    std::unique_ptr<TForm1> form;
};

// With every login refused the run connects nowhere: not even to a server that the company's
// database name happens to spell out as a data source.
TEST_F(ScriptRun, LoginsThatAllFailSendNothingAnywhere)
{
    SilentListener listener;
    server.createDatabase(QStringLiteral("ZarvoMain"),
                          QStringLiteral("INSERT INTO Alias_Zarvo VALUES(3, 'elsewhere', "
                                         "'Data Source=127.0.0.1,%1');")
                              .arg(listener.port()));
    // The start gets in through the fallback login; by the run it is gone from the settings.
    writeSettings("[Connection]\nFallbackLoginName=admin\nFallbackPassword=adminpw\n",
                  QFile::ReadOwner | QFile::WriteOwner);
    openWindow(QStringLiteral("wrong"));
    ASSERT_TRUE(form->ADOTable1->isActive());
    chooseCompany(3);
    writeSettings("", QFile::ReadOwner | QFile::WriteOwner);
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'x');"));
    const qsizetype batchesBefore = server.journal().size();

    QString connectionMessage;
    closer.then([&connectionMessage](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr) << "not a message box";
        connectionMessage = box->text();
        box->buttons().first()->click();
    });
    const Outcome outcome = run();

    EXPECT_TRUE(connectionMessage.contains(QStringLiteral("Setup.exe")));
    EXPECT_EQ(outcome.lines,
              failureLines(QStringLiteral("The connection to the server failed: no login was "
                                          "accepted, so the script was not sent.")));
    EXPECT_EQ(listener.takeConnections(), 0);
    EXPECT_EQ(server.journal().size(), batchesBefore);
    EXPECT_TRUE(rows("Company1").isEmpty());
    expectIdleAfterTheRun();
}

// A batch large enough to ask for a larger packet still reports the failing statement's text
// and its line in the file.
TEST_F(ScriptRun, LargeBatchStillNamesTheFailingStatementAndItsFileLine)
{
    openWindow();
    chooseCompany(1);
    QString script;
    const QString padding(40, QLatin1Char('p'));
    for (int i = 1; i <= 12000; ++i) {
        script += QStringLiteral("INSERT INTO T VALUES (%1, '%2');\n").arg(i).arg(padding);
        if (i % 1000 == 0)
            script += QStringLiteral("GO\n");
    }
    // The file's line 12,013: 12,000 statements and 12 separators before it.
    script += QStringLiteral("SELECT * FROM NoSuchTable;\nINSERT INTO T VALUES (0, 'after');\n");
    ASSERT_GT(script.size() * 2, 1024 * 1024); // past the size that asks for a larger packet
    loadScript(script);
    const Outcome outcome = run();

    ASSERT_EQ(outcome.lines.size(), 6) << outcome.lines.join('|').toStdString();
    EXPECT_EQ(outcome.lines.at(0), kFailure);
    EXPECT_TRUE(outcome.lines.at(2).contains(QLatin1String("NoSuchTable")))
        << outcome.lines.at(2).toStdString();
    EXPECT_EQ(outcome.lines.at(3), kLineEquals + QStringLiteral(" 12013"));
    EXPECT_EQ(rows("Company1").size(), 12000);
    expectIdleAfterTheRun();
}

// The address space capped just above what the process uses: the batch cannot be built
// beside the view's text. The user reads what could not be done and the size, nothing is
// sent, and the window returns to its idle state.
TEST_F(ScriptRun, OutOfMemoryReadsAsASentenceAndSendsNothing)
{
    openWindow();
    chooseCompany(1);
    // 48 Mi characters (96 MiB of text), in lines of 64 Ki characters.
    const QString line = QString(64 * 1024 - 1, QLatin1Char('x')) + QLatin1Char('\n');
    loadScript(line.repeated(768));
    const qsizetype batchesBefore = server.journal().size();

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    long pages = 0;
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
        pages = statm.readAll().split(' ').first().toLong();
    }
    ASSERT_GT(pages, 0);
    rlimit capped = old;
    capped.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 48 * 1024 * 1024;
    if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < capped.rlim_cur)
        GTEST_SKIP() << "the address space is capped already";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    const Outcome outcome = run();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);

    ASSERT_EQ(outcome.lines.size(), 6) << outcome.lines.join('|').toStdString();
    EXPECT_EQ(outcome.lines.at(0), kFailure);
    EXPECT_EQ(outcome.lines.at(1), kErrorEquals);
    EXPECT_EQ(outcome.lines.at(2),
              QStringLiteral("There was not enough memory to prepare the script for the server: "
                             "its text takes 100,663,296 bytes. Nothing was sent."));
    EXPECT_FALSE(outcome.lines.at(2).contains(QLatin1String("bad_alloc")));
    EXPECT_TRUE(outcome.lines.at(3).isEmpty());
    EXPECT_EQ(server.journal().size(), batchesBefore);
    expectIdleAfterTheRun();
}

} // namespace
