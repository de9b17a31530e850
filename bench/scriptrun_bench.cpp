// A 50 MB script through the program's own path (read and decoded from cp1256 and split into
// lines by the script view's loader, separators dropped, sent as one batch by the database service
// off the interface thread) against FreeTDS's `tsql` sending the same statements from the same
// file, both to the stand-in server. Prints both times, their ratio (target at most 1.10) and the
// time to build the command text alone (target under 0.2 s).

#include "app/scriptcommand.h"
#include "components/scriptview/scriptfile.h"
#include "connection/batchlimit.h"
#include "connection/dberror.h"
#include "connection/dbquery.h"
#include "tests/support/standinprocess.h"
#include "toolkit/backgroundwork.h"
#include "toolkit/codepage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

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
};

ProgramTimes runProgram(const StandinProcess &server, const QString &database, const QString &path)
{
    ProgramTimes times;
    QElapsedTimer clock;
    clock.start();
    // The program's own loader, as the file button uses it.
    const ScriptText loaded = scriptfile::load(path);
    QElapsedTimer build;
    build.start();
    scriptcommand::ScriptCommand command = scriptcommand::buildScriptCommand(
        loaded.lineCount(), [&loaded](qsizetype i) { return loaded.line(i); });
    times.buildCommand = seconds(build);

    db::DbQuery query;
    // The packet size the run asks for a batch of this size.
    const int packetSize = db::packetSizeForBatch(qint64(command.text.size()) * 2);
    query.setCommandText(std::move(command.text));
    query.setConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;User ID=%1;Password=%2;Data Source=127.0.0.1,%3;"
                       "Initial Catalog=%4")
            .arg(kLogin, kPassword)
            .arg(server.port())
            .arg(database) +
        (packetSize > 0 ? QStringLiteral(";Packet Size=%1").arg(packetSize) : QString()));
    query.setCommandTimeout(0);
    QElapsedTimer execute;
    execute.start();
    toolkit::runWhileRepainting([&query] {
        query.execute();
        return true;
    });
    query.close();
    times.execute = seconds(execute);
    times.total = seconds(clock);
    return times;
}

double runTsql(const StandinProcess &server, const QString &database, const QString &utf8Path)
{
    QProcess tsql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TDSVER"), QStringLiteral("7.4"));
    tsql.setProcessEnvironment(environment);
    tsql.setStandardInputFile(utf8Path);
    tsql.setStandardOutputFile(QProcess::nullDevice());
    tsql.setStandardErrorFile(QProcess::nullDevice());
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
    return seconds(clock);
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
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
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
        for (const auto &[path, bytes] :
             {std::pair{cp1256Path, toolkit::toCp1256(script)},
              std::pair{utf8Path, script.toUtf8()}, std::pair{oneBatchPath, oneBatch.toUtf8()}}) {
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
                const scriptcommand::ScriptCommand command = scriptcommand::buildScriptCommand(
                    loaded.lineCount(), [&loaded](qsizetype k) { return loaded.line(k); });
                buildOnly << seconds(clock);
                buildCpu << double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
                if (command.lineCount + command.droppedLines.size() != loaded.lineCount())
                    return 1;
            }
        }

        StandinProcess server;
        server.addLogin(kLogin, kPassword);
        for (int r = 0; r < rounds; ++r) {
            for (const char *kind : {"Program", "Tsql", "TsqlOne"})
                server.createDatabase(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(r),
                                      QStringLiteral("CREATE TABLE T(Id INTEGER, Payload TEXT);"));
        }
        QString error;
        if (!server.start(&error)) {
            std::fprintf(stderr, "stand-in did not start: %s\n", qPrintable(error));
            return 1;
        }

        QList<double> program;
        QList<double> tsql;
        QList<double> tsqlOneBatch;
        QList<double> build;
        // The order alternates so that neither side always meets a warm or a busy machine.
        for (int r = 0; r < rounds; ++r) {
            const QString programDb = QStringLiteral("Program%1").arg(r);
            const QString tsqlDb = QStringLiteral("Tsql%1").arg(r);
            ProgramTimes times;
            if (r % 2 == 0) {
                times = runProgram(server, programDb, cp1256Path);
                tsql << runTsql(server, tsqlDb, utf8Path);
            } else {
                tsql << runTsql(server, tsqlDb, utf8Path);
                times = runProgram(server, programDb, cp1256Path);
            }
            tsqlOneBatch << runTsql(server, QStringLiteral("TsqlOne%1").arg(r), oneBatchPath);
            program << times.total;
            build << times.buildCommand;
            std::printf("round %d: program %.3f s (command text %.3f s, sending and running "
                        "%.3f s), tsql %.3f s, tsql as one batch %.3f s\n",
                        r + 1, times.total, times.buildCommand, times.execute, tsql.last(),
                        tsqlOneBatch.last());
            std::fflush(stdout);
        }
        // Both must have run every statement, or the times mean nothing.
        for (int r = 0; r < rounds; ++r) {
            for (const char *kind : {"Program", "Tsql", "TsqlOne"}) {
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
        std::printf("median of %d: program %.3f s, tsql %.3f s, ratio %.2f (target <= 1.10)\n",
                    rounds, programMedian, tsqlMedian, programMedian / tsqlMedian);
        std::printf("against tsql sending the same statements as one batch: %.3f s, ratio %.2f\n",
                    oneBatchMedian, programMedian / oneBatchMedian);
        std::printf("command text alone: fastest of 5 %.3f s (processor time %.3f s), median "
                    "%.3f s, in the runs %.3f s (target < 0.2 s)\n",
                    *std::min_element(buildOnly.begin(), buildOnly.end()),
                    *std::min_element(buildCpu.begin(), buildCpu.end()), median(buildOnly),
                    median(build));
    } catch (const toolkit::Failure &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
