// A 50 MB script through the program's own path (read by the script view's loader, which holds
// a cp1256 file as its bytes and indexes its lines; decoded into the batch with separators
// dropped; sent as one batch by the database service off the interface thread) against
// FreeTDS's `tsql` sending the same statements from the same file (split at its GO lines, and
// as one batch), all to the stand-in server. Each program run is a process of its own, so that
// its peak memory is its own. Prints, from one run:
// - the program against the better tsql (target at most 1.05), of the medians and round by
//   round, and each client's processor time;
// - the time to build the command text alone (target under 0.2 s);
// - the run's peak memory against the script's size as UTF-16 (target at most 2.5);
// - the run with and without the run journal (target under 1.05).

#include "connection/batchlimit.h"
#include "connection/dberror.h"
#include "connection/dbquery.h"
#include "run/runjournal.h"
#include "run/scriptcommand.h"
#include "script/scriptfile.h"
#include "tests/support/standinprocess.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/codepage.h"
#include "toolkit/sha256.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string_view>

namespace {

constexpr qint64 kScriptBytes = 50LL * 1000 * 1000;
constexpr int kStatementsPerGo = 500;
const QString kLogin = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench-pw-2024");

double seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// About 50 MB of INSERT statements with Persian text, a "GO" line now and then.
QString makeScript(int *statements)
{
    const QString persian =
        QString::fromUtf16(u"\u0645\u0634\u062A\u0631\u064A \u0646\u0645\u0648\u0646\u0647");
    QString script;
    script.reserve(kScriptBytes + 1000);
    int count = 0;
    while (script.size() < kScriptBytes) {
        QString line =
            QStringLiteral("INSERT INTO dbo.T VALUES (%1, N'%2 ").arg(count).arg(persian);
        while (line.size() < 480)
            line += QLatin1Char(char('a' + (count + line.size()) % 26));
        script += line + QStringLiteral("');\r\n");
        if (++count % kStatementsPerGo == 0)
            script += QStringLiteral("GO\r\n");
    }
    script += QStringLiteral("GO\r\n");
    *statements = count;
    return script;
}

struct ProgramTimes {
    double total = 0;
    double buildCommand = 0;
    double execute = 0;
    double journal = 0; // writing the run's record, when asked
    qint64 peakBytes = 0;
    double processor = 0; // the whole process's processor time, user and system
};

// The peak resident memory of this process so far (Linux: VmHWM).
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// One run as the run button does it, in this process; with `journalFolder` set, its record is
// written there as the run does before its outcome window.
ProgramTimes runProgram(quint16 port, const QString &database, const QString &path,
                        const QString &journalFolder)
{
    ProgramTimes times;
    QElapsedTimer clock;
    clock.start();
    runjournal::RunFacts facts;
    facts.started = QDateTime::currentDateTime();
    // The program's own loader, as the file button uses it: the one read of the file.
    const ScriptText loaded = scriptfile::load(path);
    QElapsedTimer build;
    build.start();
    scriptcommand::ScriptCommand command = scriptcommand::buildScriptCommand(loaded);
    times.buildCommand = seconds(build);
    facts.linesSent = command.lineCount;
    facts.droppedLines = command.droppedLines;

    db::DbQuery query;
    // The packet size the run asks for a batch of this size.
    const int packetSize = db::packetSizeForBatch(qint64(command.text.size()) * 2);
    query.setCommandText(std::move(command.text));
    query.setConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;User ID=%1;Password=%2;Data Source=127.0.0.1,%3;"
                       "Initial Catalog=%4")
            .arg(kLogin, kPassword)
            .arg(port)
            .arg(database) +
        (packetSize > 0 ? QStringLiteral(";Packet Size=%1").arg(packetSize) : QString()));
    query.setCommandTimeout(0);
    std::optional<runjournal::AppendResult> beforeSending;
    if (!journalFolder.isEmpty()) {
        // The record the run writes before its batch leaves.
        QElapsedTimer journal;
        journal.start();
        facts.server = QStringLiteral("127.0.0.1,%1").arg(port);
        facts.login = db::LoginUsed{db::LoginUsed::Kind::SetupFile, kLogin};
        facts.databaseNames = database;
        facts.file = loaded.fileFacts();
        beforeSending =
            runjournal::appendRecord(runjournal::recordOf(facts),
                                     journalrecord::RecordPart::BeforeSending, {}, {journalFolder});
        if (!beforeSending->error.isEmpty())
            throw db::DbError(beforeSending->error);
        times.journal = seconds(journal);
    }
    QElapsedTimer execute;
    execute.start();
    toolkit::runWhileRepainting([&query] {
        query.execute();
        return true;
    });
    times.execute = seconds(execute);
    if (!journalFolder.isEmpty()) {
        QElapsedTimer journal;
        journal.start();
        facts.outcome = {QStringLiteral("done")};
        facts.report = query.report();
        facts.durationMs = facts.started.msecsTo(QDateTime::currentDateTime());
        journalrecord::RecordLinks links;
        links.runRecordHash = beforeSending->recordHash;
        const runjournal::AppendResult written =
            runjournal::appendRecord(runjournal::recordOf(facts),
                                     journalrecord::RecordPart::Outcome, links, {journalFolder});
        if (!written.error.isEmpty())
            throw db::DbError(written.error);
        times.journal += seconds(journal);
    }
    query.close();
    times.total = seconds(clock);
    times.peakBytes = peakResidentBytes();
    return times;
}

// The child's side: one run, its figures on standard output.
// Arguments: --child PATH PORT DATABASE [JOURNAL-FOLDER]
int runChild(const QStringList &arguments)
{
    const ProgramTimes t = runProgram(quint16(arguments.at(3).toUInt()), arguments.at(4),
                                      arguments.at(2), arguments.value(5));
    std::printf("%.6f %.6f %.6f %.6f %lld\n", t.total, t.buildCommand, t.execute, t.journal,
                static_cast<long long>(t.peakBytes));
    return 0;
}

// The processor time, user and system, of this process's children that have ended so far:
// the client's own work, which the server's time and a busy machine do not blur.
double endedChildrenProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto secondsOf = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
}

// A program run in a process of its own.
ProgramTimes runProgramProcess(const StandinProcess &server, const QString &database,
                               const QString &path, const QString &journalFolder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--child"), path, QString::number(server.port()),
                          database};
    if (!journalFolder.isEmpty())
        arguments << journalFolder;
    const double processorBefore = endedChildrenProcessorSeconds();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted(10000) || !child.waitForFinished(-1) || child.exitCode() != 0)
        throw db::DbError(QStringLiteral("a program run failed"));
    const double processor = endedChildrenProcessorSeconds() - processorBefore;
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 5)
        throw db::DbError(QStringLiteral("a program run printed no figures"));
    ProgramTimes t;
    t.total = figures[0].toDouble();
    t.buildCommand = figures[1].toDouble();
    t.execute = figures[2].toDouble();
    t.journal = figures[3].toDouble();
    t.peakBytes = figures[4].toLongLong();
    t.processor = processor;
    return t;
}

struct TsqlTimes {
    double total = 0;
    double processor = 0;
};

TsqlTimes runTsql(const StandinProcess &server, const QString &database, const QString &utf8Path)
{
    QProcess tsql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TDSVER"), QStringLiteral("7.4"));
    tsql.setProcessEnvironment(environment);
    tsql.setStandardInputFile(utf8Path);
    tsql.setStandardOutputFile(QProcess::nullDevice());
    tsql.setStandardErrorFile(QProcess::nullDevice());
    const double processorBefore = endedChildrenProcessorSeconds();
    QElapsedTimer clock;
    clock.start();
    tsql.start(QStringLiteral("tsql"),
               {QStringLiteral("-H"), server.host(), QStringLiteral("-p"),
                QString::number(server.port()), QStringLiteral("-U"), kLogin, QStringLiteral("-P"),
                kPassword, QStringLiteral("-D"), database, QStringLiteral("-J"),
                QStringLiteral("UTF-8"), QStringLiteral("-o"), QStringLiteral("q")});
    if (!tsql.waitForStarted(10000))
        throw db::DbError(QStringLiteral("tsql did not start: %1").arg(tsql.errorString()));
    tsql.waitForFinished(-1);
    return {seconds(clock), endedChildrenProcessorSeconds() - processorBefore};
}

// This machine is a virtual machine that hands memory nobody has used for a few seconds back
// to its host: a process's first touch of such memory then costs several times what it costs
// on a desktop, and a run pays for what ran before it rather than for its own work (a program
// run that followed another one took 0.4 s less than one that followed tsql). Before each
// timed run, of every side alike, the bench touches and frees more memory than a run holds at
// its peak, so that each run starts on memory that was in use a moment ago.
void touchAndFreeMemory()
{
    constexpr size_t kBytes = 400u * 1000 * 1000;
    constexpr size_t kPage = 4096;
    const std::unique_ptr<char[]> block(new char[kBytes]);
    volatile char *const pages = block.get(); // each write happens: the block goes unread
    for (size_t i = 0; i < kBytes; i += kPage)
        pages[i] = 1;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "--child") {
        try {
            return runChild(app.arguments());
        } catch (const toolkit::Failure &e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            return 1;
        }
    }
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    try {
        int statements = 0;
        const QString script = makeScript(&statements);
        QTemporaryDir folder;
        const QString cp1256Path = folder.filePath(QStringLiteral("script.sql"));
        const QString utf8Path = folder.filePath(QStringLiteral("script-utf8.sql"));
        // The same statements as one batch, as the program sends them: the stand-in's own cost
        // of one very large batch then falls on both sides alike.
        const QString oneBatchPath = folder.filePath(QStringLiteral("script-one-batch.sql"));
        QString oneBatch = script;
        oneBatch.replace(QStringLiteral("GO\r\n"), QString());
        oneBatch += QStringLiteral("GO\r\n");
        // The same statements without separators, in cp1256: the program's batch is then the
        // view's text itself.
        const QString plainPath = folder.filePath(QStringLiteral("script-plain.sql"));
        QString plain = script;
        plain.replace(QStringLiteral("GO\r\n"), QString());
        for (const auto &[path, bytes] :
             {std::pair{cp1256Path, toolkit::toCp1256(script)},
              std::pair{utf8Path, script.toUtf8()}, std::pair{oneBatchPath, oneBatch.toUtf8()},
              std::pair{plainPath, toolkit::toCp1256(plain)}}) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw db::DbError(QStringLiteral("cannot write %1").arg(path));
        }
        std::printf("script: %d statements, %.1f MB in cp1256\n", statements,
                    double(QFile(cp1256Path).size()) / 1e6);

        // The command text alone, several times: the fastest shows the cost without the noise
        // of a busy machine.
        QList<double> buildOnly;
        QList<double> buildCpu; // processor time: what a busy machine does not inflate
        {
            const ScriptText loaded = scriptfile::load(cp1256Path);
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer clock;
                clock.start();
                const std::clock_t cpuStart = std::clock();
                const scriptcommand::ScriptCommand command =
                    scriptcommand::buildScriptCommand(loaded);
                buildOnly << seconds(clock);
                buildCpu << double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
                if (command.lineCount + command.droppedLines.size() != loaded.lineCount())
                    return 1;
            }
        }

        // The SHA-256 of the file's bytes, which the loader works out in its one read for the
        // journal: an upper bound of that part of the journal's cost.
        QList<double> hashing;
        {
            QFile file(cp1256Path);
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            const QByteArray bytes = file.readAll();
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer clock;
                clock.start();
                toolkit::Sha256::hash(bytes);
                hashing << seconds(clock);
            }
        }
        const QString journalFolder = folder.filePath(QStringLiteral("Logs"));
        const QList<const char *> kinds{"Program", "Journal", "Tsql", "TsqlOne"};

        StandinProcess server;
        server.addLogin(kLogin, kPassword);
        for (int r = 0; r < rounds; ++r) {
            for (const char *kind : kinds)
                server.createDatabase(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(r),
                                      QStringLiteral("CREATE TABLE T(Id INTEGER, Payload TEXT);"));
        }
        server.createDatabase(QStringLiteral("Plain"),
                              QStringLiteral("CREATE TABLE T(Id INTEGER, Payload TEXT);"));
        QString error;
        if (!server.start(&error)) {
            std::fprintf(stderr, "stand-in did not start: %s\n", qPrintable(error));
            return 1;
        }

        // The stand-in's first large batch grows the memory it then keeps for the next ones:
        // the run measured for its memory alone goes first, so that no timed run pays for it.
        const ProgramTimes plainRun =
            runProgramProcess(server, QStringLiteral("Plain"), plainPath, QString());
        if (server.queryDatabase(QStringLiteral("Plain"),
                                 QStringLiteral("SELECT count(*) FROM T")) !=
            QStringList{QString::number(statements)}) {
            std::fprintf(stderr, "the run of the script without separators left rows out\n");
            return 1;
        }

        QList<double> program;
        QList<double> withJournal;
        QList<double> journalOnly;
        QList<double> tsql;
        QList<double> tsqlOneBatch;
        QList<double> programProcessor;
        QList<double> tsqlProcessor;
        QList<double> tsqlOneBatchProcessor;
        QList<double> build;
        QList<qint64> peaks;
        // Each round's program run against the better tsql of the same round: runs close in
        // time meet the same machine, so this ratio drifts less than one of medians when the
        // machine's speed changes between rounds.
        QList<double> roundRatios;
        // The order turns each round so that no side always meets a warm or a busy machine.
        for (int r = 0; r < rounds; ++r) {
            ProgramTimes times;
            ProgramTimes journalTimes;
            const QList<std::function<void()>> runs{
                [&] {
                    times = runProgramProcess(server, QStringLiteral("Program%1").arg(r),
                                              cp1256Path, QString());
                },
                [&] {
                    journalTimes = runProgramProcess(server, QStringLiteral("Journal%1").arg(r),
                                                     cp1256Path, journalFolder);
                },
                [&] {
                    const TsqlTimes t = runTsql(server, QStringLiteral("Tsql%1").arg(r), utf8Path);
                    tsql << t.total;
                    tsqlProcessor << t.processor;
                },
                [&] {
                    const TsqlTimes t =
                        runTsql(server, QStringLiteral("TsqlOne%1").arg(r), oneBatchPath);
                    tsqlOneBatch << t.total;
                    tsqlOneBatchProcessor << t.processor;
                }};
            for (qsizetype k = 0; k < runs.size(); ++k) {
                touchAndFreeMemory();
                runs.at((k + r) % runs.size())();
            }
            program << times.total;
            programProcessor << times.processor;
            withJournal << journalTimes.total;
            journalOnly << journalTimes.journal;
            build << times.buildCommand;
            peaks << std::max(times.peakBytes, journalTimes.peakBytes);
            roundRatios << times.total / std::min(tsql.last(), tsqlOneBatch.last());
            std::printf("round %d: program %.3f s (command text %.3f s, sending and running "
                        "%.3f s, peak %.0f MB), with the journal %.3f s (its record %.4f s), "
                        "tsql %.3f s, tsql as one batch %.3f s\n",
                        r + 1, times.total, times.buildCommand, times.execute,
                        double(times.peakBytes) / 1e6, journalTimes.total, journalTimes.journal,
                        tsql.last(), tsqlOneBatch.last());
            std::fflush(stdout);
        }
        // Every side must have run every statement, or the times mean nothing.
        for (int r = 0; r < rounds; ++r) {
            for (const char *kind : kinds) {
                const QString name = QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(r);
                const QStringList count =
                    server.queryDatabase(name, QStringLiteral("SELECT count(*) FROM T"));
                if (count != QStringList{QString::number(statements)}) {
                    std::fprintf(stderr, "%s holds %s rows, not %d\n", qPrintable(name),
                                 qPrintable(count.join(',')), statements);
                    return 1;
                }
            }
        }
        const double programMedian = median(program);
        const double tsqlMedian = median(tsql);
        const double oneBatchMedian = median(tsqlOneBatch);
        const double betterTsql = std::min(tsqlMedian, oneBatchMedian);
        std::printf("median of %d: program %.3f s, tsql %.3f s, tsql as one batch %.3f s\n", rounds,
                    programMedian, tsqlMedian, oneBatchMedian);
        std::printf("program against the better tsql: ratio %.2f (target <= 1.05); against "
                    "tsql at its GO lines %.2f, as one batch %.2f\n",
                    programMedian / betterTsql, programMedian / tsqlMedian,
                    programMedian / oneBatchMedian);
        std::printf("the same, round by round: median %.2f (lowest %.2f, highest %.2f)\n",
                    median(roundRatios), *std::min_element(roundRatios.begin(), roundRatios.end()),
                    *std::max_element(roundRatios.begin(), roundRatios.end()));
        std::printf("the client's processor time (median): program %.3f s, tsql %.3f s, tsql as "
                    "one batch %.3f s\n",
                    median(programProcessor), median(tsqlProcessor), median(tsqlOneBatchProcessor));
        std::printf("command text alone: fastest of 5 %.3f s (processor time %.3f s), median "
                    "%.3f s, in the runs %.3f s (target < 0.2 s)\n",
                    *std::min_element(buildOnly.begin(), buildOnly.end()),
                    *std::min_element(buildCpu.begin(), buildCpu.end()), median(buildOnly),
                    median(build));
        const double utf16Bytes = double(script.size()) * 2;
        const qint64 peak = *std::max_element(peaks.begin(), peaks.end());
        std::printf("peak memory of a run: %.0f MB for %.0f MB of UTF-16 text, ratio %.2f "
                    "(target <= 2.5)\n",
                    double(peak) / 1e6, utf16Bytes / 1e6, double(peak) / utf16Bytes);
        std::printf("peak memory of a run of the script without separators: %.0f MB, ratio %.2f\n",
                    double(plainRun.peakBytes) / 1e6,
                    double(plainRun.peakBytes) / (double(plain.size()) * 2));
        const double journalMedian = median(withJournal);
        const double hashFastest = *std::min_element(hashing.begin(), hashing.end());
        std::printf("with the run journal: %.3f s against %.3f s without, ratio %.3f (target "
                    "< 1.05); its record %.4f s, and the file's SHA-256 (in the loader's one "
                    "read) at most %.3f s: together %.2f%% of the run\n",
                    journalMedian, programMedian, journalMedian / programMedian,
                    median(journalOnly), hashFastest,
                    100.0 * (median(journalOnly) + hashFastest) / programMedian);
    } catch (const toolkit::Failure &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
