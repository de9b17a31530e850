// The run on its own, without a display: the run object sends scripts to the stand-in and
// gives back one result. For the scripts the main window's tests run, the result is what the
// window showed: the same outcome lines, the same file lines, the same rows left behind.

#include "run/outcometext.h"
#include "run/scriptrun.h"
#include "tests/support/programfolderoverride.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The system's texts, copied once.
const QString kSuccess = QStringLiteral("عمليات با موفقيت انجام شد");
const QString kFailure = QStringLiteral("عمليات با موفقيت انجام نشد");
const QString kErrorEquals = QStringLiteral("خطا =");
const QString kLineEquals = QStringLiteral("سطر =");
const QString kStopped = QStringLiteral("اجراي اسكريپت به درخواست شما متوقف شد.");

using Kind = run::RunResult::Kind;
using NotSentReason = run::RunResult::NotSentReason;

// A program folder of our own and a stand-in whose login "zarvo" reaches two companies, each
// with a table of notes and, for a module's error, a trigger.
class ScriptRunFixture : public ::testing::Test {
protected:
    static constexpr const char *kLogin = "zarvo";
    static constexpr const char *kPassword = "p;w}=1";

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        server.addLogin(QString::fromLatin1(kLogin), QString::fromLatin1(kPassword),
                        QStringLiteral("master"));
        server.enableJournal();
        for (const char *company : {"Company1", "Company2"})
            server.createDatabase(
                QString::fromLatin1(company),
                QStringLiteral("CREATE TABLE T(Id INTEGER PRIMARY KEY, Note TEXT NOT NULL);"
                               "CREATE TABLE Orders(Id INTEGER PRIMARY KEY, Note TEXT);"
                               "CREATE TRIGGER trg_Orders AFTER INSERT ON Orders\n"
                               "BEGIN\n"
                               "  SELECT RAISE(ABORT, 'An order needs a note')\n"
                               "    WHERE NEW.Note IS NULL;\n"
                               "END;"));
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    // A run of `text` for Company1 through FreeTDS, the settings given (no settings file).
    run::RunInput input(const QString &text) const
    {
        run::RunInput in;
        in.script = ScriptText::fromText(text);
        in.connection.ServerName =
            server.host() + QLatin1Char(',') + QString::number(server.port());
        in.connection.LoginName = QString::fromLatin1(kLogin);
        in.connection.Password = QString::fromLatin1(kPassword);
        in.company = {QStringLiteral("1"), QStringLiteral("شرکت یک"), QStringLiteral("Company1"),
                      QString()};
        run::RunSettings settings;
        settings.driver = {QStringLiteral("FreeTDS"), db::Encryption::LoginOnly};
        in.settings = settings;
        return in;
    }

    // Starts `scriptRun` and waits for its result, with its progress signals in order.
    run::RunResult runToEnd(run::ScriptRun &scriptRun)
    {
        std::optional<run::RunResult> result;
        QEventLoop loop;
        QObject::connect(&scriptRun, &run::ScriptRun::connecting, &loop,
                         [this] { progress << QStringLiteral("connecting"); });
        QObject::connect(&scriptRun, &run::ScriptRun::sending, &loop,
                         [this] { progress << QStringLiteral("sending"); });
        QObject::connect(&scriptRun, &run::ScriptRun::finished, &loop,
                         [&](const run::RunResult &r) {
                             progress << QStringLiteral("finished");
                             result = r;
                             loop.quit();
                         });
        // A run that never ends fails the test rather than hanging it.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        scriptRun.start();
        loop.exec();
        EXPECT_TRUE(result.has_value()) << "the run never finished";
        return result.value_or(run::RunResult());
    }

    run::RunResult runToEnd(const run::RunInput &in)
    {
        run::ScriptRun scriptRun(in);
        return runToEnd(scriptRun);
    }

    QStringList notes(const char *company) const
    {
        return server.queryDatabase(QString::fromLatin1(company),
                                    QStringLiteral("SELECT Note FROM T ORDER BY Id"));
    }

    QStringList batchesReceived() const
    {
        QStringList texts;
        for (const QJsonObject &line : server.journal())
            texts << line.value(QStringLiteral("text")).toString();
        return texts;
    }

    // The journal's records as text; empty when no journal was written.
    QString journalText() const
    {
        QString text;
        const QDir logs(QDir(folder.path()).filePath(QStringLiteral("Logs")));
        for (const QString &name : logs.entryList({QStringLiteral("ScriptRunner-*.log")})) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    QTemporaryDir folder;
    ProgramFolderOverride programFolder{folder.path()};
    StandinProcess server;
    QStringList progress;
};

struct Message {
    bool isError;
    int number;
    std::optional<qsizetype> fileLine;
    QString text; // the start of its text
};

struct ScriptCase {
    const char *name;
    QString script;
    Kind kind;
    QStringList outcome; // the outcome window's lines, as the window showed them
    QStringList notesLeft;
    QList<Message> messages;
    qint64 rowsAffected;
};

void PrintTo(const ScriptCase &c, std::ostream *out)
{
    *out << c.name;
}

class ScriptRunCases : public ScriptRunFixture, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptRunCases, GivesWhatTheWindowShowedAndWhatTheServerSent)
{
    const ScriptCase &c = GetParam();
    const run::RunResult result = runToEnd(input(c.script));

    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(outcometext::outcomeLines(result), c.outcome);
    EXPECT_EQ(notes("Company1"), c.notesLeft);
    EXPECT_TRUE(notes("Company2").isEmpty());
    ASSERT_EQ(result.messages.size(), c.messages.size());
    for (qsizetype i = 0; i < c.messages.size(); ++i) {
        const journalrecord::RecordedMessage &m = result.messages.at(i);
        const Message &expected = c.messages.at(i);
        EXPECT_EQ(m.message.isError, expected.isError) << i;
        EXPECT_EQ(m.message.number, expected.number) << i;
        EXPECT_EQ(m.fileLine, expected.fileLine) << i;
        EXPECT_TRUE(m.message.text.startsWith(expected.text)) << m.message.text.toStdString();
    }
    EXPECT_EQ(result.rowsAffected, c.rowsAffected);
    EXPECT_EQ(progress, (QStringList{QStringLiteral("connecting"), QStringLiteral("sending"),
                                     QStringLiteral("finished")}));
    EXPECT_EQ(result.login->kind, db::LoginUsed::Kind::SetupFile);
    EXPECT_GE(result.durationMs, 0);

    // Both records written, the second naming the first; the outcome as the window words it.
    ASSERT_TRUE(result.sendingRecord.has_value());
    EXPECT_TRUE(result.sendingRecord->error.isEmpty()) << result.sendingRecord->error.toStdString();
    EXPECT_TRUE(result.journal.error.isEmpty()) << result.journal.error.toStdString();
    EXPECT_EQ(result.journal.path, result.sendingRecord->path);
    const QString journal = journalText();
    EXPECT_TRUE(journal.contains(QStringLiteral("Run record SHA-256: ") +
                                 QString::fromLatin1(result.sendingRecord->recordHash)));
    for (const QString &line : c.outcome)
        EXPECT_TRUE(journal.contains(QStringLiteral("Outcome: ") + line)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptRunCases,
    ::testing::Values(
        ScriptCase{"SuccessWithPrintAndRowCounts",
                   "PRINT 'starting';\n"
                   "go\n"
                   "INSERT INTO T VALUES (1, 'a');\n"
                   "INSERT INTO T VALUES (2, 'b');\n"
                   "GO\n"
                   "PRINT N'done';\n",
                   Kind::Succeeded,
                   {kSuccess},
                   {"a", "b"},
                   {{false, 0, 1, "starting"}, {false, 0, 6, "done"}},
                   2},
        // Both errors end only their statement: the batch goes on past them.
        ScriptCase{"StatementEndingErrorsAfterDroppedSeparators",
                   "INSERT INTO T VALUES (1, 'a');\n"
                   "go\n"
                   "INSERT INTO T VALUES (1, 'duplicate');\n"
                   "GO\n"
                   "\n"
                   "INSERT INTO T VALUES (2, NULL);\n"
                   "go\n"
                   "INSERT INTO T VALUES (3, 'c');\n",
                   Kind::Failed,
                   {kFailure, kErrorEquals,
                    "Violation of PRIMARY KEY constraint. Cannot insert duplicate key in object "
                    "'dbo.T'.",
                    kLineEquals + " 3"},
                   {"a", "c"},
                   {{true, 2627, 3, "Violation of PRIMARY KEY constraint"},
                    {true, 515, 6, "Cannot insert the value NULL into column 'Note'"}},
                   2},
        ScriptCase{"BatchEndingError",
                   "INSERT INTO T VALUES (1, 'a');\n"
                   "GO\n"
                   "INSERT INTO T VALUES (CAST('x7' AS int), 'bad');\n"
                   "INSERT INTO T VALUES (3, 'c');\n",
                   Kind::Failed,
                   {kFailure, kErrorEquals,
                    "Conversion failed when converting the nvarchar value 'x7' to data type int.",
                    kLineEquals + " 3"},
                   {"a"},
                   {{true, 245, 3, "Conversion failed"}},
                   1},
        // FreeTDS hands out no module name, only the trigger's own line (its RAISE, line 3 of
        // the trigger), which reads as a line of the batch: past this batch's two lines, it
        // names no line of the file.
        ScriptCase{"ModuleError",
                   "INSERT INTO T VALUES (1, 'a');\n"
                   "INSERT INTO Orders VALUES (1, NULL);\n",
                   Kind::Failed,
                   {kFailure, kErrorEquals, "An order needs a note"},
                   {"a"},
                   {{true, 50000, std::nullopt, "An order needs a note"}},
                   1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScriptRunFixture, NoLoginSendsNothingAndSaysSo)
{
    run::RunInput in = input(QStringLiteral("INSERT INTO T VALUES (1, 'x');"));
    in.connection.Password = QStringLiteral("wrong");
    const run::RunResult result = runToEnd(in);

    EXPECT_EQ(result.kind, Kind::NotSent);
    EXPECT_EQ(result.notSent, NotSentReason::NoLogin);
    EXPECT_TRUE(result.loginMessage.startsWith(
        QStringLiteral("امکان برقراري ارتباط با بانک اطلاعات وجود ندارد")))
        << result.loginMessage.toStdString();
    EXPECT_EQ(outcometext::outcomeLines(result),
              (QStringList{kFailure, kErrorEquals,
                           "The connection to the server failed: no login was accepted, so the "
                           "script was not sent."}));
    EXPECT_EQ(result.login->kind, db::LoginUsed::Kind::None);
    EXPECT_TRUE(batchesReceived().isEmpty());
    EXPECT_EQ(progress, (QStringList{"connecting", "finished"}));
    // One whole record: nothing was sent.
    EXPECT_FALSE(result.sendingRecord.has_value());
    EXPECT_TRUE(result.journal.error.isEmpty());
    EXPECT_TRUE(journalText().contains(QStringLiteral("Login: none worked")));
}

TEST_F(ScriptRunFixture, BlankScriptIsNoRun)
{
    const int connections = server.connectionCount();
    const run::RunResult result = runToEnd(input(QStringLiteral("  \n\t\n   \r\n")));

    EXPECT_EQ(result.kind, Kind::NotSent);
    EXPECT_EQ(result.notSent, NotSentReason::BlankScript);
    EXPECT_TRUE(outcometext::outcomeLines(result).isEmpty());
    EXPECT_EQ(server.connectionCount(), connections);
    EXPECT_EQ(progress, QStringList{"finished"});
    EXPECT_TRUE(journalText().isEmpty());
}

// Through a driver that keeps its default packet size (Microsoft's take none in the
// connection string), a batch past what 65,536 packets of 4,096 bytes carry is refused
// before any login.
TEST_F(ScriptRunFixture, BatchTooLargeIsRefusedBeforeAnyLogin)
{
    // 134,000,000 characters: 268,000,000 bytes of UTF-16, held as cp1256 bytes.
    QByteArray bytes(134'000'000, 'x');
    for (qsizetype i = 999; i < bytes.size(); i += 1000)
        bytes[i] = '\n';
    run::RunInput in = input(QString());
    in.script = ScriptText::fromCp1256(std::move(bytes));
    in.settings->driver.odbcDriver = QStringLiteral("ODBC Driver 18 for SQL Server");
    const int connections = server.connectionCount();
    const run::RunResult result = runToEnd(in);

    EXPECT_EQ(result.kind, Kind::NotSent);
    EXPECT_EQ(result.notSent, NotSentReason::BatchTooLarge);
    // The batch ends its last line in CR LF: 134,000 more characters than the file.
    EXPECT_EQ(result.message,
              QStringLiteral("The script is too large to send as one batch: its text takes "
                             "268,268,000 bytes, and the server takes at most 267,911,146 bytes "
                             "in one batch. Nothing was sent."));
    EXPECT_EQ(server.connectionCount(), connections);
    EXPECT_FALSE(result.login.has_value());
    EXPECT_TRUE(journalText().contains(QStringLiteral("Login: not tried")));
}

// Asked to stop while the server waits in the middle of the batch: the server stops it, what
// ran before stays, and the result says both.
TEST_F(ScriptRunFixture, StopWhileTheServerRunsTheBatchEndsItAsStopped)
{
    run::ScriptRun scriptRun(input(QStringLiteral("INSERT INTO T VALUES (1, 'before');\n"
                                                  "WAITFOR DELAY '00:00:30';\n"
                                                  "INSERT INTO T VALUES (2, 'after');\n")));
    // Stopped once the server says it waits, from this thread while the run works on its own.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (server.log().contains(QStringLiteral(" waits "))) {
            watcher.stop();
            scriptRun.stop();
        }
    });
    watcher.start();
    const run::RunResult result = runToEnd(scriptRun);

    EXPECT_TRUE(scriptRun.stopRequested());
    EXPECT_EQ(result.kind, Kind::Stopped);
    EXPECT_EQ(result.stop, db::DbQuery::StopOutcome::Acknowledged);
    const QStringList outcome = outcometext::outcomeLines(result);
    EXPECT_EQ(outcome,
              (QStringList{kFailure, kErrorEquals, kStopped,
                           "دستورهايي كه سرور پيش از توقف تمام كرده بود انجام شده مي ماند،",
                           "مگر دستورهاي تراكنشي كه باز مانده بود؛ سرور آنها را با بسته شدن "
                           "اتصال برمي گرداند."}));
    EXPECT_EQ(notes("Company1"), QStringList{"before"});
    EXPECT_EQ(server.attentions().size(), 1);
    ASSERT_TRUE(result.sendingRecord.has_value());
    EXPECT_TRUE(journalText().contains(QStringLiteral("Outcome: ") + outcome.value(3)));
    EXPECT_TRUE(journalText().contains(
        QStringLiteral("Stop: stopped at the user's request; the server acknowledged the stop")));
}

// Asked to stop before it starts: the run looks for a login (it stops between steps, not
// inside a login) and then sends nothing, and no record says that something was sent.
TEST_F(ScriptRunFixture, StopBeforeSendingSendsNothing)
{
    run::ScriptRun scriptRun(input(QStringLiteral("INSERT INTO T VALUES (1, 'x');")));
    scriptRun.stop();
    const run::RunResult result = runToEnd(scriptRun);

    EXPECT_EQ(result.kind, Kind::Stopped);
    EXPECT_EQ(result.stop, db::DbQuery::StopOutcome::BeforeSending);
    EXPECT_TRUE(batchesReceived().isEmpty());
    EXPECT_TRUE(notes("Company1").isEmpty());
    EXPECT_FALSE(result.sendingRecord.has_value());
    EXPECT_EQ(progress, (QStringList{"connecting", "finished"}));
    EXPECT_EQ(outcometext::outcomeLines(result),
              (QStringList{kFailure, kErrorEquals, kStopped,
                           "اسكريپت به سرور فرستاده نشد و چيزي تغيير نكرد."}));
}

} // namespace
