#include "run/runjournal.h"

#include "run/journalcheck.h"
#include "run/scriptcommand.h"
#include "toolkit/filesizelimit.h"
#include "toolkit/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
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

// A journal append holds the lock for a tail read, one write and a flush. A lock older than
// this was left by a program that ended without removing it (on another machine: one on
// this machine is known dead at once by its process); it is taken over.
constexpr int kStaleLockMs = 5000;
// The longest a run waits for another program's append.
constexpr int kLockWaitMs = 10000;

// The hash the next record names for the file's last record (empty for an empty file), what
// must go before the new record so that it starts on a line of its own, and where the chain
// the new record extends was found broken (empty when it holds).
struct Tail {
    QByteArray previousHash;
    QByteArray separator;
    QString chainBroken;
};

// The last broken record of the whole file, read piece by piece.
journalcheck::CheckResult lastBreakInFile(QFile &file, QString *error)
{
    journalcheck::ChainReader reader(false, journalcheck::ChainReader::Breaks::Last);
    if (!file.seek(0)) {
        *error = file.errorString();
        return {};
    }
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0) {
            *error = file.errorString();
            return {};
        }
        if (got == 0)
            return reader.finish();
        reader.feed(QByteArrayView(chunk).first(got));
    }
}

bool readTail(QFile &file, Tail *tail, QString *error)
{
    const qint64 size = file.size();
    if (size == 0)
        return true;
    // The last record, and the one before it, whose SHA-256 the last one names.
    qint64 chunk = 64 * 1024;
    QByteArray bytes;
    qint64 from = 0;
    qsizetype last = -1;
    qsizetype before = -1;
    for (;;) {
        from = std::max<qint64>(0, size - chunk);
        if (!file.seek(from)) {
            *error = file.errorString();
            return false;
        }
        bytes = file.read(size - from);
        if (bytes.size() != size - from) {
            *error = file.errorString();
            return false;
        }
        last = journalrecord::lastRecordStart(bytes, from == 0);
        before = last > 0 ? journalrecord::lastRecordStart(bytes.first(last), from == 0) : -1;
        if (before >= 0 || (last >= 0 && from == 0))
            break;
        chunk *= 2;
    }
    QByteArray lastRecord = bytes.sliced(last);
    if (!lastRecord.endsWith('\n')) {
        tail->separator = "\n";
        lastRecord += '\n';
    }
    tail->previousHash = journalrecord::hashOfRecordText(lastRecord);

    // The last record is checked before a new one seals it: the file's records before it are
    // each named by the record after them already.
    const qsizetype checkFrom = before >= 0 ? before : last;
    journalcheck::ChainReader reader(from + checkFrom > 0);
    reader.feed(QByteArrayView(bytes).sliced(checkFrom));
    const journalcheck::CheckResult nearEnd = reader.finish();
    if (nearEnd.holds)
        return true;
    // Broken: the whole file says which record, on which line. A run finds the break once:
    // the run after it finds the record it extends whole.
    QString readError;
    const journalcheck::CheckResult whole = lastBreakInFile(file, &readError);
    tail->chainBroken = !readError.isEmpty() || whole.holds
                            ? QStringLiteral("at its last record: %1").arg(nearEnd.why)
                            : QStringLiteral("at %1").arg(journalcheck::brokenPlace(whole));
    return true;
}

// One folder's attempt; empty text when the record is in the file and on the disk.
QString appendInFolder(const journalrecord::RunRecord &record, journalrecord::RecordPart part,
                       journalrecord::RecordLinks links, const QString &folder, QString *path,
                       QByteArray *recordHash)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be created")
            .arg(QDir::toNativeSeparators(folder));
    *path = QDir(folder).filePath(journalFileName(record.started.date()));
    const QString nativePath = QDir::toNativeSeparators(*path);
    const QFileInfo info(*path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 is not a regular file").arg(nativePath);

    // A write past the file-size limit then fails and is reported, never ends the program.
    toolkit::ignoreFileSizeLimitSignal();

    // Two programs appending at once must not both chain to the same record.
    const QString lockPath = QDir(folder).filePath(QStringLiteral("ScriptRunner.lock"));
    QLockFile lock(lockPath);
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockWaitMs)) {
        const QString nativeLock = QDir::toNativeSeparators(lockPath);
        return lock.error() == QLockFile::LockFailedError
                   ? QStringLiteral("%1 is held by another program").arg(nativeLock)
                   : QStringLiteral("the lock file %1 cannot be made").arg(nativeLock);
    }

    QFile file(*path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return QStringLiteral("%1: %2").arg(nativePath, file.errorString());
    Tail tail;
    QString error;
    if (!readTail(file, &tail, &error))
        return QStringLiteral("%1: %2").arg(nativePath, error);

    links.previousHash = tail.previousHash;
    links.chainBroken = tail.chainBroken;
    const QByteArray text = journalrecord::formatRecord(record, part, links);
    const QByteArray bytes = tail.separator + text;
    const qint64 sizeBefore = file.size();
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        // A short write sets no error of its own: the disk is full or the file at its limit.
        const QString why = written >= 0 && file.error() == QFileDevice::NoError
                                ? QStringLiteral("only %1 of the record's %2 bytes could be "
                                                 "written: the disk is full or the file too large")
                                      .arg(written)
                                      .arg(bytes.size())
                                : file.errorString();
        // Only this record's own bytes go; every earlier record stays as it was.
        file.resize(sizeBefore);
        return QStringLiteral("%1: %2").arg(nativePath, why);
    }
    if (!syncToDisk(file))
        return QStringLiteral("%1: the record could not be flushed to the disk").arg(nativePath);
    *recordHash = journalrecord::hashOfRecordText(text);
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
    r.allOrNothing = facts.allOrNothing;
    r.whatStays = facts.whatStays;
    r.stop = facts.stop;
    r.rowsAffected = facts.report.rowsAffected;
    r.messages = recordedMessages(facts);
    return r;
}

QList<journalrecord::RecordedMessage> recordedMessages(const RunFacts &facts)
{
    QList<journalrecord::RecordedMessage> messages;
    messages.reserve(facts.report.messages.size());
    for (const db::ServerMessage &m : facts.report.messages) {
        journalrecord::RecordedMessage recorded{m, std::nullopt};
        // A module's line is the module's own: it is no line of the file.
        if (m.namesBatchLine())
            recorded.fileLine =
                scriptcommand::fileLineOfBatchLine(m.line, facts.linesSent, facts.droppedLines);
        messages.append(recorded);
    }
    return messages;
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

AppendResult appendRecord(const journalrecord::RunRecord &record, journalrecord::RecordPart part,
                          const journalrecord::RecordLinks &links, const QStringList &folders)
{
    QStringList failures;
    for (const QString &folder : folders) {
        AppendResult result;
        const QString error =
            appendInFolder(record, part, links, folder, &result.path, &result.recordHash);
        if (error.isEmpty()) {
            result.earlierFolders = failures.join(QStringLiteral("; "));
            return result;
        }
        failures << error;
    }
    AppendResult result;
    result.error = QStringLiteral("The run journal could not be written (%1). The run's outcome "
                                  "stands as shown.")
                       .arg(failures.join(QStringLiteral("; ")));
    return result;
}

AppendResult appendRecord(const journalrecord::RunRecord &record, const QStringList &folders)
{
    return appendRecord(record, journalrecord::RecordPart::Whole, {}, folders);
}

void recordSending(RunFacts &facts)
{
    facts.beforeSending = appendRecord(recordOf(facts), journalrecord::RecordPart::BeforeSending,
                                       {}, journalFolders());
}

AppendResult recordRun(const RunFacts &facts)
{
    const journalrecord::RunRecord record = recordOf(facts);
    if (!facts.beforeSending || facts.beforeSending->path.isEmpty())
        return appendRecord(record, journalFolders());
    // Beside the run's first record, where a reader looks for it.
    const AppendResult &first = *facts.beforeSending;
    QStringList folders{QFileInfo(first.path).path()};
    for (const QString &folder : journalFolders()) {
        if (QDir::cleanPath(folder) != QDir::cleanPath(folders.first()))
            folders << folder;
    }
    journalrecord::RecordLinks links;
    links.runRecordHash = first.recordHash;
    AppendResult result = appendRecord(record, journalrecord::RecordPart::Outcome, links, folders);
    if (result.path == first.path)
        result.earlierFolders = first.earlierFolders;
    return result;
}

QString elsewhereNotice(const AppendResult &written)
{
    if (written.path.isEmpty() || written.earlierFolders.isEmpty())
        return QString();
    return QStringLiteral("The run journal is kept in %1, not beside the program: %2.")
        .arg(QDir::toNativeSeparators(written.path), written.earlierFolders);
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
