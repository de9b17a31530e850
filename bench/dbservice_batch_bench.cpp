// Sends one 10 MB batch of 20,000 statements to the stand-in server through the database
// service, and the same script through FreeTDS's `tsql`, and prints both times and their
// ratio. Each run writes into a fresh database so that both do the same work.
// Usage: dbservice_batch_bench [rounds] [packet size] (default: the size a run asks for).

#include "connection/batchlimit.h"
#include "connection/dberror.h"
#include "connection/dbquery.h"

#include "tests/support/standinprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int statementCount = 20000;
constexpr int statementBytes = 500; // 20,000 x 500 bytes = 10 MB
const QString login = QStringLiteral("bench");
const QString password = QStringLiteral("bench-pw-2024");

QStringList makeBatch()
{
    QStringList lines;
    lines.reserve(statementCount);
    for (int i = 0; i < statementCount; ++i) {
        QString line =
            QStringLiteral("INSERT INTO T VALUES (%1, '").arg(i, 6, 10, QLatin1Char('0'));
        const QString tail = QStringLiteral("');");
        const int padding = statementBytes - 1 - int(line.size()) - int(tail.size());
        for (int k = 0; k < padding; ++k)
            line += QLatin1Char(char('a' + (i + k) % 26));
        lines << line + tail;
    }
    return lines;
}

double runService(const StandinProcess &server, const QString &database, const QString &batch,
                  int packetSize)
{
    db::DbQuery query;
    query.setConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;User ID=%1;Password=%2;Data Source=127.0.0.1,%3;"
                       "Initial Catalog=%4")
            .arg(login, password)
            .arg(server.port())
            .arg(database) +
        (packetSize > 0 ? QStringLiteral(";Packet Size=%1").arg(packetSize) : QString()));
    query.setCommandTimeout(600);
    query.setCommandText(batch);
    QElapsedTimer clock;
    clock.start();
    query.execute();
    query.close();
    return double(clock.nsecsElapsed()) / 1e9;
}

double runTsql(const StandinProcess &server, const QString &database, const QString &scriptPath)
{
    QProcess tsql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TDSVER"), QStringLiteral("7.4"));
    tsql.setProcessEnvironment(environment);
    tsql.setStandardInputFile(scriptPath);
    tsql.setStandardOutputFile(QProcess::nullDevice());
    tsql.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    tsql.start(QStringLiteral("tsql"),
               {QStringLiteral("-H"), server.host(), QStringLiteral("-p"),
                QString::number(server.port()), QStringLiteral("-U"), login, QStringLiteral("-P"),
                password, QStringLiteral("-D"), database, QStringLiteral("-J"),
                QStringLiteral("UTF-8"), QStringLiteral("-o"), QStringLiteral("q")});
    if (!tsql.waitForStarted(10000))
        throw db::DbError(QStringLiteral("tsql did not start: %1").arg(tsql.errorString()));
    tsql.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    // A packet size to ask for instead of the one the run chooses for this batch (4096 is
    // the default), for choosing that one.
    const int packetSizeArgument = argc > 2 ? atoi(argv[2]) : -1;
    try {
        StandinProcess server;
        server.addLogin(login, password);
        for (int r = 0; r < rounds; ++r) {
            for (const char *kind : {"Service", "Tsql"})
                server.createDatabase(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(r),
                                      QStringLiteral("CREATE TABLE T(Id INTEGER, Payload TEXT);"));
        }
        QString error;
        if (!server.start(&error)) {
            std::fprintf(stderr, "stand-in did not start: %s\n", qPrintable(error));
            return 1;
        }

        const QStringList batch = makeBatch();
        QTemporaryDir folder;
        const QString scriptPath = folder.filePath(QStringLiteral("batch.sql"));
        QFile script(scriptPath);
        if (!script.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray bytes = batch.join(QLatin1Char('\n')).toUtf8();
        script.write(bytes);
        script.write("\ngo\n");
        script.close();
        const QString serviceBatch = batch.join(QStringLiteral("\r\n"));
        const int packetSize = packetSizeArgument >= 0
                                   ? packetSizeArgument
                                   : db::packetSizeForBatch(qint64(serviceBatch.size()) * 2);
        std::printf("batch: %d statements, %.1f MB, packet size %d\n", statementCount,
                    double(bytes.size()) / 1e6, packetSize > 0 ? packetSize : 4096);

        QList<double> service;
        QList<double> tsql;
        // The order alternates so that neither side always meets a warm or a busy machine.
        for (int r = 0; r < rounds; ++r) {
            if (r % 2 == 0) {
                service << runService(server, QStringLiteral("Service%1").arg(r), serviceBatch,
                                      packetSize);
                tsql << runTsql(server, QStringLiteral("Tsql%1").arg(r), scriptPath);
            } else {
                tsql << runTsql(server, QStringLiteral("Tsql%1").arg(r), scriptPath);
                service << runService(server, QStringLiteral("Service%1").arg(r), serviceBatch,
                                      packetSize);
            }
            std::printf("round %d: service %.3f s, tsql %.3f s\n", r + 1, service.last(),
                        tsql.last());
            std::fflush(stdout);
        }
        // Both must have run every statement, or the times mean nothing.
        for (int r = 0; r < rounds; ++r) {
            for (const char *kind : {"Service", "Tsql"}) {
                const QString name = QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(r);
                const QStringList count =
                    server.queryDatabase(name, QStringLiteral("SELECT count(*) FROM T"));
                if (count != QStringList{QString::number(statementCount)}) {
                    std::fprintf(stderr, "%s holds %s rows, not %d\n", qPrintable(name),
                                 qPrintable(count.join(',')), statementCount);
                    return 1;
                }
            }
        }
        std::sort(service.begin(), service.end());
        std::sort(tsql.begin(), tsql.end());
        const auto median = [](const QList<double> &sorted) {
            const qsizetype n = sorted.size();
            return n % 2 ? sorted.at(n / 2) : (sorted.at(n / 2 - 1) + sorted.at(n / 2)) / 2;
        };
        const double serviceMedian = median(service);
        const double tsqlMedian = median(tsql);
        std::printf("median of %d: service %.3f s, tsql %.3f s, ratio %.2f (target <= 1.10)\n",
                    rounds, serviceMedian, tsqlMedian, serviceMedian / tsqlMedian);
    } catch (const toolkit::Failure &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
