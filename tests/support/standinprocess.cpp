#include "standinprocess.h"

#include "toolkit/failure.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

QString logFileName()
{
    return QStringLiteral("sqlstandin.log");
}

} // namespace

StandinProcess::StandinProcess() = default;

StandinProcess::~StandinProcess()
{
    stop();
}

QString StandinProcess::binaryPath()
{
    return QStringLiteral(STANDIN_BINARY);
}

QString StandinProcess::dataDir() const
{
    return m_dir.path();
}

void StandinProcess::addLogin(const QString &name, const QString &password,
                              const QString &defaultDb)
{
    m_logins << name + ':' + password + ':' +
                    (defaultDb.isEmpty() ? QStringLiteral("master") : defaultDb);
}

void StandinProcess::enableJournal()
{
    m_journal = true;
}

QString StandinProcess::journalPath() const
{
    return m_dir.filePath(QStringLiteral("journal.jsonl"));
}

void StandinProcess::createDatabase(const QString &name, const QString &sql)
{
    const QByteArray path = m_dir.filePath(name + QStringLiteral(".sqlite")).toUtf8();
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw toolkit::Failure(
            QStringLiteral("cannot create %1: %2").arg(QString::fromUtf8(path), reason));
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    const QString reason = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw toolkit::Failure(QStringLiteral("SQL on %1 failed: %2").arg(name, reason));
}

QStringList StandinProcess::queryDatabase(const QString &name, const QString &sql) const
{
    const QByteArray path = m_dir.filePath(name + QStringLiteral(".sqlite")).toUtf8();
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw toolkit::Failure(QStringLiteral("cannot open %1").arg(QString::fromUtf8(path)));
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), -1, &statement, nullptr);
    while (rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        rows << (value ? QString::fromUtf8(value) : QStringLiteral("NULL"));
    }
    const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw toolkit::Failure(QStringLiteral("query on %1 failed: %2").arg(name, reason));
    return rows;
}

bool StandinProcess::start(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    if (!m_dir.isValid())
        return fail(QStringLiteral("cannot create a temporary data folder"));
    QStringList arguments{QStringLiteral("--data"), m_dir.path(),
                          QStringLiteral("--host"), host(),
                          QStringLiteral("--port"), QStringLiteral("0")};
    for (const QString &login : m_logins)
        arguments << QStringLiteral("--login") << login;
    if (m_journal)
        arguments << QStringLiteral("--journal") << journalPath();
    arguments += m_extraArguments;
    m_process.setStandardErrorFile(m_dir.filePath(logFileName()), QIODevice::Append);
    if (m_descriptorLimit > 0) {
        const rlim_t limit = static_cast<rlim_t>(m_descriptorLimit);
        m_process.setChildProcessModifier([limit] {
            const rlimit descriptors = {limit, limit};
            ::setrlimit(RLIMIT_NOFILE, &descriptors);
        });
    }
    m_process.start(binaryPath(), arguments);
    if (!m_process.waitForStarted(10000))
        return fail(QStringLiteral("cannot run %1: %2").arg(binaryPath(), m_process.errorString()));

    const QDeadlineTimer deadline(10000);
    QByteArray firstLine;
    while (!firstLine.contains('\n')) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return fail(QStringLiteral("sqlstandin did not say where it listens: %1").arg(log()));
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        firstLine += m_process.readAllStandardOutput();
    }
    static const QRegularExpression listening(QStringLiteral("^listening on ([0-9.]+):(\\d+)"));
    const QRegularExpressionMatch match = listening.match(QString::fromUtf8(firstLine));
    if (!match.hasMatch())
        return fail(QStringLiteral("unexpected first line from sqlstandin: %1")
                        .arg(QString::fromUtf8(firstLine)));
    m_port = static_cast<quint16>(match.captured(2).toUInt());
    return true;
}

bool StandinProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

void StandinProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

void StandinProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

int StandinProcess::exitCode() const
{
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QList<QJsonObject> StandinProcess::journalLines(bool attentions) const
{
    QList<QJsonObject> lines;
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QList<QByteArray> rawLines = file.readAll().split('\n');
    for (const QByteArray &raw : rawLines) {
        if (raw.trimmed().isEmpty())
            continue;
        const QJsonObject line = QJsonDocument::fromJson(raw).object();
        if (line.contains(QLatin1String("attention")) == attentions)
            lines << line;
    }
    return lines;
}

QString StandinProcess::log() const
{
    QFile file(m_dir.filePath(logFileName()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int StandinProcess::connectionCount() const
{
    static const QRegularExpression opened(QStringLiteral("^connection \\d+ opened"),
                                           QRegularExpression::MultilineOption);
    int count = 0;
    for (auto it = opened.globalMatch(log()); it.hasNext(); it.next())
        ++count;
    return count;
}

void StandinProcess::setHostile(Hostile mode, int answeredBatches, int trickleIntervalMs)
{
    static const char *const names[] = {"silent-after-login", "silent-after-batch", "trickle",
                                        "trickle-after-login"};
    m_extraArguments << QStringLiteral("--hostile")
                     << QString::fromLatin1(names[static_cast<int>(mode)])
                     << QStringLiteral("--answered-batches") << QString::number(answeredBatches)
                     << QStringLiteral("--trickle-interval-ms")
                     << QString::number(trickleIntervalMs);
}

bool StandinProcess::waitForLog(const QString &text, int timeoutMs) const
{
    // The log is a file the server appends to: each change is an event to look again at.
    QFileSystemWatcher watcher({m_dir.filePath(logFileName())});
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, [&] {
        if (log().contains(text))
            loop.quit();
    });
    if (log().contains(text)) // written before the watch began
        return true;
    deadline.start(timeoutMs);
    loop.exec();
    return log().contains(text);
}
