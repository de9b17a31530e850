// The run journal through the real main window against the stand-in: every run leaves one
// record, read back here from the file, before its outcome window.

#include "run/journalcheck.h"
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
    // After the outcome, the user is told where the journal went instead.
    QStringList shown;
    QString notice;
    expectOutcome(&shown);
    expectMessageBox(&notice);
    QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
    EXPECT_EQ(closer.pending(), 0);
    EXPECT_EQ(shown, QStringList{kSuccess});

    const QStringList files = journalFiles(userData.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(notice, QStringLiteral("The run journal is kept in %1, not beside the program: the "
                                     "folder %2 cannot be created.")
                          .arg(QDir::toNativeSeparators(files.first()),
                               QDir::toNativeSeparators(programLogs())));
    // Once a program run: the next run's outcome comes alone.
    loadScript(QStringLiteral("INSERT INTO T VALUES (2, 'y');"));
    EXPECT_EQ(run(), QStringList{kSuccess});
    EXPECT_EQ(closer.seenClasses().filter(QStringLiteral("QMessageBox")).size(), 1);

    // In the user's application data folder, in its own Logs folder.
    EXPECT_TRUE(files.first().startsWith(userData.path() + QLatin1Char('/')));
    EXPECT_TRUE(files.first().contains(QStringLiteral("/Logs/ScriptRunner-")));
    const QList<JournalRecord> found = records(userData.path());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.first().value(QStringLiteral("DatabaseNames")), QStringLiteral("Company2"));
    EXPECT_EQ(found.first().values(QStringLiteral("Outcome")), QStringList{kSuccess});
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
        // The program's own: with SIGXFSZ at its default, the first write past it would end
        // the program in the middle of a record.
        const FileSizeLimit full(rlim_t(before.size() + 200));
        ASSERT_TRUE(full.ok());
        QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
    }
    EXPECT_EQ(closer.pending(), 0);
    // The outcome first, as the run ended; then the journal's trouble, in the error box.
    EXPECT_EQ(shown, QStringList{kSuccess});
    EXPECT_TRUE(error.startsWith(QStringLiteral("The run journal could not be written")))
        << error.toStdString();
    EXPECT_EQ(rows("Company1"), (QStringList{"one", "two"}));
    EXPECT_EQ(journalBytes(programLogs()), before);
    EXPECT_FALSE(QFile::exists(QDir(programLogs()).filePath(QStringLiteral("ScriptRunner.lock"))));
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

// The journal's records, each as its bytes.
QList<QByteArray> splitRecords(const QByteArray &text)
{
    QList<QByteArray> found;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype next = text.indexOf("\n==== Script run ", at);
        next = next < 0 ? text.size() : next + 1;
        found << text.sliced(at, next - at);
        at = next;
    }
    return found;
}

const QString kChainLimits = QStringLiteral(
    "The chain in the file shows records edited, removed, reordered or cut short; it cannot "
    "show the newest records removed whole, or records rewritten with their SHA-256 lines "
    "computed anew by someone who can write the journal's folder.\n");

TEST_F(RunJournal, CheckJournalHoldsForAFreshJournalAndNamesTheRecordAnEditBroke)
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

    // Each run: its record before the batch left, and its outcome.
    const CheckRun fresh = checkJournal(path);
    EXPECT_EQ(fresh.exitCode, 0) << fresh.output.toStdString();
    EXPECT_EQ(fresh.output, path + QStringLiteral(": all 6 records hold.\n") + kChainLimits);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    const QList<QByteArray> records = splitRecords(original);
    ASSERT_EQ(records.size(), 6);
    const auto rewrite = [&path](const QList<QByteArray> &parts) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QByteArray &part : parts)
            out.write(part);
    };
    const auto lineOf = [&records](int index) {
        qsizetype line = 1;
        for (int i = 0; i < index; ++i)
            line += records.at(i).count('\n');
        return line;
    };

    // The second run's company changed: its record no longer matches its own SHA-256.
    QList<QByteArray> edited = records;
    edited[2].replace("AliasID: 1", "AliasID: 2");
    rewrite(edited);
    const CheckRun afterEdit = checkJournal(path);
    EXPECT_EQ(afterEdit.exitCode, 1);
    EXPECT_TRUE(afterEdit.output.startsWith(
        path + QStringLiteral(": record 3 (line %1) is broken: the run of ").arg(lineOf(2))))
        << afterEdit.output.toStdString();

    // The second run removed: the third names a record the file no longer holds.
    rewrite({records[0], records[1], records[4], records[5]});
    const CheckRun afterRemoval = checkJournal(path);
    EXPECT_EQ(afterRemoval.exitCode, 1);
    EXPECT_TRUE(afterRemoval.output.startsWith(path + QStringLiteral(": record 3 (line ")))
        << afterRemoval.output.toStdString();

    // The last run's outcome removed: it stands as sent with its outcome not known.
    rewrite(records.first(5));
    const CheckRun outcomeRemoved = checkJournal(path);
    EXPECT_EQ(outcomeRemoved.exitCode, 0);
    EXPECT_TRUE(outcomeRemoved.output.startsWith(
        path + QStringLiteral(": all 5 records hold. One run's batch was sent and its outcome is "
                              "not known (record 5, line %1, the run of ")
                   .arg(lineOf(4))))
        << outcomeRemoved.output.toStdString();

    // A file that is not there.
    const CheckRun missing = checkJournal(path + QStringLiteral(".none"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output,
              path + QStringLiteral(".none: the journal cannot be read: no such file.\n"));
}

// The program ended while the server worked on the batch: the journal says what was sent, and
// that its outcome is not known. The run goes on in a process of its own
// (interruptedrun_child.cpp), ended here with SIGTERM.
TEST_F(RunJournal, ARunEndedWhileTheServerWorksIsOnRecordAsSentWithItsOutcomeNotKnown)
{
    writeSetupFile(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RUN_JOURNAL_PROGRAM_FOLDER"), folder.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(INTERRUPTED_RUN_CHILD), {});
    ASSERT_TRUE(program.waitForStarted());
    // The batch is at the server, which waits inside it.
    ASSERT_TRUE(server.waitForLog(QStringLiteral(" waits "), 60000)) << server.log().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);

    // What the server ran before it waited stays done.
    EXPECT_EQ(rows("Company1"), QStringList{QStringLiteral("before")});
    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    const JournalRecord &r = found.first();
    EXPECT_EQ(r.value(QStringLiteral("Batch")),
              QStringLiteral("being sent to the server (its outcome follows in this run's outcome "
                             "record; without one: sent, outcome not known)"));
    EXPECT_TRUE(r.values(QStringLiteral("Outcome")).isEmpty());
    EXPECT_EQ(r.value(QStringLiteral("Login")), QStringLiteral("zarvo"));
    EXPECT_EQ(r.value(QStringLiteral("DatabaseNames")), QStringLiteral("Company1"));
    EXPECT_EQ(r.value(QStringLiteral("Lines sent")), QStringLiteral("3"));

    const QString path = journalFiles(programLogs()).value(0);
    const CheckRun check = checkJournal(path);
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_TRUE(check.output.startsWith(
        path + QStringLiteral(": its one record holds. One run's batch was sent and its outcome "
                              "is not known (record 1, line 1, the run of ")))
        << check.output.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(programLogs()).filePath(QStringLiteral("ScriptRunner.lock"))));
}

} // namespace
