// A run all or nothing through the window (`[Run] AllOrNothing=yes`): the failure window
// says after the error's text that nothing of the script stayed, and the company's table is
// as it was; a script that commits on its own is told so; a success is committed.
#include "expectedtexts.h"
#include "runfixture.h"

#include "tests/support/qstringprint.h"

#include <QTimer>

namespace {

const QString kErrorEquals = QStringLiteral("خطا =");
const QString kLineEquals = QStringLiteral("سطر =");
const QString kStopped = QStringLiteral("اجراي اسكريپت به درخواست شما متوقف شد.");
const QString kNothingStayed =
    QStringLiteral("هيچ تغييري از اين اسكريپت در بانك اطلاعاتي باقي نماند.");

const QString kNullError = QStringLiteral(
    "Cannot insert the value NULL into column 'Note', table 'Company1.dbo.T'; column does not "
    "allow nulls. INSERT fails.");

// 60 lines, GO on every tenth; line `failing` inserts a NULL, line `commit` commits, line
// `wait` waits a minute.
QString sixtyLines(int failing, int commit = 0, int wait = 0)
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i) {
        if (i % 10 == 5)
            lines << QStringLiteral("GO");
        else if (i == failing)
            lines << QStringLiteral("INSERT INTO T VALUES (%1, NULL);").arg(i);
        else if (i == commit)
            lines << QStringLiteral("COMMIT;");
        else if (i == wait)
            lines << QStringLiteral("WAITFOR DELAY '00:01:00';");
        else
            lines << QStringLiteral("INSERT INTO T VALUES (%1, 'line %1');").arg(i);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

class AllOrNothingWindow : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        // A row from before, that every outcome must leave as it is.
        server.createDatabase(QStringLiteral("Company1"),
                              QStringLiteral("INSERT INTO T VALUES (100, 'before');"));
        writeSettings("[Run]\nAllOrNothing=yes\n", QFile::ReadOwner | QFile::WriteOwner);
        openWindow();
        chooseCompany(1);
    }
    // The company's table, each value as SQLite holds it, and its schema.
    QStringList table() const
    {
        return server.queryDatabase(QStringLiteral("Company1"),
                                    QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")) +
               server.queryDatabase(QStringLiteral("Company1"),
                                    QStringLiteral("SELECT quote(Id) || ',' || quote(Note) FROM T "
                                                   "ORDER BY Id"));
    }
};

TEST_F(AllOrNothingWindow, AFailureKeepsNothingAndSaysSo)
{
    const QStringList before = table();
    loadScript(sixtyLines(40));
    const QStringList shown = run();
    EXPECT_EQ(shown.mid(0, 4), (QStringList{expected::failureLine, kErrorEquals,
                                            kNullError + QLatin1Char(' ') + kNothingStayed,
                                            kLineEquals + QStringLiteral(" 40")}));
    EXPECT_EQ(table(), before);
    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().value(QStringLiteral("All or nothing")),
              QStringLiteral("yes (XACT_ABORT ON, one transaction begun by the program)"));
    EXPECT_EQ(found.first().value(QStringLiteral("What stays")),
              QStringLiteral("Rolled back: nothing of this script stayed in the database."));
}

TEST_F(AllOrNothingWindow, AScriptThatCommitsItselfIsToldWhatStays)
{
    loadScript(sixtyLines(40, 20));
    const QStringList shown = run();
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.at(2),
              kNullError +
                  QStringLiteral(" Rolled back what was still open; but the script ends "
                                 "transactions itself (file line 20): what it committed before the "
                                 "end, and each statement that ran outside a transaction after "
                                 "that, stays in the database."));
    // Its lines 1 to 39 stayed.
    EXPECT_EQ(rows("Company1").size(), 1 + 39 - 4 - 1);
}

TEST_F(AllOrNothingWindow, ASuccessIsCommitted)
{
    loadScript(sixtyLines(0));
    EXPECT_EQ(run(), QStringList{expected::successLine});
    EXPECT_EQ(rows("Company1").size(), 1 + 54);
    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().value(QStringLiteral("What stays")),
              QStringLiteral("Committed: what the script did stays in the database."));
}

TEST_F(AllOrNothingWindow, AStopKeepsNothingAndSaysSo)
{
    const QStringList before = table();
    loadScript(sixtyLines(0, 0, 30));
    // Once the server waits on line 30, the run is asked to stop, as the stop question's OK
    // does.
    QTimer watch;
    watch.setInterval(5);
    bool asked = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (asked || !form->awaitsServer() || !server.log().contains(QStringLiteral(" waits ")))
            return;
        asked = true;
        form->requestRunStop();
    });
    watch.start();
    const QStringList shown = run();
    EXPECT_TRUE(asked);
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.at(2), kStopped + QStringLiteral(" The server stopped the script as asked. ") +
                               kNothingStayed);
    ASSERT_TRUE(server.waitForLog(QStringLiteral("closed: client disconnected")));
    EXPECT_EQ(table(), before);
}

} // namespace
