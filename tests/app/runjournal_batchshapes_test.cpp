// The run journal holds every message the server sent, whatever the batch's shape: the real
// main window runs each script against the stand-in, and FreeTDS's own client `tsql` sends
// the same batch (as the server received it from the program) to a copy of the database.
// Both must see the same messages, in the same order; the journal names each one's file
// line, and the window still shows the first error and its file line.

#include "runfixture.h"
#include "tests/standin/tsqlclient.h"

#include <QRegularExpression>

namespace {

const QString kSuccess = QStringLiteral("عمليات با موفقيت انجام شد");
const QString kFailure = QStringLiteral("عمليات با موفقيت انجام نشد");
const QString kLineEquals = QStringLiteral("سطر =");

struct BatchShape {
    const char *name;
    QString script;
    // The file line of each message, in order (a PRINT's too).
    QList<int> fileLines;
};

// The messages of `output` (tsql's), each as the journal words it but without its line:
// "Msg N (severity S, ...) Line L:" and its text, or a PRINT's bare text. Its batch lines
// go to `lines` (0 for a PRINT, whose line tsql does not show).
QStringList tsqlMessages(const QString &output, QList<int> *lines)
{
    static const QRegularExpression header(
        QStringLiteral("^Msg (\\d+) \\(severity (\\d+), state \\d+\\) from [^ ]+ Line (\\d+):$"));
    QStringList found;
    const QStringList outputLines = output.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < outputLines.size(); ++i) {
        const QString &line = outputLines.at(i);
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch m = header.match(line);
        if (!m.hasMatch()) {
            found << QStringLiteral("Message 0, severity 0: %1").arg(line);
            lines->append(0);
            continue;
        }
        QString text = outputLines.value(++i).trimmed();
        if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
            text = text.mid(1, text.size() - 2);
        const int severity = m.captured(2).toInt();
        found << QStringLiteral("%1 %2, severity %3: %4")
                     .arg(severity > 10 ? QStringLiteral("Error") : QStringLiteral("Message"),
                          m.captured(1), m.captured(2), text);
        lines->append(m.captured(3).toInt());
    }
    return found;
}

// The journal's message lines without their line part; the file lines go to `lines`.
QStringList journalMessages(const QStringList &messages, QList<int> *lines)
{
    static const QRegularExpression linePart(QStringLiteral(", file line (\\d+):"));
    QStringList found;
    for (QString message : messages) {
        const QRegularExpressionMatch m = linePart.match(message);
        lines->append(m.hasMatch() ? m.captured(1).toInt() : -1);
        if (m.hasMatch())
            message.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(":"));
        found << message;
    }
    return found;
}

const QList<BatchShape> &shapes()
{
    static const QList<BatchShape> all = {
        {"DdlFirstThenTwoFailedInserts",
         "CREATE TABLE Shape1 (X INTEGER NOT NULL)\n"
         "INSERT INTO Shape1 VALUES (NULL)\n"
         "INSERT INTO Shape1 VALUES (NULL)\n",
         {2, 3}},
        {"DdlFirstThenAGoodInsertBetweenTwoFailed",
         "CREATE TABLE Shape2 (X INTEGER NOT NULL);\n"
         "INSERT INTO Shape2 VALUES (NULL);\n"
         "INSERT INTO Shape2 VALUES (1);\n"
         "INSERT INTO Shape2 VALUES (NULL);\n",
         {2, 4}},
        {"DmlFirstThatFailsThenMoreErrors",
         "INSERT INTO T VALUES (1, NULL);\n"
         "INSERT INTO T VALUES (1, 'one');\n"
         "INSERT INTO T VALUES (1, 'again');\n"
         "RAISERROR('late %d', 16, 1, 4);\n",
         {1, 3, 4}},
        {"DmlFirstThatSucceedsThenErrors",
         "INSERT INTO T VALUES (2, 'two');\n"
         "INSERT INTO T VALUES (2, 'again');\n"
         "INSERT INTO T VALUES (3, NULL);\n",
         {2, 3}},
        {"PrintBetweenErrorsAfterDdl",
         "CREATE TABLE Shape3 (X INTEGER NOT NULL);\n"
         "PRINT 'first';\n"
         "INSERT INTO Shape3 VALUES (NULL);\n"
         "PRINT N'second';\n"
         "RAISERROR('note %d', 10, 1, 5);\n"
         "RAISERROR('problem', 16, 1);\n"
         "PRINT 'last';\n",
         {2, 3, 4, 5, 6, 7}},
        {"StatementsWithoutCountsThenErrors",
         "SET NOCOUNT ON;\n"
         "INSERT INTO T VALUES (4, 'four');\n"
         "INSERT INTO T VALUES (4, 'again');\n"
         "INSERT INTO T VALUES (5, NULL);\n"
         "INSERT INTO T VALUES (6, 'six');\n",
         {3, 4}},
        {"BatchEndingErrorAfterAStatementEndingOne",
         "CREATE TABLE Shape4 (X INTEGER NOT NULL);\n"
         "INSERT INTO Shape4 VALUES (NULL);\n"
         "INSERT INTO Shape4 VALUES (CONVERT(int, 'abc'));\n"
         "INSERT INTO Shape4 VALUES (NULL);\n",
         {2, 3}},
        {"CompileErrorRunsNothing",
         "CREATE TABLE Shape5 (X INTEGER NOT NULL);\n"
         "INSERT INTO Shape5 VALUES (NULL);\n"
         "INSERT INTO Shape5 VALUES (1) (2);\n",
         {3}},
        {"ErrorsAfterManyDroppedSeparators",
         "CREATE TABLE Shape6 (X INTEGER NOT NULL)\n" + QStringLiteral("GO\n").repeated(40) +
             "INSERT INTO Shape6 VALUES (NULL)\n"
             "go\n"
             "PRINT 'between'\n" +
             QStringLiteral("  Go  \n\n").repeated(30) +
             "INSERT INTO Shape6 VALUES (NULL)\n"
             "GO\n"
             "RAISERROR('end', 16, 1)\n",
         {42, 44, 105, 107}},
    };
    return all;
}

class RunJournalBatchShapes : public RunFixture {};

TEST_F(RunJournalBatchShapes, TheJournalHoldsTheMessagesTsqlReceivesForTheSameBatch)
{
    openWindow();
    chooseCompany(1);
    for (const BatchShape &shape : shapes()) {
        SCOPED_TRACE(shape.name);
        loadScript(shape.script);
        const QStringList shown = run();
        const QList<JournalRecord> found = records(programLogs());
        ASSERT_FALSE(found.isEmpty());
        const JournalRecord &record = found.last();

        // The same batch, as the server received it, through tsql on Company2 (set up as
        // Company1, and changed by the same batches before this one).
        const QString batch = batchesIn(QStringLiteral("Company1")).last();
        QProcess tsql;
        startTsql(tsql, server, QString::fromLatin1(kLogin), QString::fromLatin1(kPassword),
                  QStringLiteral("Company2"));
        ASSERT_TRUE(tsql.waitForStarted(5000)) << tsql.errorString().toStdString();
        tsql.write((batch + QStringLiteral("\ngo\n")).toUtf8());
        tsql.closeWriteChannel();
        ASSERT_TRUE(tsql.waitForFinished(20000));
        const QString output = QString::fromUtf8(tsql.readAll())
                                   .replace(QStringLiteral("Company2"), QStringLiteral("Company1"));

        QList<int> batchLines;
        const QStringList expected = tsqlMessages(output, &batchLines);
        QList<int> fileLines;
        const QStringList journal = journalMessages(record.messages(), &fileLines);
        EXPECT_EQ(journal, expected) << output.toStdString();
        EXPECT_EQ(record.value(QStringLiteral("Server messages")),
                  QString::number(expected.size()));
        EXPECT_EQ(fileLines, shape.fileLines);

        // The window shows the first error and its file line, as before.
        const qsizetype firstError =
            expected.indexOf(QRegularExpression(QStringLiteral("Error .*")));
        ASSERT_GE(firstError, 0) << output.toStdString();
        ASSERT_EQ(shown.size(), 6) << shown.join('|').toStdString();
        EXPECT_EQ(shown.at(0), kFailure);
        EXPECT_TRUE(shown.at(2).contains(expected.at(firstError).section(QStringLiteral(": "), 1)))
            << shown.at(2).toStdString() << " / " << expected.at(firstError).toStdString();
        EXPECT_EQ(shown.at(3), kLineEquals + QStringLiteral(" %1").arg(fileLines.at(firstError)));
    }
    // Both databases were changed alike.
    EXPECT_EQ(rows("Company1"), rows("Company2"));
}

} // namespace
