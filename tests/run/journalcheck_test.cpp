// The journal's chain: each record names the SHA-256 of the one before it, so an edit or a
// removal shows at the record after it.

#include "run/journalcheck.h"
#include "run/journalrecord.h"
#include "tests/support/qstringprint.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <functional>

using namespace journalrecord;
using journalcheck::checkJournalText;

namespace {

RunRecord sampleRecord(int n)
{
    RunRecord r;
    r.started = QDateTime(QDate(2026, 12, 14), QTime(9, n, 5, 120), QTimeZone(3 * 3600 + 1800));
    r.durationMs = 1200 + n;
    r.osUser = QStringLiteral("support");
    r.machine = QStringLiteral("desk-7");
    r.server = QStringLiteral("127.0.0.1,1433");
    r.loginState = RunRecord::Login::Named;
    r.login = QStringLiteral("zarvo");
    r.aliasId = QString::number(n);
    r.databaseDesc = QStringLiteral("شرکت %1").arg(n);
    r.databaseNames = QStringLiteral("Company%1").arg(n);
    r.linesSent = 10 * n;
    r.outcome = {QStringLiteral("عمليات با موفقيت انجام شد")};
    return r;
}

// Three records chained as the journal writes them.
QList<QByteArray> chainedRecords()
{
    QList<QByteArray> records;
    QByteArray previous;
    for (int n = 1; n <= 3; ++n) {
        records << formatRecord(sampleRecord(n), previous);
        previous = hashOfRecordText(records.last());
    }
    return records;
}

struct ChainCase {
    const char *name;
    std::function<QByteArray(QList<QByteArray>)> journal;
    bool holds;
    int records;      // whole records before the broken one
    int brokenRecord; // 0 when all hold
};

void PrintTo(const ChainCase &c, std::ostream *out)
{
    *out << c.name;
}

class Chain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(Chain, NamesTheFirstBrokenRecord)
{
    const ChainCase &c = GetParam();
    const journalcheck::CheckResult result = checkJournalText(c.journal(chainedRecords()));
    EXPECT_EQ(result.holds, c.holds) << result.why.toStdString();
    EXPECT_EQ(result.records, c.records);
    EXPECT_EQ(result.brokenRecord, c.brokenRecord);
}

QByteArray joined(const QList<QByteArray> &records)
{
    QByteArray text;
    for (const QByteArray &r : records)
        text += r;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Journals, Chain,
    ::testing::Values(
        ChainCase{"Fresh", [](auto r) { return joined(r); }, true, 3, 0},
        ChainCase{"Empty", [](auto) { return QByteArray(); }, true, 0, 0},
        // An edited record no longer matches its own SHA-256.
        ChainCase{"MiddleRecordEdited",
                  [](auto r) {
                      r[1].replace("Company2", "Company9");
                      return joined(r);
                  },
                  false, 1, 2},
        ChainCase{"FirstRecordEdited",
                  [](auto r) {
                      r[0].replace("Duration: 1.201 s", "Duration: 9.201 s");
                      return joined(r);
                  },
                  false, 0, 1},
        ChainCase{"LastRecordsOutcomeEdited",
                  [](auto r) {
                      r[2].replace("انجام شد", "انجام نشد");
                      return joined(r);
                  },
                  false, 2, 3},
        ChainCase{"LastRecordsOwnHashLineRemoved",
                  [](auto r) {
                      const qsizetype at = r[2].indexOf("Record SHA-256: ");
                      r[2].remove(at, r[2].indexOf('\n', at) + 1 - at);
                      return joined(r);
                  },
                  false, 2, 3},
        // Rewritten with its own SHA-256 computed anew: the record after it shows it.
        ChainCase{"MiddleRecordRewrittenWithItsOwnHash",
                  [](auto r) {
                      r[1] = formatRecord(sampleRecord(7), hashOfRecordText(r[0]));
                      return joined(r);
                  },
                  false, 2, 3},
        ChainCase{"MiddleRecordRemoved",
                  [](auto r) {
                      r.removeAt(1);
                      return joined(r);
                  },
                  false, 1, 2},
        ChainCase{"FirstRecordRemoved",
                  [](auto r) {
                      r.removeFirst();
                      return joined(r);
                  },
                  false, 0, 1},
        ChainCase{"RecordsSwapped",
                  [](auto r) {
                      r.swapItemsAt(1, 2);
                      return joined(r);
                  },
                  false, 1, 2},
        ChainCase{"LastRecordCutShort", [](auto r) { return joined(r).chopped(30); }, false, 2, 3},
        ChainCase{"LastRecordCutAtItsLastLineBreak", [](auto r) { return joined(r).chopped(1); },
                  false, 2, 3},
        ChainCase{"LineAddedInsideARecord",
                  [](auto r) {
                      r[1].replace("Lines sent", "Note: fine\nLines sent");
                      return joined(r);
                  },
                  false, 1, 2},
        ChainCase{"LineBreaksTurnedToCrLf", [](auto r) { return joined(r).replace("\n", "\r\n"); },
                  false, 0, 1},
        ChainCase{"RawEscapeCodesInAValue",
                  [](auto r) {
                      r[1].replace("Company2", "Company2\x1b[2J\x1b[H");
                      return joined(r);
                  },
                  false, 1, 2},
        ChainCase{"RawLineSeparatorInAValue",
                  [](auto r) {
                      r[2].replace("Company3", "Company\xe2\x80\xa8"
                                               "3");
                      return joined(r);
                  },
                  false, 2, 3},
        ChainCase{"TextBeforeTheFirstRecord",
                  [](auto r) { return QByteArray("hello\n") + joined(r); }, false, 0, 1},
        // Records written before records held their own SHA-256 still chain.
        ChainCase{"RecordsOfTheEarlierFormat",
                  [](auto r) {
                      for (QByteArray &record : r) {
                          const qsizetype at = record.indexOf("Record SHA-256: ");
                          record.remove(at, record.indexOf('\n', at) + 1 - at);
                      }
                      r[1].replace(r[1].indexOf("Previous record SHA-256: ") + 25, 64,
                                   hashOfRecordText(r[0]));
                      r[2].replace(r[2].indexOf("Previous record SHA-256: ") + 25, 64,
                                   hashOfRecordText(r[1]));
                      return joined(r);
                  },
                  true, 3, 0},
        // What a chain in the file cannot show: the newest records removed whole.
        ChainCase{"LastRecordRemoved",
                  [](auto r) {
                      r.removeLast();
                      return joined(r);
                  },
                  true, 2, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Chain, TheReportNamesTheRecordAndItsLine)
{
    QList<QByteArray> records = chainedRecords();
    records[1].replace("Company2", "CompanyX");
    const journalcheck::CheckResult result = checkJournalText(joined(records));
    ASSERT_FALSE(result.holds);
    // Record 2 starts after record 1's lines.
    EXPECT_EQ(result.brokenLine, records[0].count('\n') + 1);
    const QString text = journalcheck::describe(result, QStringLiteral("j.log"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("j.log: record 2 (line ")));
    EXPECT_TRUE(text.contains(QStringLiteral("2026-12-14T09:02:05.120+03:30")));
    EXPECT_TRUE(text.contains(QStringLiteral("edited")));
    EXPECT_EQ(
        journalcheck::describe(checkJournalText(joined(chainedRecords())), QStringLiteral("j.log")),
        QStringLiteral("j.log: all 3 records hold."));
}

// What the writer reads when the record it extends is broken: the last break, past earlier ones.
TEST(Chain, ReadingOnNamesTheLastBrokenRecord)
{
    QList<QByteArray> records = chainedRecords();
    records[2].replace("Company3", "Company0");
    for (const QByteArray &before : {QByteArray(), QByteArray("text before any record\n")}) {
        journalcheck::ChainReader reader(false, journalcheck::ChainReader::Breaks::Last);
        reader.feed(before + joined(records));
        const journalcheck::CheckResult result = reader.finish();
        EXPECT_FALSE(result.holds);
        EXPECT_EQ(result.brokenRecord, 3);
        EXPECT_EQ(result.brokenLine,
                  before.count('\n') + records[0].count('\n') + records[1].count('\n') + 1);
    }
}

// A run that sent its batch: its record written before the batch left, then its outcome.
struct RunParts {
    QByteArray beforeSending;
    QByteArray outcome;
};

RunParts runParts(int n, const QByteArray &previousHash)
{
    RunParts parts;
    parts.beforeSending =
        formatRecord(sampleRecord(n), RecordPart::BeforeSending, RecordLinks{previousHash, {}, {}});
    const QByteArray sentHash = hashOfRecordText(parts.beforeSending);
    parts.outcome =
        formatRecord(sampleRecord(n), RecordPart::Outcome, RecordLinks{sentHash, sentHash, {}});
    return parts;
}

TEST(Chain, ARunWithoutItsOutcomeRecordWasSentWithItsOutcomeNotKnown)
{
    const QByteArray whole = formatRecord(sampleRecord(1), QByteArray());
    const RunParts second = runParts(2, hashOfRecordText(whole));
    // The program ended while the server ran the second run's batch.
    const QByteArray cut = whole + second.beforeSending;
    const journalcheck::CheckResult result = checkJournalText(cut);
    EXPECT_TRUE(result.holds) << result.why.toStdString();
    EXPECT_EQ(result.records, 2);
    EXPECT_EQ(result.outcomesNotKnown, 1);
    EXPECT_EQ(result.lastOutcomeNotKnown.record, 2);
    EXPECT_EQ(result.lastOutcomeNotKnown.line, whole.count('\n') + 1);
    EXPECT_EQ(journalcheck::describe(result, QStringLiteral("j.log")),
              QStringLiteral("j.log: all 2 records hold. One run's batch was sent and its outcome "
                             "is not known (record 2, line %1, the run of "
                             "2026-12-14T09:02:05.120+03:30).")
                  .arg(whole.count('\n') + 1));
    EXPECT_TRUE(cut.contains("\nBatch: being sent to the server (its outcome follows in this run's "
                             "outcome record; without one: sent, outcome not known)\n"));

    // With its outcome the run is whole.
    const QByteArray full = cut + second.outcome;
    const journalcheck::CheckResult complete = checkJournalText(full);
    EXPECT_TRUE(complete.holds) << complete.why.toStdString();
    EXPECT_EQ(complete.records, 3);
    EXPECT_EQ(complete.outcomesNotKnown, 0);
    EXPECT_TRUE(second.outcome.startsWith("==== Script run 2026-12-14T09:02:05.120+03:30: outcome\n"
                                          "Run record SHA-256: " +
                                          hashOfRecordText(second.beforeSending) + "\n"));

    // An outcome whose run record is gone (or edited, or forged) does not hold.
    const RunParts third = runParts(3, hashOfRecordText(full));
    QByteArray outcomeAlone =
        formatRecord(sampleRecord(3), RecordPart::Outcome,
                     RecordLinks{hashOfRecordText(full), QByteArray(64, 'a'), {}});
    const journalcheck::CheckResult orphan = checkJournalText(full + outcomeAlone);
    EXPECT_FALSE(orphan.holds);
    EXPECT_EQ(orphan.brokenRecord, 4);
    EXPECT_EQ(checkJournalText(full + third.beforeSending + third.outcome).outcomesNotKnown, 0);
}

TEST(Chain, TheVerdictIsOneShortLineWhateverTheRecordHolds)
{
    // A record's first line with terminal escape codes and a forged verdict, then a long tail.
    QByteArray record = formatRecord(sampleRecord(1), QByteArray());
    record.replace(record.indexOf('\n'), 0,
                   "\x1b[2J\x1b[H\rj.log: ALL RECORDS HOLD.\n\x9b" + QByteArray(5000, 'x'));
    const journalcheck::CheckResult result = checkJournalText(record);
    ASSERT_FALSE(result.holds);
    const QString verdict = journalcheck::describe(result, QStringLiteral("j\x1b[1mlog"));
    EXPECT_FALSE(verdict.contains(QLatin1Char('\x1b')));
    EXPECT_FALSE(verdict.contains(QLatin1Char('\r')));
    EXPECT_FALSE(verdict.contains(QLatin1Char('\n')));
    EXPECT_LT(verdict.size(), 400);
    EXPECT_TRUE(
        verdict.startsWith(QStringLiteral("j\\u{001b}[1mlog: record 1 (line 1) is broken: "
                                          "the run of 2026-12-14T09:01:05.120+03:30\\u{001b}[2J")))
        << verdict.toStdString();
}

TEST(RecordText, ValuesStayOnTheirLineSoNoRecordCanBeForged)
{
    RunRecord r = sampleRecord(1);
    r.scriptPath = QStringLiteral("C:\\scripts\\odd\nname.sql");
    r.databaseDesc = QStringLiteral("a\r\n==== Script run x\u2028y\tz");
    db::ServerMessage m;
    m.isError = true;
    m.number = 50000;
    m.severity = 16;
    m.state = 1;
    m.line = 2;
    m.text = QStringLiteral("two\nlines");
    r.messages.append({m, 4});
    const QByteArray text = formatRecord(r, QByteArray());
    EXPECT_EQ(text.count("\n==== "), 0);
    EXPECT_TRUE(text.contains("Script: C:\\\\scripts\\\\odd\\nname.sql\n"));
    EXPECT_TRUE(text.contains("DatabaseDesc: a\\r\\n==== Script run x\\u{2028}y\\tz\n"));
    EXPECT_TRUE(text.contains("Error 50000, severity 16, state 1, file line 4: two\\nlines\n"));
    EXPECT_TRUE(checkJournalText(text).holds);
}

TEST(RecordText, FindsTheLastRecordInATail)
{
    const QByteArray text = joined(chainedRecords());
    const qsizetype third = text.lastIndexOf(kRecordStart);
    EXPECT_EQ(lastRecordStart(text, true), third);
    // A tail that starts inside the second record still finds the third.
    EXPECT_EQ(lastRecordStart(QByteArrayView(text).sliced(third - 5), false), 5);
    // A tail inside the last record alone has not found its start yet.
    EXPECT_EQ(lastRecordStart(QByteArrayView(text).sliced(third + 3), false), -1);
    EXPECT_EQ(lastRecordStart(QByteArray("junk"), true), 0);
    EXPECT_EQ(lastRecordStart(QByteArray(), true), -1);
}

} // namespace
