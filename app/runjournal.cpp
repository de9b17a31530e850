#include "app/runjournal.h"

#include "app/scriptcommand.h"
#include "toolkit/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

#ifdef Q_OS_WIN
#define NOMINMAX
#include <io.h>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace runjournal {

namespace {

// Makes what was written to `file` reach the disk before the outcome is shown.
bool syncToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))) != 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// The hash the next record names for the file's last record (empty for an empty file), and
// what must go before the new record so that it starts on a line of its own.
struct Tail {
    QByteArray previousHash;
    QByteArray separator;
};

bool readTail(QFile &file, Tail *tail, QString *error)
{
    const qint64 size = file.size();
    if (size == 0)
        return true;
    qint64 chunk = 64 * 1024;
    for (;;) {
        const qint64 from = std::max<qint64>(0, size - chunk);
        if (!file.seek(from)) {
            *error = file.errorString();
            return false;
        }
        const QByteArray bytes = file.read(size - from);
        if (bytes.size() != size - from) {
            *error = file.errorString();
            return false;
        }
        const qsizetype start = journalrecord::lastRecordStart(bytes, from == 0);
        if (start >= 0) {
            QByteArray last = bytes.sliced(start);
            if (!last.endsWith('\n')) {
                tail->separator = "\n";
                last += '\n';
            }
            tail->previousHash = journalrecord::hashOfRecordText(last);
            return true;
        }
        chunk *= 2;
    }
}

// One folder's attempt; empty text when the record is in the file and on the disk.
QString appendInFolder(const journalrecord::RunRecord &record, const QString &folder, QString *path)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be created")
            .arg(QDir::toNativeSeparators(folder));
    *path = QDir(folder).filePath(journalFileName(record.started.date()));
    const QString nativePath = QDir::toNativeSeparators(*path);
    const QFileInfo info(*path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 is not a regular file").arg(nativePath);

    // Two programs finishing at once must not both chain to the same record.
    QLockFile lock(QDir(folder).filePath(QStringLiteral("ScriptRunner.lock")));
    lock.tryLock(10000);

    QFile file(*path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return QStringLiteral("%1: %2").arg(nativePath, file.errorString());
    Tail tail;
    QString error;
    if (!readTail(file, &tail, &error))
        return QStringLiteral("%1: %2").arg(nativePath, error);

    const QByteArray bytes =
        tail.separator + journalrecord::formatRecord(record, tail.previousHash);
    const qint64 sizeBefore = file.size();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        // Only this record's own bytes go; every earlier record stays as it was.
        file.resize(sizeBefore);
        return QStringLiteral("%1: %2").arg(nativePath, why);
    }
    if (!syncToDisk(file))
        return QStringLiteral("%1: the record could not be flushed to the disk").arg(nativePath);
    return QString();
}

} // namespace

journalrecord::RunRecord recordOf(const RunFacts &facts)
{
    journalrecord::RunRecord r;
    r.started = facts.started;
    r.durationMs = facts.durationMs;
    r.osUser = operatingSystemUser();
    r.machine = QSysInfo::machineHostName();
    r.server = facts.server;
    using Login = journalrecord::RunRecord::Login;
    if (facts.login) {
        switch (facts.login->kind) {
        case db::LoginUsed::Kind::None:
            r.loginState = Login::NoneWorked;
            break;
        case db::LoginUsed::Kind::Integrated:
            r.loginState = Login::Integrated;
            break;
        case db::LoginUsed::Kind::SetupFile:
        case db::LoginUsed::Kind::Fallback:
            r.loginState = Login::Named;
            r.login = facts.login->loginName;
            break;
        }
        r.fallbackLoginUsed = facts.login->kind == db::LoginUsed::Kind::Fallback;
    }
    r.aliasId = facts.aliasId;
    r.databaseDesc = facts.databaseDesc;
    r.databaseNames = facts.databaseNames;
    r.scriptPath = facts.file.path;
    r.scriptSize = facts.file.path.isEmpty() && facts.file.sha256.isEmpty() ? -1 : facts.file.size;
    r.scriptSha256 = facts.file.sha256;
    r.scriptEncoding = facts.file.encodingName;
    r.linesSent = facts.linesSent;
    r.droppedLines = facts.droppedLines;
    r.outcome = facts.outcome;
    r.rowsAffected = facts.report.rowsAffected;
    for (const db::ServerMessage &m : facts.report.messages) {
        journalrecord::RecordedMessage recorded{m, std::nullopt};
        // A module's line is the module's own: it is no line of the file.
        if (m.procedure.isEmpty())
            recorded.fileLine =
                scriptcommand::fileLineOfBatchLine(m.line, facts.linesSent, facts.droppedLines);
        r.messages.append(recorded);
    }
    return r;
}

QString journalFileName(const QDate &date)
{
    return QStringLiteral("ScriptRunner-%1.log").arg(date.toString(QStringLiteral("yyyy-MM")));
}

QStringList journalFolders()
{
    QStringList folders{
        QDir(toolkit::programFolderWithoutSeparator()).filePath(QStringLiteral("Logs"))};
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!userData.isEmpty())
        folders << QDir(userData).filePath(QStringLiteral("Logs"));
    return folders;
}

AppendResult appendRecord(const journalrecord::RunRecord &record, const QStringList &folders)
{
    QStringList failures;
    for (const QString &folder : folders) {
        QString path;
        const QString error = appendInFolder(record, folder, &path);
        if (error.isEmpty())
            return {path, QString()};
        failures << error;
    }
    return {QString(), QStringLiteral("The run journal could not be written (%1). The run's "
                                      "outcome stands as shown.")
                           .arg(failures.join(QStringLiteral("; ")))};
}

QString recordRun(const RunFacts &facts)
{
    return appendRecord(recordOf(facts), journalFolders()).error;
}

QString operatingSystemUser()
{
#ifdef Q_OS_WIN
    wchar_t name[257];
    DWORD size = 257;
    if (!GetUserNameW(name, &size))
        return QString();
    return QString::fromWCharArray(name, int(size) - 1);
#else
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString();
#endif
}

} // namespace runjournal
