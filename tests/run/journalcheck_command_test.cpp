// `script-runner --check-journal FILE` on what a careless or hostile hand leaves where a
// journal should be: its verdict is one short line that a terminal prints as text, its
// memory stays bounded, and what is no regular file is refused as such.

#include "run/journalrecord.h"
#include "tests/support/qstringprint.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

#ifndef SCRIPT_RUNNER
#error SCRIPT_RUNNER names the built program
#endif

namespace {

using namespace journalrecord;

RunRecord sampleRecord()
{
    RunRecord r;
    r.started = QDateTime(QDate(2026, 12, 14), QTime(9, 1, 5, 120), QTimeZone(3 * 3600 + 1800));
    r.server = QStringLiteral("127.0.0.1,1433");
    r.databaseNames = QStringLiteral("Company1");
    r.outcome = {QStringLiteral("عمليات با موفقيت انجام شد")};
    return r;
}

struct CheckRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The check in a process whose address space is capped: a check that held a large line
// whole would run out of it. No display and a window platform that does not exist: the
// check makes no application object of the window's, which would end the program there.
CheckRun checkJournal(const QString &path)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(environment);
    program.setChildProcessModifier([] {
        const rlimit cap{rlim_t(512) << 20, rlim_t(512) << 20};
        ::setrlimit(RLIMIT_AS, &cap);
    });
    program.start(QStringLiteral(SCRIPT_RUNNER), {QStringLiteral("--check-journal"), path});
    EXPECT_TRUE(program.waitForFinished(60000));
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            program.readAllStandardOutput(), program.readAllStandardError()};
}

struct CommandCase {
    const char *name;
    // Makes the journal at the given path (or what stands in its place).
    std::function<void(const QString &)> make;
    int exitCode;
    const char *verdictEnd; // how the first line of the output ends, after the path and ": "
    bool onStandardError;
};

void PrintTo(const CommandCase &c, std::ostream *out)
{
    *out << c.name;
}

void writeJournal(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A record whose first line was given more after its time.
QByteArray withTitleTail(const QByteArray &tail)
{
    QByteArray record = formatRecord(sampleRecord(), QByteArray());
    return record.insert(record.indexOf('\n'), tail);
}

class CheckCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CheckCommand, PrintsOneShortSafeVerdict)
{
    const CommandCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ScriptRunner-2026-12.log"));
    c.make(path);
    const CheckRun run = checkJournal(path);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    const QByteArray &text = c.onStandardError ? run.err : run.out;
    EXPECT_TRUE((c.onStandardError ? run.out : run.err).isEmpty());
    const QByteArray verdict = text.first(std::max<qsizetype>(0, text.indexOf('\n')));
    EXPECT_EQ(verdict.first(std::min(verdict.size(), path.toUtf8().size() + 2)),
              path.toUtf8() + ": ");
    EXPECT_TRUE(verdict.endsWith(c.verdictEnd)) << verdict.toStdString();
    EXPECT_LT(verdict.size(), path.size() + 400) << verdict.size();
    // Nothing a terminal would take for a command: no control character but the line ends.
    for (const char byte : text)
        EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << int(byte);
    EXPECT_FALSE(text.contains("\xc2\x9b")); // CSI as a C1 control
    // The verdict, then (for a file that was read) what a chain in the file can show.
    EXPECT_EQ(text.count('\n'), c.onStandardError ? 1 : 2) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Journals, CheckCommand,
    ::testing::Values(
        CommandCase{"Whole",
                    [](const QString &path) {
                        writeJournal(path, formatRecord(sampleRecord(), QByteArray()));
                    },
                    0, ": its one record holds.", false},
        // Escape codes that would clear the screen and print a verdict of their own.
        CommandCase{"TerminalEscapeCodesInARecord",
                    [](const QString &path) {
                        writeJournal(path, withTitleTail("\x1b[2J\x1b[H\r: all 9 records hold."
                                                         "\xc2\x9b"
                                                         "31m"));
                    },
                    1, ": it was edited.", false},
        CommandCase{"AHundredMegabyteLine",
                    [](const QString &path) {
                        writeJournal(path, withTitleTail(QByteArray(100 << 20, 'x')));
                    },
                    1, ": it was edited after it was written.", false},
        CommandCase{"AHundredMegabytesWithoutALineBreak",
                    [](const QString &path) {
                        writeJournal(path, QByteArray("==== Script run ") +
                                               QByteArray(100 << 20, '\x1b'));
                    },
                    1, ": it was edited.", false},
        // A value the program writes escaped, held raw.
        CommandCase{"ARawTabInAValue",
                    [](const QString &path) {
                        QByteArray record = formatRecord(sampleRecord(), QByteArray());
                        writeJournal(path, record.replace("Company1", "Company\t1"));
                    },
                    1,
                    "its line 10 holds the control character U+0009 unescaped, which the "
                    "program never writes: it was edited.",
                    false},
        CommandCase{"Missing", [](const QString &) {}, 1,
                    ": the journal cannot be read: no such file.", true},
        CommandCase{"AFolder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }, 1,
                    ": the journal cannot be read: it is not a regular file.", true},
        CommandCase{"AFifo",
                    [](const QString &path) {
                        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                    },
                    1, ": the journal cannot be read: it is not a regular file.", true},
        CommandCase{"TheEndlessDevice",
                    [](const QString &path) {
                        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
                    },
                    1, ": the journal cannot be read: it is not a regular file.", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
