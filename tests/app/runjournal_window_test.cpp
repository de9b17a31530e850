// The run journal through the real main window against the stand-in: every run leaves one
// record, read back here from the file, before its outcome window.

#include "app/journalcheck.h"
#include "runfixture.h"
#include "tests/support/filesizelimit.h"
#include "toolkit/codepage.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString kSuccess = QStringLiteral("عمليات با موفقيت انجام شد");
const QString kFailure = QStringLiteral("عمليات با موفقيت انجام نشد");
const QString kErrorEquals = QStringLiteral("خطا =");
const QString kLineEquals = QStringLiteral("سطر =");

class RunJournal : public RunFixture {};

TEST_F(RunJournal, ASuccessIsRecordedWithWhoWhereAndWhat)
{
    openWindow();
    chooseCompany(2);
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'one');\r\nGO\r\n"
                              "INSERT INTO T VALUES (2, 'two');\r\n go \r\n"));
    EXPECT_EQ(run(), QStringList{kSuccess});

    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    const JournalRecord &r = found.first();
    const QString start = r.lines.first().sliced(QStringLiteral("==== Script run ").size());
    // Local time with its offset from UTC, to the millisecond.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"))
                    .match(start)
                    .hasMatch())
        << start.toStdString();
    const QDateTime started = QDateTime::fromString(start, Qt::ISODateWithMs);
    EXPECT_LE(std::abs(started.secsTo(QDateTime::currentDateTime())), 600);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d+\.\d{3} s$)"))
                    .match(r.value(QStringLiteral("Duration")))
                    .hasMatch());
    const passwd *user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(r.value(QStringLiteral("Operating-system user")),
              QString::fromLocal8Bit(user->pw_name));
    EXPECT_EQ(r.value(QStringLiteral("Machine")), QSysInfo::machineHostName());
    EXPECT_EQ(r.value(QStringLiteral("Server")), dataSource());
    EXPECT_EQ(r.value(QStringLiteral("Login")), QStringLiteral("zarvo"));
    EXPECT_EQ(r.value(QStringLiteral("Fallback login used")), QStringLiteral("no"));
    EXPECT_EQ(r.value(QStringLiteral("AliasID")), QStringLiteral("2"));
    EXPECT_EQ(r.value(QStringLiteral("DatabaseDesc")), QStringLiteral("شرکت دو"));
    EXPECT_EQ(r.value(QStringLiteral("DatabaseNames")), QStringLiteral("Company2"));
    EXPECT_EQ(r.value(QStringLiteral("Lines sent")), QStringLiteral("2"));
    EXPECT_EQ(r.value(QStringLiteral("Separator lines dropped")),
              QStringLiteral("2 (file lines 2, 4)"));
    EXPECT_EQ(r.values(QStringLiteral("Outcome")), QStringList{kSuccess});
    EXPECT_EQ(r.value(QStringLiteral("Previous record SHA-256")), QStringLiteral("none"));
    // No password of any kind reaches the journal.
    EXPECT_FALSE(journalBytes(programLogs()).contains(kPassword));
}

TEST_F(RunJournal, AFailureIsRecordedAsTheWindowShowedIt)
{
    openWindow();
    chooseCompany(1);
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'a');\ngo\n"
                              "INSERT INTO NoSuchTable VALUES (1);\n"));
    const QStringList shown = run();
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown.at(3), kLineEquals + QStringLiteral(" 3"));

    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().values(QStringLiteral("Outcome")), shown.first(4));
    EXPECT_EQ(found.first().value(QStringLiteral("DatabaseNames")), QStringLiteral("Company1"));
    EXPECT_EQ(found.first().value(QStringLiteral("Separator lines dropped")),
              QStringLiteral("1 (file lines 2)"));
}

TEST_F(RunJournal, ARefusedLoginIsRecordedWithNoLogin)
{
    // The start gets in through the fallback login; by the run it is gone from the settings.
    ASSERT_NO_FATAL_FAILURE(openWindowThroughFallbackLogin());
    removeFallbackLogin();
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'x');"));

    QString connectionMessage;
    expectMessageBox(&connectionMessage);
    const QStringList shown = run();
    EXPECT_TRUE(connectionMessage.contains(QStringLiteral("Setup.exe")));

    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    const JournalRecord &r = found.first();
    EXPECT_EQ(r.value(QStringLiteral("Login")), QStringLiteral("none worked"));
    EXPECT_EQ(r.value(QStringLiteral("Fallback login used")), QStringLiteral("no"));
    EXPECT_EQ(r.value(QStringLiteral("Server")), dataSource());
    EXPECT_EQ(r.values(QStringLiteral("Outcome")).value(0), kFailure);
    EXPECT_FALSE(journalBytes(programLogs()).contains("wrong"));
    EXPECT_FALSE(journalBytes(programLogs()).contains("adminpw"));
}

TEST_F(RunJournal, TheFallbackLoginIsNamedWhenItWasUsed)
{
    ASSERT_NO_FATAL_FAILURE(openWindowThroughFallbackLogin());
    chooseCompany(1);
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'x');"));
    EXPECT_EQ(run(), QStringList{kSuccess});

    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().value(QStringLiteral("Login")), QStringLiteral("admin"));
    EXPECT_EQ(found.first().value(QStringLiteral("Fallback login used")), QStringLiteral("yes"));
    EXPECT_FALSE(journalBytes(programLogs()).contains("adminpw"));
}

TEST_F(RunJournal, TheFilesFactsAreRecordedAsTheLoaderGaveThem)
{
    openWindow();
    chooseCompany(1);
    ScriptText script = ScriptText::fromText(QStringLiteral("INSERT INTO T VALUES (1, 'x');\n"));
    const QByteArray hash =
        QCryptographicHash::hash("the file's bytes", QCryptographicHash::Sha256);
    script.setFileFacts(
        {QStringLiteral("/srv/scripts/fix 12.sql"), 31, hash, QStringLiteral("windows-1256")});
    form->Memo1->setScript(script);
    form->BitBtnDo->setEnabled(true);
    EXPECT_EQ(run(), QStringList{kSuccess});

    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().value(QStringLiteral("Script")),
              QStringLiteral("/srv/scripts/fix 12.sql"));
    EXPECT_EQ(found.first().value(QStringLiteral("Script size")), QStringLiteral("31 bytes"));
    EXPECT_EQ(found.first().value(QStringLiteral("Script SHA-256")),
              QString::fromLatin1(hash.toHex()));
    EXPECT_EQ(found.first().value(QStringLiteral("Script encoding")),
              QStringLiteral("windows-1256"));
}

TEST_F(RunJournal, AProgramFolderThatCannotHoldLogsSendsTheJournalToTheUsersFolder)
{
    // What a read-only program folder does (root ignores permissions, a file in the way not).
    QFile blocker(programLogs());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    openWindow();
    chooseCompany(2);
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'x');"));
    EXPECT_EQ(run(), QStringList{kSuccess});
    EXPECT_TRUE(closer.seenClasses().filter(QStringLiteral("QMessageBox")).isEmpty());

    const QStringList files = journalFiles(userData.path());
    ASSERT_EQ(files.size(), 1);
    // In the user's application data folder, in its own Logs folder.
    EXPECT_TRUE(files.first().startsWith(userData.path() + QLatin1Char('/')));
    EXPECT_TRUE(files.first().contains(QStringLiteral("/Logs/ScriptRunner-")));
    const QList<JournalRecord> found = records(userData.path());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().value(QStringLiteral("DatabaseNames")), QStringLiteral("Company2"));
}

TEST_F(RunJournal, AJournalThatCannotBeWrittenIsReportedAfterTheOutcomeAndLosesNothing)
{
    openWindow();
    chooseCompany(1);
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'one');"));
    EXPECT_EQ(run(), QStringList{kSuccess});
    const QByteArray before = journalBytes(programLogs());
    ASSERT_FALSE(before.isEmpty());

    // No user folder either, and the disk is full.
    QFile blocker(QDir(userData.path()).filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()));
    loadScript(QStringLiteral("INSERT INTO T VALUES (2, 'two');"));
    QStringList shown;
    QString error;
    expectOutcome(&shown);
    expectMessageBox(&error);
    {
        const QuietFileSizeLimit full(rlim_t(before.size() + 200));
        QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
    }
    EXPECT_EQ(closer.pending(), 0);
    // The outcome first, as the run ended; then the journal's trouble, in the error box.
    EXPECT_EQ(shown, QStringList{kSuccess});
    EXPECT_TRUE(error.startsWith(QStringLiteral("The run journal could not be written")))
        << error.toStdString();
    EXPECT_EQ(rows("Company1"), (QStringList{"one", "two"}));
    EXPECT_EQ(journalBytes(programLogs()), before);
    EXPECT_TRUE(form->BitBtnDo->isEnabled());
}

#ifndef SCRIPT_RUNNER
#error SCRIPT_RUNNER names the built program
#endif

// `script-runner --check-journal FILE`: its output and exit code.
struct CheckRun {
    int exitCode = -1;
    QString output;
};

CheckRun checkJournal(const QString &path)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(SCRIPT_RUNNER), {QStringLiteral("--check-journal"), path});
    EXPECT_TRUE(program.waitForFinished(30000));
    return {program.exitCode(), QString::fromUtf8(program.readAll())};
}

TEST_F(RunJournal, CheckJournalHoldsForAFreshJournalAndNamesTheRecordAfterAnEdit)
{
    openWindow();
    chooseCompany(1);
    for (int i = 1; i <= 3; ++i) {
        loadScript(QStringLiteral("INSERT INTO T VALUES (%1, 'n%1');").arg(i));
        EXPECT_EQ(run(), QStringList{kSuccess});
    }
    const QStringList files = journalFiles(programLogs());
    ASSERT_EQ(files.size(), 1);
    const QString path = files.first();

    const CheckRun fresh = checkJournal(path);
    EXPECT_EQ(fresh.exitCode, 0) << fresh.output.toStdString();
    EXPECT_EQ(fresh.output, path + QStringLiteral(": all 3 records hold.\n"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    const auto rewrite = [&path](const QByteArray &bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };

    // The second record's company changed: the third no longer follows it.
    const qsizetype second = original.indexOf("==== Script run ", 1);
    const qsizetype third = original.indexOf("==== Script run ", second + 1);
    QByteArray edited = original;
    edited.replace(original.indexOf("AliasID: 1", second), 10, "AliasID: 2");
    rewrite(edited);
    const CheckRun afterEdit = checkJournal(path);
    EXPECT_EQ(afterEdit.exitCode, 1);
    const qsizetype thirdLine = original.first(third).count('\n') + 1;
    EXPECT_TRUE(afterEdit.output.startsWith(
        path + QStringLiteral(": record 3 (line %1) is broken: the run of ").arg(thirdLine)))
        << afterEdit.output.toStdString();

    // The second record removed: the third names a record the file no longer holds.
    rewrite(original.first(second) + original.sliced(third));
    const CheckRun afterRemoval = checkJournal(path);
    EXPECT_EQ(afterRemoval.exitCode, 1);
    EXPECT_TRUE(afterRemoval.output.startsWith(path + QStringLiteral(": record 2 (line ")))
        << afterRemoval.output.toStdString();

    // A file that is not there.
    const CheckRun missing = checkJournal(path + QStringLiteral(".none"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.output.contains(QStringLiteral("cannot be read")));
}

} // namespace
