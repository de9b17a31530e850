// The run journal holds every message the server sent for the batch, each on its file line,
// and the facts of the file as the loader read it: through the real main window against the
// stand-in.

#include "runfixture.h"
#include "toolkit/codepage.h"

#include <QCryptographicHash>

namespace {

const QString kSuccess = QStringLiteral("عمليات با موفقيت انجام شد");
const QString kFailure = QStringLiteral("عمليات با موفقيت انجام نشد");
const QString kLineEquals = QStringLiteral("سطر =");

class RunJournalMessages : public RunFixture {};

TEST_F(RunJournalMessages, ASuccessKeepsThePrintOutputOnItsFileLines)
{
    openWindow();
    chooseCompany(1);
    loadScript(QStringLiteral("PRINT 'starting';\n"
                              "go\n"
                              "INSERT INTO T VALUES (1, 'a');\n"
                              "RAISERROR('note %d', 10, 1, 7);\n"
                              "GO\n"
                              "PRINT N'done';\n"));
    EXPECT_EQ(run(), QStringList{kSuccess});

    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    const JournalRecord &r = found.first();
    EXPECT_EQ(r.value(QStringLiteral("Server messages")), QStringLiteral("3"));
    const QStringList messages = r.messages();
    ASSERT_EQ(messages.size(), 3) << r.lines.join('\n').toStdString();
    EXPECT_EQ(messages.at(0), QStringLiteral("Message 0, severity 0, file line 1: starting"));
    EXPECT_TRUE(messages.at(1).startsWith(QStringLiteral("Message ")));
    EXPECT_TRUE(messages.at(1).endsWith(QStringLiteral(", file line 4: note 7")))
        << messages.at(1).toStdString();
    EXPECT_EQ(messages.at(2), QStringLiteral("Message 0, severity 0, file line 6: done"));
    EXPECT_EQ(r.value(QStringLiteral("Rows affected")), QStringLiteral("1"));
}

TEST_F(RunJournalMessages, AFailureKeepsEveryErrorOnItsFileLineAcrossDroppedSeparators)
{
    openWindow();
    chooseCompany(1);
    loadScript(QStringLiteral("INSERT INTO T VALUES (1, 'a');\n"
                              "go\n"
                              "INSERT INTO T VALUES (1, 'duplicate');\n"
                              "GO\n"
                              "\n"
                              "INSERT INTO T VALUES (2, NULL);\n"
                              "go\n"
                              "INSERT INTO T VALUES (3, 'c');\n"));
    const QStringList shown = run();
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown.at(0), kFailure);
    // Statement-ending errors: the batch went on past both.
    EXPECT_EQ(rows("Company1"), (QStringList{"a", "c"}));

    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    const JournalRecord &r = found.first();
    EXPECT_EQ(r.values(QStringLiteral("Outcome")), shown.first(4));
    const QStringList errors = r.messages().filter(QRegularExpression(QStringLiteral("^Error ")));
    ASSERT_EQ(errors.size(), 2) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("Error 2627, severity ")));
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral(", file line 3: ")));
    EXPECT_TRUE(errors.at(1).startsWith(QStringLiteral("Error 515, severity ")));
    EXPECT_TRUE(errors.at(1).contains(QStringLiteral(", file line 6: ")));
    EXPECT_EQ(r.value(QStringLiteral("Rows affected")), QStringLiteral("2"));
}

TEST_F(RunJournalMessages, TheChosenFilesPathSizeHashAndEncodingAreRecorded)
{
    openWindow();
    chooseCompany(2);
    bool encoded = false;
    const QByteArray bytes = toolkit::toCp1256(
        QStringLiteral("INSERT INTO T VALUES (1, N'مشتري');\r\nGO\r\n"), &encoded);
    ASSERT_TRUE(encoded);
    const QString path = chooseFile(bytes);
    EXPECT_EQ(run(), QStringList{kSuccess});

    const QList<JournalRecord> found = records(programLogs());
    ASSERT_EQ(found.size(), 1);
    const JournalRecord &r = found.first();
    EXPECT_EQ(r.value(QStringLiteral("Script")), QDir::toNativeSeparators(path));
    EXPECT_EQ(r.value(QStringLiteral("Script size")), QStringLiteral("%1 bytes").arg(bytes.size()));
    EXPECT_EQ(
        r.value(QStringLiteral("Script SHA-256")),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(r.value(QStringLiteral("Script encoding")), QStringLiteral("windows-1256"));
}

} // namespace
