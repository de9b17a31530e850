// The journal's chain: each record names the SHA-256 of the one before it, so an edit or a
// removal shows at the record after it.

#include "app/journalcheck.h"
#include "app/journalrecord.h"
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
        ChainCase{"MiddleRecordEdited",
                  [](auto r) {
                      r[1].replace("Company2", "Company9");
                      return joined(r);
                  },
                  false, 2, 3},
        ChainCase{"FirstRecordEdited",
                  [](auto r) {
                      r[0].replace("Duration: 1.201 s", "Duration: 9.201 s");
                      return joined(r);
                  },
                  false, 1, 2},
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
        ChainCase{"LineAddedInsideARecord",
                  [](auto r) {
                      r[1].replace("Lines sent", "Note: fine\nLines sent");
                      return joined(r);
                  },
                  false, 2, 3},
        ChainCase{"LineBreaksTurnedToCrLf", [](auto r) { return joined(r).replace("\n", "\r\n"); },
                  false, 0, 1},
        ChainCase{"TextBeforeTheFirstRecord",
                  [](auto r) { return QByteArray("hello\n") + joined(r); }, false, 0, 1},
        // The last record has no successor to name it: its removal leaves a whole chain.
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
    records[0].replace("Company1", "CompanyX");
    const journalcheck::CheckResult result = checkJournalText(joined(records));
    ASSERT_FALSE(result.holds);
    // Record 2 starts after record 1's lines.
    EXPECT_EQ(result.brokenLine, records[0].count('\n') + 1);
    const QString text = journalcheck::describe(result, QStringLiteral("j.log"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("j.log: record 2 (line ")));
    EXPECT_TRUE(text.contains(QStringLiteral("2026-12-14T09:02:05.120+03:30")));
    EXPECT_TRUE(text.contains(QStringLiteral("edited or removed")));
    EXPECT_EQ(
        journalcheck::describe(checkJournalText(joined(chainedRecords())), QStringLiteral("j.log")),
        QStringLiteral("j.log: all 3 records hold."));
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
