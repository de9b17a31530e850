// The run journal's writer: what a record holds, where it goes, and that nothing written
// before is ever lost.

#include "run/journalcheck.h"
#include "run/runjournal.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/programfolderoverride.h"
#include "tests/support/qstringprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace runjournal;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

RunFacts sampleFacts()
{
    RunFacts f;
    f.started = QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5, 7), QTimeZone(-5 * 3600));
    f.durationMs = 2345;
    f.server = QStringLiteral("srv01");
    f.login = db::LoginUsed{db::LoginUsed::Kind::SetupFile, QStringLiteral("zarvo")};
    f.aliasId = QStringLiteral("2");
    f.databaseDesc = QStringLiteral("شرکت دو");
    f.databaseNames = QStringLiteral("Company2");
    f.linesSent = 6;
    f.droppedLines = {3, 5};
    f.outcome = {QStringLiteral("عمليات با موفقيت انجام نشد"), QStringLiteral("خطا ="),
                 QStringLiteral("Violation")};
    return f;
}

db::ServerMessage message(bool isError, int number, int severity, int line, QString text,
                          QString procedure = QString())
{
    db::ServerMessage m;
    m.isError = isError;
    m.number = number;
    m.severity = severity;
    m.state = 1;
    m.line = line;
    m.text = std::move(text);
    m.procedure = std::move(procedure);
    return m;
}

TEST(RunRecordText, HoldsEveryFieldWithMessagesOnTheirFileLines)
{
    RunFacts f = sampleFacts();
    f.file = {QStringLiteral("/home/s/fix.sql"), 1234, QByteArray(32, '\xab'),
              QStringLiteral("windows-1256")};
    // Batch line 3 is file line 4 (line 3 was a dropped GO); batch line 4 is file line 6.
    f.report.messages = {
        message(false, 0, 0, 1, QStringLiteral("starting")),
        message(true, 2627, 14, 3, QStringLiteral("Violation of PRIMARY KEY")),
        message(true, 515, 16, 4, QStringLiteral("Cannot insert NULL")),
        message(true, 50000, 16, 7, QStringLiteral("in module"), QStringLiteral("dbo.Fix")),
        message(false, 50000, 10, 9, QStringLiteral("past the batch"))};
    f.report.rowsAffected = 12;
    const QByteArray bytes = journalrecord::formatRecord(recordOf(f), {});
    const QString text = QString::fromUtf8(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The record's own SHA-256, of its text before that line.
    const QByteArray ownHash =
        journalrecord::hashOfRecordText(bytes.first(bytes.indexOf("Record SHA-256: ")));

    const QStringList expected{
        QStringLiteral("==== Script run 2026-12-14T10:30:05.007-05:00"),
        QStringLiteral("Duration: 2.345 s"),
        QStringLiteral("Operating-system user: ") + operatingSystemUser(),
        QStringLiteral("Machine: ") + QSysInfo::machineHostName(),
        QStringLiteral("Server: srv01"),
        QStringLiteral("Login: zarvo"),
        QStringLiteral("Fallback login used: no"),
        QStringLiteral("AliasID: 2"),
        QStringLiteral("DatabaseDesc: شرکت دو"),
        QStringLiteral("DatabaseNames: Company2"),
        QStringLiteral("Script: /home/s/fix.sql"),
        QStringLiteral("Script size: 1234 bytes"),
        QStringLiteral("Script SHA-256: ") +
            QString(64, QLatin1Char('x')).replace(QStringLiteral("xx"), QStringLiteral("ab")),
        QStringLiteral("Script encoding: windows-1256"),
        QStringLiteral("Lines sent: 6"),
        QStringLiteral("Separator lines dropped: 2 (file lines 3, 5)"),
        QStringLiteral("Outcome: عمليات با موفقيت انجام نشد"),
        QStringLiteral("Outcome: خطا ="),
        QStringLiteral("Outcome: Violation"),
        QStringLiteral("Server messages: 5"),
        QStringLiteral("Message 0, severity 0, state 1, file line 1: starting"),
        QStringLiteral("Error 2627, severity 14, state 1, file line 4: Violation of PRIMARY KEY"),
        QStringLiteral("Error 515, severity 16, state 1, file line 6: Cannot insert NULL"),
        QStringLiteral("Error 50000, severity 16, state 1, in dbo.Fix, line 7: in module"),
        QStringLiteral("Message 50000, severity 10, state 1, file line not known (batch line "
                       "9): past the batch"),
        QStringLiteral("Rows affected: 12"),
        QStringLiteral("Record SHA-256: ") + QString::fromLatin1(ownHash),
        QStringLiteral("Previous record SHA-256: none"),
        QString(),
        QString()};
    EXPECT_EQ(lines, expected);
}

TEST(RunRecordText, SaysWhatIsNotKnown)
{
    RunFacts f = sampleFacts();
    f.login.reset(); // refused before any login was looked for
    f.droppedLines.clear();
    const QString text = QString::fromUtf8(journalrecord::formatRecord(recordOf(f), {}));
    for (const char *line : {"\nLogin: not tried\n", "\nScript: not known\n",
                             "\nScript size: not known\n", "\nScript SHA-256: not known\n",
                             "\nScript encoding: not known\n", "\nSeparator lines dropped: 0\n",
                             "\nServer messages: 0\n", "\nRows affected: not reported\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
}

TEST(RunRecordText, NamesTheLoginThatWorked)
{
    struct Case {
        std::optional<db::LoginUsed> login;
        const char *loginLine;
        const char *fallbackLine;
    };
    using Kind = db::LoginUsed::Kind;
    for (const Case &c : {Case{db::LoginUsed{Kind::Fallback, QStringLiteral("admin")},
                               "Login: admin", "Fallback login used: yes"},
                          Case{db::LoginUsed{Kind::Integrated, QString()},
                               "Login: integrated security", "Fallback login used: no"},
                          Case{db::LoginUsed{Kind::None, QString()}, "Login: none worked",
                               "Fallback login used: no"}}) {
        RunFacts f = sampleFacts();
        f.login = c.login;
        const QString text = QString::fromUtf8(journalrecord::formatRecord(recordOf(f), {}));
        EXPECT_TRUE(
            text.contains(QLatin1Char('\n') + QString::fromUtf8(c.loginLine) + QLatin1Char('\n')))
            << c.loginLine;
        EXPECT_TRUE(text.contains(QLatin1Char('\n') + QString::fromUtf8(c.fallbackLine) +
                                  QLatin1Char('\n')))
            << c.fallbackLine;
    }
}

class JournalFolders : public ::testing::Test {
protected:
    QString folder(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString journalIn(const char *name) const
    {
        return QDir(folder(name)).filePath(QStringLiteral("ScriptRunner-2026-12.log"));
    }
    QTemporaryDir dir;
};

TEST_F(JournalFolders, AppendsChainedRecordsAndNeverChangesAnEarlierOne)
{
    const journalrecord::RunRecord record = recordOf(sampleFacts());
    const AppendResult first = appendRecord(record, {folder("Logs")});
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(first.path, journalIn("Logs"));
    const QByteArray afterFirst = readAll(first.path);

    const AppendResult second = appendRecord(record, {folder("Logs")});
    ASSERT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    const QByteArray afterSecond = readAll(second.path);
    EXPECT_TRUE(afterSecond.startsWith(afterFirst));
    EXPECT_TRUE(afterSecond.sliced(afterFirst.size())
                    .contains("Previous record SHA-256: " +
                              journalrecord::hashOfRecordText(afterFirst) + "\n\n"));
    const journalcheck::CheckResult check = journalcheck::checkJournalText(afterSecond);
    EXPECT_TRUE(check.holds);
    EXPECT_EQ(check.records, 2);
}

TEST_F(JournalFolders, ARunInANewMonthStartsANewFile)
{
    RunFacts f = sampleFacts();
    appendRecord(recordOf(f), {folder("Logs")});
    f.started = f.started.addMonths(1);
    const AppendResult next = appendRecord(recordOf(f), {folder("Logs")});
    EXPECT_TRUE(next.path.endsWith(QStringLiteral("ScriptRunner-2027-01.log")));
    EXPECT_TRUE(readAll(next.path).contains("Previous record SHA-256: none\n"));
}

TEST_F(JournalFolders, AFolderThatCannotBeMadeGivesWayToTheNext)
{
    writeFile(folder("Logs"), "a file where the folder should be");
    const AppendResult result =
        appendRecord(recordOf(sampleFacts()), {folder("Logs"), folder("User/Logs")});
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.path, journalIn("User/Logs"));
    EXPECT_TRUE(journalcheck::checkJournalText(readAll(result.path)).holds);
}

TEST_F(JournalFolders, AJournalThatIsNotARegularFileGivesWayWithoutWaiting)
{
    ASSERT_TRUE(QDir().mkpath(folder("Logs")));
    // A FIFO would block an open for writing until a reader came.
    ASSERT_EQ(::mkfifo(QFile::encodeName(journalIn("Logs")).constData(), 0600), 0);
    const AppendResult result =
        appendRecord(recordOf(sampleFacts()), {folder("Logs"), folder("User")});
    EXPECT_EQ(result.path,
              QDir(folder("User")).filePath(QStringLiteral("ScriptRunner-2026-12.log")));
}

TEST_F(JournalFolders, ARecordCutShortEarlierIsChainedAsItStands)
{
    const journalrecord::RunRecord record = recordOf(sampleFacts());
    const AppendResult first = appendRecord(record, {folder("Logs")});
    QByteArray torn = readAll(first.path);
    torn.chop(40);
    writeFile(first.path, torn);
    appendRecord(record, {folder("Logs")});
    const QByteArray text = readAll(first.path);
    EXPECT_TRUE(text.startsWith(torn));
    // The cut record is the one named broken; the new one starts on a line of its own and
    // says where it found the chain broken.
    const journalcheck::CheckResult check = journalcheck::checkJournalText(text);
    EXPECT_FALSE(check.holds);
    EXPECT_EQ(check.brokenRecord, 1);
    EXPECT_TRUE(text.sliced(torn.size()).startsWith("\n==== Script run "));
    EXPECT_TRUE(text.sliced(torn.size())
                    .contains("\nChain found broken before this record: at record 1 (line 1), "
                              "the run of 2026-12-14T10:30:05.007-05:00: it does not end with "
                              "the previous record's SHA-256 line: it was cut short or edited\n"));
}

// The journal as three runs left it, and one changed by hand: the next record never seals a
// change to the record it follows without saying so.
TEST_F(JournalFolders, ALastRecordEditedByHandIsNeverSealed)
{
    const journalrecord::RunRecord record = recordOf(sampleFacts());
    for (int i = 0; i < 3; ++i)
        appendRecord(record, {folder("Logs")});
    const QString path = journalIn("Logs");
    QByteArray text = readAll(path);
    const qsizetype last = text.lastIndexOf("==== Script run ");
    const qsizetype lastLine = text.first(last).count('\n') + 1;
    // Its outcome turned into a success; and the first record, changed long ago, still shows.
    text.replace(text.indexOf("انجام نشد", last), QByteArray("انجام نشد").size(), "انجام شد");
    text.replace(text.indexOf("Duration: 2.345 s"), 17, "Duration: 9.345 s");
    writeFile(path, text);

    const AppendResult next = appendRecord(record, {folder("Logs")});
    ASSERT_TRUE(next.error.isEmpty()) << next.error.toStdString();
    const QByteArray after = readAll(path);
    EXPECT_TRUE(after.startsWith(text));
    EXPECT_TRUE(after.sliced(text.size())
                    .contains(QStringLiteral("\nChain found broken before this record: at record 3 "
                                             "(line %1), the run of "
                                             "2026-12-14T10:30:05.007-05:00: its text does not "
                                             "match its own SHA-256: it was edited after it was "
                                             "written\n")
                                  .arg(lastLine)
                                  .toUtf8()));
    // Both edits still show, each at the edited record.
    EXPECT_EQ(journalcheck::checkJournalText(after).brokenRecord, 1);
    journalcheck::ChainReader lastBreak(false, journalcheck::ChainReader::Breaks::Last);
    lastBreak.feed(after);
    EXPECT_EQ(lastBreak.finish().brokenRecord, 3);

    // The run after that finds the chain it extends whole again: the break is said once.
    appendRecord(record, {folder("Logs")});
    EXPECT_EQ(readAll(path).count("Chain found broken"), 1);
}

TEST_F(JournalFolders, ARunThatSentItsBatchHasItsFirstRecordOnDiskBeforeItsOutcome)
{
    ProgramFolderOverride program(dir.path());
    RunFacts facts = sampleFacts();
    facts.started = QDateTime::currentDateTime();
    recordSending(facts);
    ASSERT_TRUE(facts.beforeSending);
    ASSERT_TRUE(facts.beforeSending->error.isEmpty()) << facts.beforeSending->error.toStdString();
    const QString path = facts.beforeSending->path;
    EXPECT_EQ(QFileInfo(path).path(), folder("Logs"));
    // What a run cut short here leaves: its batch sent, its outcome not known.
    const QByteArray sent = readAll(path);
    journalcheck::CheckResult check = journalcheck::checkJournalText(sent);
    EXPECT_TRUE(check.holds);
    EXPECT_EQ(check.outcomesNotKnown, 1);
    EXPECT_FALSE(sent.contains("\nOutcome: "));
    EXPECT_TRUE(sent.contains("\nLogin: zarvo\n"));

    const AppendResult outcome = recordRun(facts);
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.path, path);
    EXPECT_TRUE(elsewhereNotice(outcome).isEmpty());
    const QByteArray whole = readAll(path);
    EXPECT_TRUE(whole.startsWith(sent));
    EXPECT_TRUE(whole.sliced(sent.size()).contains("\nOutcome: عمليات با موفقيت انجام نشد\n"));
    check = journalcheck::checkJournalText(whole);
    EXPECT_TRUE(check.holds) << check.why.toStdString();
    EXPECT_EQ(check.records, 2);
    EXPECT_EQ(check.outcomesNotKnown, 0);
}

TEST_F(JournalFolders, AJournalInTheUsersFolderIsToldWithWhereItWent)
{
    writeFile(folder("Logs"), "a file where the folder should be");
    const AppendResult result =
        appendRecord(recordOf(sampleFacts()), {folder("Logs"), folder("User/Logs")});
    EXPECT_EQ(elsewhereNotice(result),
              QStringLiteral("The run journal is kept in %1, not beside the program: the folder %2 "
                             "cannot be created.")
                  .arg(QDir::toNativeSeparators(journalIn("User/Logs")),
                       QDir::toNativeSeparators(folder("Logs"))));
}

// Past the file-size limit a write fails like any other: the program goes on, reports it and
// leaves no part of the record behind (with SIGXFSZ at its default, the process would end
// here in the middle of the write).
TEST_F(JournalFolders, AWritePastTheFileSizeLimitFailsAndIsTakenBack)
{
    const journalrecord::RunRecord record = recordOf(sampleFacts());
    appendRecord(record, {folder("Logs")});
    const QByteArray before = readAll(journalIn("Logs"));
    AppendResult result;
    {
        const FileSizeLimit limit(rlim_t(before.size() + 100));
        ASSERT_TRUE(limit.ok());
        result = appendRecord(record, {folder("Logs")});
    }
    EXPECT_TRUE(result.path.isEmpty());
    EXPECT_TRUE(result.error.contains(QStringLiteral("the disk is full or the file too large")))
        << result.error.toStdString();
    EXPECT_EQ(readAll(journalIn("Logs")), before);
    EXPECT_FALSE(QFile::exists(QDir(folder("Logs")).filePath(QStringLiteral("ScriptRunner.lock"))));
}

// A lock file left behind by a program that ended without removing it.
struct StaleLockCase {
    const char *name;
    // The lock file's lines as QLockFile writes them, from those of a live lock.
    std::function<QByteArray(QList<QByteArray>)> lines;
    int ageSeconds; // how long ago it was last written
};

void PrintTo(const StaleLockCase &c, std::ostream *out)
{
    *out << c.name;
}

class StaleLock : public ::testing::TestWithParam<StaleLockCase> {};

qint64 deadProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"));
    process.waitForFinished();
    return process.processId() != 0 ? process.processId() : qint64(::getpid()) + 100000;
}

TEST_P(StaleLock, NeverBlocksARun)
{
    const StaleLockCase &c = GetParam();
    QTemporaryDir dir;
    const QString logs = dir.filePath(QStringLiteral("Logs"));
    ASSERT_TRUE(QDir().mkpath(logs));
    const QString lockPath = QDir(logs).filePath(QStringLiteral("ScriptRunner.lock"));
    QByteArray live;
    {
        QLockFile lock(lockPath);
        ASSERT_TRUE(lock.tryLock(0));
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        live = file.readAll();
    }
    writeFile(lockPath, c.lines(live.split('\n')));
    QFile lockFile(lockPath);
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds),
                                     QFileDevice::FileModificationTime));
    lockFile.close();

    const AppendResult result = appendRecord(recordOf(sampleFacts()), {logs});
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(QFileInfo(result.path).path(), logs);
    EXPECT_FALSE(QFile::exists(lockPath));
}

INSTANTIATE_TEST_SUITE_P(
    Locks, StaleLock,
    ::testing::Values(
        // Its process is gone: known at once on this machine.
        StaleLockCase{"OfADeadProcessHere",
                      [](QList<QByteArray> lines) {
                          lines[0] = QByteArray::number(deadProcessId());
                          return lines.join('\n');
                      },
                      0},
        // Left on a shared folder by a program on another machine, a while ago.
        StaleLockCase{"FromAnotherMachine",
                      [](QList<QByteArray> lines) {
                          lines[2] = "desk-far-away";
                          if (lines.size() > 3)
                              lines[3] = "00000000-0000-0000-0000-000000000000";
                          return lines.join('\n');
                      },
                      60},
        StaleLockCase{"EmptyFromACrashDuringItsWrite", [](auto) { return QByteArray(); }, 60}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(JournalFolders, AJournalThatCannotBeWrittenAnywhereSaysSoAndLosesNothing)
{
    const journalrecord::RunRecord record = recordOf(sampleFacts());
    appendRecord(record, {folder("Logs")});
    const AppendResult second = appendRecord(record, {folder("Logs")});
    const QByteArray before = readAll(second.path);
    writeFile(folder("User"), "a file where the folder should be");

    AppendResult third;
    {
        const QuietFileSizeLimit full(rlim_t(before.size() + 100));
        third = appendRecord(record, {folder("Logs"), folder("User/Logs")});
    }
    EXPECT_TRUE(third.path.isEmpty());
    EXPECT_TRUE(third.error.startsWith(QStringLiteral("The run journal could not be written (")))
        << third.error.toStdString();
    EXPECT_TRUE(third.error.contains(QDir::toNativeSeparators(journalIn("Logs"))));
    EXPECT_TRUE(third.error.contains(QDir::toNativeSeparators(folder("User/Logs"))));
    // The part of the record that fitted was taken back out; the earlier two stand.
    EXPECT_EQ(readAll(second.path), before);
    EXPECT_TRUE(journalcheck::checkJournalText(before).holds);
}

TEST(JournalFolderList, BesideTheProgramFirstThenTheUsersApplicationData)
{
    const QStringList folders = journalFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_TRUE(folders.at(0).endsWith(QStringLiteral("/Logs")));
    EXPECT_EQ(folders.at(1), QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                 .filePath(QStringLiteral("Logs")));
}

} // namespace
