#include "app/journalcheck.h"

#include "app/journalrecord.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string_view>

namespace journalcheck {

namespace {

using journalrecord::kPreviousHashField;
using journalrecord::kRecordStart;

struct RecordSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype line = 1; // 1-based line of its first line
};

bool startsRecord(QByteArrayView text, qsizetype at)
{
    return text.sliced(at).startsWith(kRecordStart);
}

// The name of the previous record as the record's last line holds it; empty when the
// record does not end with that line followed by an empty line.
QByteArrayView namedPrevious(QByteArrayView record)
{
    if (!record.endsWith("\n\n"))
        return {};
    const QByteArrayView body = record.chopped(2);
    const qsizetype lineStart = body.lastIndexOf('\n') + 1;
    const QByteArrayView last = body.sliced(lineStart);
    if (lineStart == 0 || !last.startsWith(kPreviousHashField))
        return {};
    return last.sliced(kPreviousHashField.size());
}

QString firstLineOf(QByteArrayView record)
{
    const qsizetype end = record.indexOf('\n');
    const QByteArrayView line = end < 0 ? record : record.first(end);
    return QString::fromUtf8(line.sliced(kRecordStart.size())).trimmed();
}

} // namespace

CheckResult checkJournalText(QByteArrayView text)
{
    CheckResult result;
    // Split at the lines that start a record.
    QList<RecordSpan> spans;
    qsizetype line = 1;
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        if (startsRecord(text, lineStart)) {
            if (!spans.isEmpty())
                spans.last().end = lineStart;
            spans.append({lineStart, text.size(), line});
        } else if (spans.isEmpty()) {
            result.holds = false;
            result.brokenRecord = 1;
            result.brokenLine = line;
            result.why = QStringLiteral("text stands before the first record");
            return result;
        }
        const qsizetype next = text.indexOf('\n', lineStart);
        if (next < 0)
            break;
        lineStart = next + 1;
        ++line;
    }

    QByteArray previousHash;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const QByteArrayView record = text.sliced(spans[i].begin, spans[i].end - spans[i].begin);
        const auto broken = [&](const QString &why) {
            result.holds = false;
            result.brokenRecord = int(i + 1);
            result.brokenLine = spans[i].line;
            result.why = QStringLiteral("the run of %1: %2").arg(firstLineOf(record), why);
            return result;
        };
        const QByteArrayView named = namedPrevious(record);
        if (named.isEmpty())
            return broken(QStringLiteral("it does not end with the previous record's SHA-256 "
                                         "line: it was cut short or edited"));
        if (i == 0 && named != journalrecord::kNoPreviousRecord)
            return broken(QStringLiteral("it names a record before it that the file does not "
                                         "hold: a record before it was removed"));
        if (i > 0 && named != previousHash)
            return broken(QStringLiteral("it does not name the SHA-256 of the record before it: "
                                         "that record was edited or removed"));
        previousHash = journalrecord::hashOfRecordText(record);
        result.records = int(i + 1);
    }
    return result;
}

QString describe(const CheckResult &result, const QString &path)
{
    if (result.holds && result.records == 0)
        return QStringLiteral("%1: the journal holds no records.").arg(path);
    if (result.holds && result.records == 1)
        return QStringLiteral("%1: its one record holds.").arg(path);
    if (result.holds)
        return QStringLiteral("%1: all %2 records hold.").arg(path).arg(result.records);
    return QStringLiteral("%1: record %2 (line %3) is broken: %4.")
        .arg(path)
        .arg(result.brokenRecord)
        .arg(result.brokenLine)
        .arg(result.why);
}

int checkJournalFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        const QString message =
            QStringLiteral("%1: the journal cannot be read: %2\n")
                .arg(path, QFileInfo(path).isFile() ? file.errorString()
                                                    : QStringLiteral("no such file"));
        std::fputs(message.toUtf8().constData(), stderr);
        return 1;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        std::fputs(QStringLiteral("%1: the journal cannot be read: %2\n")
                       .arg(path, file.errorString())
                       .toUtf8()
                       .constData(),
                   stderr);
        return 1;
    }
    const CheckResult result = checkJournalText(text);
    std::fputs((describe(result, path) + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
    return result.holds ? 0 : 1;
}

std::optional<int> runCommandLine(int argc, char **argv)
{
    if (argc < 2 || std::string_view(argv[1]) != "--check-journal")
        return std::nullopt;
    if (argc != 3) {
        std::fputs("usage: script-runner --check-journal FILE\n", stderr);
        return 1;
    }
    return checkJournalFile(QString::fromLocal8Bit(argv[2]));
}

} // namespace journalcheck
