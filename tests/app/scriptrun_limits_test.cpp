// The run's hard cases end to end, the real main window against the stand-in: logins that all
// fail send nothing anywhere, a large batch still names its failing line, and running out of
// memory reads as a sentence.

#include "scriptrunfixture.h"
#include "tests/connection/dbservice_silentlistener.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

class ScriptRun : public ScriptRunFixture {};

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
    ASSERT_NO_FATAL_FAILURE(openWindowThroughFallbackLogin());
    chooseCompany(3);
    removeFallbackLogin();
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
