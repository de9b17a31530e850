#include "run/journalcheck.h"

#include "run/journalrecord.h"
#include "toolkit/boundedfile.h"
#include "toolkit/console.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace journalcheck {

namespace {

using journalrecord::kBatchBeingSent;
using journalrecord::kOutcomeTitleEnd;
using journalrecord::kOwnHashField;
using journalrecord::kPreviousHashField;
using journalrecord::kRecordStart;
using journalrecord::kRunRecordField;

// The bytes of a line kept to read its field: every line the check reads is far shorter;
// a longer one is hashed and passed, never held.
constexpr qsizetype kKeptLineBytes = 512;
// The bytes that tell whether a line starts a record or holds the record's own SHA-256: a
// line's bytes are held until these are known, since they go to a different record's hash.
constexpr qsizetype kDecidingBytes = std::max(kRecordStart.size(), kOwnHashField.size());
// The longest record title and path a verdict prints.
constexpr qsizetype kTitleChars = 60;
constexpr qsizetype kPathChars = 300;

bool mustBeEscaped(char32_t c)
{
    // The program's own escaped controls, the other C1 controls (a terminal may take them for
    // commands) and the marks that reorder text on screen.
    return journalrecord::isControlEscapedInValues(c) || (c >= 0x80 && c <= 0x9f) ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

ChainReader::ChainReader(bool midFile, Breaks breaks) : m_midFile(midFile), m_breaks(breaks) {}

void ChainReader::feed(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && !m_stopped) {
        const qsizetype end = bytes.indexOf('\n');
        if (end < 0) {
            takeLine(bytes, false);
            return;
        }
        takeLine(bytes.first(end), true);
        bytes = bytes.sliced(end + 1);
    }
}

void ChainReader::takeLine(QByteArrayView piece, bool ends)
{
    const qsizetype before = m_lineLength;
    if (m_line.size() < kKeptLineBytes)
        m_line.append(piece.first(std::min(piece.size(), kKeptLineBytes - m_line.size())));
    m_lineLength += piece.size();
    if (!m_lineDecided) {
        if (m_lineLength < kDecidingBytes && !ends)
            return; // held in m_line until its kind is known
        decideLine();
        if (m_stopped)
            return;
        feedHashes(QByteArrayView(m_line).first(before));
    }
    feedHashes(piece);
    if (ends) {
        feedHashes("\n");
        lineEnded();
    }
}

void ChainReader::decideLine()
{
    m_lineDecided = true;
    if (m_line.startsWith(kRecordStart)) {
        if (m_inRecord)
            closeRecord();
        if (!m_stopped)
            openRecord();
        return;
    }
    if (!m_inRecord) {
        if (m_result.holds) {
            m_record.place.record = 1;
            m_record.place.line = m_lineNumber;
            fail(QStringLiteral("text stands before the first record"));
        }
        return;
    }
    if (m_line.startsWith(kOwnHashField) && m_bodyOpen) {
        m_record.computedOwnHash = m_bodyHash->result().toHex();
        m_bodyOpen = false;
    }
}

void ChainReader::openRecord()
{
    m_inRecord = true;
    m_record = Record{};
    m_record.place.record = m_recordsSeen + 1;
    m_record.place.line = m_lineNumber;
    m_recordHash.emplace();
    m_bodyHash.emplace();
    m_bodyOpen = true;
}

void ChainReader::feedHashes(QByteArrayView bytes)
{
    // Text before the first record belongs to no record (read on only for Breaks::Last).
    if (bytes.isEmpty() || !m_inRecord)
        return;
    m_recordHash->addData(bytes);
    if (m_bodyOpen)
        m_bodyHash->addData(bytes);
    checkControls(bytes);
}

void ChainReader::checkControls(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        char32_t found = 0;
        if ((b < 0x20 && b != '\n') || b == 0x7f)
            found = b;
        // U+0085 is C2 85 in UTF-8; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
        else if (b == 0x85 && static_cast<unsigned char>(m_recent[1]) == 0xc2)
            found = 0x85;
        else if ((b == 0xa8 || b == 0xa9) && static_cast<unsigned char>(m_recent[0]) == 0xe2 &&
                 static_cast<unsigned char>(m_recent[1]) == 0x80)
            found = b == 0xa8 ? 0x2028 : 0x2029;
        m_recent[0] = m_recent[1];
        m_recent[1] = byte;
        if (found != 0 && m_record.rawControlLine == 0) {
            m_record.rawControlLine = m_lineNumber;
            m_record.rawControl = found;
        }
    }
}

void ChainReader::lineEnded()
{
    Record &r = m_record;
    const bool whole = m_lineLength <= kKeptLineBytes;
    const QByteArrayView line = m_line;
    const auto valueAfter = [&line](QByteArrayView field) {
        return line.sliced(field.size()).toByteArray();
    };
    if (m_lineNumber == r.place.line) {
        QByteArrayView title = line.sliced(kRecordStart.size());
        if (whole && title.endsWith(kOutcomeTitleEnd)) {
            r.outcome = true;
            title.chop(kOutcomeTitleEnd.size());
        }
        r.place.title = QString::fromUtf8(title);
    } else if (whole && line == kBatchBeingSent) {
        r.beforeSending = true;
    } else if (whole && line.startsWith(kRunRecordField)) {
        r.runRecordHash = valueAfter(kRunRecordField);
    } else if (whole && line.startsWith(kOwnHashField)) {
        r.ownHash = valueAfter(kOwnHashField);
    }
    using End = Record::End;
    if (whole && line.startsWith(kPreviousHashField)) {
        r.previous = valueAfter(kPreviousHashField);
        r.end = End::PreviousLine;
    } else {
        r.end = r.end == End::PreviousLine && m_lineLength == 0 ? End::PreviousLineThenEmpty
                                                                : End::Open;
    }
    m_line.clear();
    m_lineLength = 0;
    m_lineDecided = false;
    ++m_lineNumber;
}

void ChainReader::closeRecord()
{
    const Record &r = m_record;
    m_inRecord = false;
    // Mid-file, the first record is read for its SHA-256 alone: it is the one the next names.
    if (!(m_midFile && m_recordsSeen == 0))
        judgeRecord();
    if (m_stopped)
        return;
    // Reading on past a broken record, the chain goes on from the record as it stands.
    m_previousHash = m_recordHash->result().toHex();
    m_seenOwnHash = m_seenOwnHash || r.ownHash.has_value();
    if (r.beforeSending && !m_midFile)
        m_awaitingOutcome.insert(m_previousHash, r.place);
    ++m_recordsSeen;
    if (m_result.holds)
        m_result.records = m_recordsSeen;
}

void ChainReader::judgeRecord()
{
    const Record &r = m_record;
    if (r.rawControlLine != 0)
        return fail(QStringLiteral("its line %1 holds the control character U+%2 unescaped, "
                                   "which the program never writes: it was edited")
                        .arg(r.rawControlLine)
                        .arg(uint(r.rawControl), 4, 16, QLatin1Char('0')));
    if (r.end != Record::End::PreviousLineThenEmpty)
        return fail(QStringLiteral("it does not end with the previous record's SHA-256 line: it "
                                   "was cut short or edited"));
    if (r.ownHash && *r.ownHash != r.computedOwnHash)
        return fail(QStringLiteral("its text does not match its own SHA-256: it was edited after "
                                   "it was written"));
    if (!r.ownHash && m_seenOwnHash)
        return fail(QStringLiteral("it lacks the SHA-256 line of its own that every record after "
                                   "an earlier one has: it was edited"));
    const bool firstOfFile = m_recordsSeen == 0 && !m_midFile;
    if (firstOfFile && r.previous != journalrecord::kNoPreviousRecord)
        return fail(QStringLiteral("it names a record before it that the file does not hold: a "
                                   "record before it was removed"));
    if (m_recordsSeen > 0 && r.previous != m_previousHash)
        return fail(QStringLiteral("it does not name the SHA-256 of the record before it: that "
                                   "record was edited or removed"));
    if (r.outcome && !m_midFile && m_awaitingOutcome.remove(r.runRecordHash) == 0)
        return fail(QStringLiteral("it is the outcome of a run record the file does not hold: "
                                   "that record was edited or removed"));
}

void ChainReader::fail(const QString &why)
{
    m_stopped = m_breaks == Breaks::First;
    m_result.holds = false;
    m_result.brokenRecord = m_record.place.record;
    m_result.brokenLine = m_record.place.line;
    m_result.brokenTitle = m_record.place.title;
    m_result.why = why;
}

CheckResult ChainReader::finish()
{
    if (!m_stopped && (m_lineLength > 0 || m_lineDecided)) {
        // A last line without its line break.
        const qsizetype held = m_lineLength;
        if (!m_lineDecided) {
            decideLine();
            if (!m_stopped)
                feedHashes(QByteArrayView(m_line).first(held));
        }
        m_record.end = Record::End::Open;
    }
    if (!m_stopped && m_inRecord)
        closeRecord();
    m_stopped = true;
    if (m_result.holds) {
        m_result.outcomesNotKnown = int(m_awaitingOutcome.size());
        for (const RecordPlace &place : std::as_const(m_awaitingOutcome)) {
            if (place.record > m_result.lastOutcomeNotKnown.record)
                m_result.lastOutcomeNotKnown = place;
        }
    }
    return m_result;
}

CheckResult checkJournalText(QByteArrayView text)
{
    ChainReader reader;
    reader.feed(text);
    return reader.finish();
}

QString printable(const QString &text, qsizetype maxChars)
{
    QString out;
    qsizetype i = 0;
    for (; i < text.size() && out.size() < maxChars; ++i) {
        const char16_t u = text.at(i).unicode();
        if (mustBeEscaped(u))
            out += QStringLiteral("\\u{%1}").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += text.at(i);
    }
    if (i < text.size() || out.size() > maxChars) {
        out.truncate(maxChars);
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
        out += QChar(0x2026);
    }
    return out;
}

namespace {

QString runOf(const QString &title)
{
    return title.isEmpty() ? QString()
                           : QStringLiteral(", the run of ") + printable(title, kTitleChars);
}

} // namespace

QString brokenPlace(const CheckResult &result)
{
    return QStringLiteral("record %1 (line %2)%3: %4")
        .arg(result.brokenRecord)
        .arg(result.brokenLine)
        .arg(runOf(result.brokenTitle), result.why);
}

QString describe(const CheckResult &result, const QString &path)
{
    const QString file = printable(path, kPathChars);
    if (!result.holds)
        return QStringLiteral("%1: record %2 (line %3) is broken%4: %5.")
            .arg(file)
            .arg(result.brokenRecord)
            .arg(result.brokenLine)
            .arg(result.brokenTitle.isEmpty()
                     ? QString()
                     : QStringLiteral(": the run of ") + printable(result.brokenTitle, kTitleChars),
                 result.why);
    QString verdict;
    if (result.records == 0)
        verdict = QStringLiteral("%1: the journal holds no records.").arg(file);
    else if (result.records == 1)
        verdict = QStringLiteral("%1: its one record holds.").arg(file);
    else
        verdict = QStringLiteral("%1: all %2 records hold.").arg(file).arg(result.records);
    const RecordPlace &last = result.lastOutcomeNotKnown;
    const QString place = QStringLiteral("record %1, line %2%3")
                              .arg(last.record)
                              .arg(last.line)
                              .arg(runOf(last.title));
    if (result.outcomesNotKnown == 1)
        verdict += QStringLiteral(" One run's batch was sent and its outcome is not known (%1).")
                       .arg(place);
    else if (result.outcomesNotKnown > 1)
        verdict += QStringLiteral(" %1 runs' batches were sent and their outcomes are not known "
                                  "(the last: %2).")
                       .arg(result.outcomesNotKnown)
                       .arg(place);
    return verdict;
}

QString chainLimits()
{
    return QStringLiteral(
        "The chain in the file shows records edited, removed, reordered or cut short; it cannot "
        "show the newest records removed whole, or records rewritten with their SHA-256 lines "
        "computed anew by someone who can write the journal's folder.");
}

int checkJournalFile(const QString &path)
{
    const QString file = printable(path, kPathChars);
    const auto cannotRead = [&file](const QString &why) {
        toolkit::printText(stderr, QStringLiteral("%1: the journal cannot be read: %2.\n")
                                       .arg(file, printable(why, kPathChars)));
        return 1;
    };
    QFile journal;
    QString reason;
    if (!toolkit::openRegularFile(journal, path, &reason)) {
        const QFileInfo info(path);
        if (info.exists() && !info.isFile())
            return cannotRead(QStringLiteral("it is not a regular file"));
        if (!info.exists() && !info.isSymLink())
            return cannotRead(QStringLiteral("no such file"));
        return cannotRead(reason);
    }
    ChainReader reader;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = journal.read(chunk.data(), chunk.size());
        if (got < 0)
            return cannotRead(journal.errorString());
        if (got == 0)
            break;
        reader.feed(QByteArrayView(chunk).first(got));
    }
    const CheckResult result = reader.finish();
    toolkit::printText(stdout, describe(result, path) + QLatin1Char('\n') + chainLimits() +
                                   QLatin1Char('\n'));
    return result.holds ? 0 : 1;
}

std::optional<int> runCommandLine(int argc, char **argv)
{
    const QStringList arguments = toolkit::commandLineArguments(argc, argv);
    if (arguments.size() < 2 || arguments.at(1) != QLatin1String("--check-journal"))
        return std::nullopt;
    // A window program on Windows: its answer goes to the command prompt it was started from.
    toolkit::attachToParentConsole();
    if (arguments.size() != 3) {
        toolkit::printText(stderr, QStringLiteral("usage: script-runner --check-journal FILE\n"));
        return 1;
    }
    return checkJournalFile(arguments.at(2));
}

} // namespace journalcheck
