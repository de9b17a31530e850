// `script-runner --run FILE ...`, the real program in a folder of its own beside its set-up
// file, run without a display against the stand-in: the line per company and the summary,
// the exit statuses, what reached the server and what the companies' tables hold after.
#include "connection/setupfile.h"

#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#ifndef SCRIPT_RUNNER
#error SCRIPT_RUNNER names the built program
#endif

namespace {

const QString password = QStringLiteral("Cli-Pw-5");

// What one run of the program gave.
struct Ended {
    int exitCode = -1;
    QStringList lines; // standard output, line by line
    QString errors;    // standard error
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The program finds its set-up file beside itself: a copy of it in a folder of its own.
        m_program = m_folder.filePath(QStringLiteral("script-runner"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SCRIPT_RUNNER), m_program));
        ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("Options")));

        m_server.addLogin(QStringLiteral("zarvo"), password);
        m_server.createDatabase(
            QStringLiteral("master"),
            QStringLiteral("CREATE TABLE Alias_Zarvo(AliasID INTEGER, DatabaseDesc NVARCHAR(100),"
                           " DatabaseNames NVARCHAR(100));"
                           "INSERT INTO Alias_Zarvo VALUES (1, 'First', 'Company1');"
                           "INSERT INTO Alias_Zarvo VALUES (2, 'Second', 'Company2');"
                           "INSERT INTO Alias_Zarvo VALUES (3, 'Third', 'Company3');"
                           "INSERT INTO Alias_Zarvo VALUES (4, 'Twin', 'Company3');"
                           "INSERT INTO Alias_Zarvo VALUES (5, 'Twin', 'Company1');"));
        for (const char *company : {"Company1", "Company2", "Company3"})
            m_server.createDatabase(
                QString::fromLatin1(company),
                QStringLiteral("CREATE TABLE Marks(Label NVARCHAR(100) NOT NULL);"
                               "INSERT INTO Marks VALUES ('before');"
                               "CREATE TABLE Keys(Id INTEGER CONSTRAINT PK_Keys PRIMARY KEY);%1")
                    .arg(QLatin1String(company) == QLatin1String("Company2")
                             ? QStringLiteral("INSERT INTO Keys VALUES (1);")
                             : QString()));
        m_server.enableJournal();
        QString error;
        ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
        writeSetupFile(QStringLiteral("zarvo"), password);
        writeFile(QStringLiteral("DefAlias.dat"), "2\r\n");
    }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(m_folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    void writeSetupFile(const QString &login, const QString &loginPassword) const
    {
        writeFile(QStringLiteral("InitPrg.txt"),
                  db::composeSetupFile(QStringLiteral("127.0.0.1,%1").arg(m_server.port()),
                                       QString(), login, loginPassword));
    }
    // A script file in the program's folder, its lines joined by CR LF.
    QString writeScript(const QStringList &lines) const
    {
        const QString path = m_folder.filePath(QStringLiteral("fix.sql"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        return path;
    }

    void start(QProcess &program, const QStringList &arguments) const
    {
        // No display and no platform: the command line needs neither.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_userData.path());
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(environment);
        program.start(m_program, arguments);
        ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
    }
    static Ended ended(QProcess &program)
    {
        EXPECT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        Ended result;
        result.exitCode = program.exitCode();
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        result.lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        result.errors = QString::fromUtf8(program.readAllStandardError());
        return result;
    }
    Ended run(const QStringList &arguments) const
    {
        QProcess program;
        start(program, arguments);
        return ended(program);
    }

    QStringList marks(const QString &company) const
    {
        return m_server.queryDatabase(company,
                                      QStringLiteral("SELECT Label FROM Marks ORDER BY rowid"));
    }
    // The batches that reached the companies' databases (the company list's query aside).
    QStringList batchesTo(const QString &company) const
    {
        QStringList texts;
        for (const QJsonObject &batch : m_server.journal()) {
            if (batch.value(QStringLiteral("database")).toString() == company)
                texts << batch.value(QStringLiteral("text")).toString();
        }
        return texts;
    }
    // The outcome records of the runs that sent their batch, in the run journal.
    int journalOutcomes() const
    {
        QDir logs(m_folder.filePath(QStringLiteral("Logs")));
        int count = 0;
        for (const QString &name : logs.entryList({QStringLiteral("ScriptRunner-*.log")})) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                count += int(file.readAll().count(": outcome\n"));
        }
        return count;
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_userData; // the user's own application data folder, for this test alone
    QString m_program;
    StandinProcess m_server;
};

// A line of the output, its time taken out ("in 0.35 s" -> "in T s").
QString withoutTime(QString line)
{
    static const QRegularExpression time(QStringLiteral("in \\d+\\.\\d\\d s"));
    return line.replace(time, QStringLiteral("in T s"));
}

QStringList withoutTimes(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << withoutTime(line);
    return out;
}

// The second company already holds the key the script inserts, on file line 5 once the two
// GO lines before it are counted: a duplicate key, which ends only its statement.
const QStringList keyScript = {
    "INSERT INTO Marks VALUES ('one');", "GO",
    "INSERT INTO Marks VALUES ('two');", "  go  ",
    "INSERT INTO Keys VALUES (1);",      "INSERT INTO Marks VALUES ('three');",
};
const QString duplicateKey = QStringLiteral(
    "Violation of PRIMARY KEY constraint 'PK_Keys'. Cannot insert duplicate key in object "
    "'dbo.Keys'. (file line 5).");
const QStringList allMarks = {"before", "one", "two", "three"};

TEST_F(CommandLine, RunsEveryNamedCompanyAndTellsEachOutcome)
{
    const QString script = writeScript(keyScript);
    const Ended result =
        run({"--run", script, "--company", "1", "--company", "Second", "--company", "3"});
    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_EQ(
        withoutTimes(result.lines),
        (QStringList{"[1/3] \"First\" (key 1, database Company1): succeeded in T s.",
                     "[2/3] \"Second\" (key 2, database Company2): failed in T s: " + duplicateKey,
                     "[3/3] \"Third\" (key 3, database Company3): succeeded in T s.",
                     "Summary of 3 companies: 2 succeeded (\"First\" (key 1), \"Third\" "
                     "(key 3)); 1 failed (\"Second\" (key 2))."}))
        << result.errors.toStdString();
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.toStdString();
    for (const char *company : {"Company1", "Company2", "Company3"})
        EXPECT_EQ(marks(QString::fromLatin1(company)), allMarks) << company;
    // Each got the batch once, its GO lines dropped; each run is on the journal.
    const QString batch = QStringLiteral("INSERT INTO Marks VALUES ('one');\r\n"
                                         "INSERT INTO Marks VALUES ('two');\r\n"
                                         "INSERT INTO Keys VALUES (1);\r\n"
                                         "INSERT INTO Marks VALUES ('three');\r\n");
    for (const char *company : {"Company1", "Company2", "Company3"})
        EXPECT_EQ(batchesTo(QString::fromLatin1(company)), QStringList{batch}) << company;
    EXPECT_EQ(journalOutcomes(), 3);
}

TEST_F(CommandLine, StopOnErrorStartsNoCompanyAfterAFailure)
{
    const QString script = writeScript(keyScript);
    const Ended result = run(
        {"--stop-on-error", "--run", script, "--company", "1", "--company", "2", "--company", "3"});
    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_EQ(
        withoutTimes(result.lines),
        (QStringList{"[1/3] \"First\" (key 1, database Company1): succeeded in T s.",
                     "[2/3] \"Second\" (key 2, database Company2): failed in T s: " + duplicateKey,
                     "Summary of 3 companies: 1 succeeded (\"First\" (key 1)); 1 failed "
                     "(\"Second\" (key 2)); 1 never started (\"Third\" (key 3))."}));
    EXPECT_TRUE(batchesTo(QStringLiteral("Company3")).isEmpty());
    EXPECT_EQ(marks(QStringLiteral("Company3")), QStringList{"before"});
    EXPECT_EQ(journalOutcomes(), 2);
}

TEST_F(CommandLine, WithoutACompanyRunsTheWindowsDefault)
{
    const Ended result = run({"--run", writeScript(keyScript)});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(
        withoutTimes(result.lines),
        (QStringList{"[1/1] \"Second\" (key 2, database Company2): failed in T s: " + duplicateKey,
                     "Summary of 1 company: 1 failed (\"Second\" (key 2))."}));
    EXPECT_TRUE(batchesTo(QStringLiteral("Company1")).isEmpty());
}

TEST_F(CommandLine, AJournalKeptElsewhereIsToldOnce)
{
    // A file where the program's Logs folder would be: the journal goes to the user's folder.
    writeFile(QStringLiteral("Logs"), "not a folder");
    const Ended result = run({"--run", writeScript(keyScript), "--company", "1", "--company", "3"});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(result.errors.count(QStringLiteral("The run journal is kept in ")), 1)
        << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(QDir::toNativeSeparators(m_userData.path())))
        << result.errors.toStdString();
}

// Refused before anything is sent: each its exit status and its message on standard error.
struct RefusalCase {
    const char *name;
    int exitCode;
    QString error; // %1: the program's folder, %2 the script's path
    bool connects; // whether the program reached the server at all (to read the company list)
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class Refusals : public CommandLine, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, SendNothing)
{
    const RefusalCase &c = GetParam();
    QStringList arguments = {"--run", writeScript(keyScript)};
    const QString name = QString::fromLatin1(c.name);
    if (name == QLatin1String("UnknownCompany"))
        arguments << "--company"
                  << "1"
                  << "--company"
                  << "Nine";
    if (name == QLatin1String("TwoCompaniesWithOneName"))
        arguments << "--company"
                  << "Twin";
    if (name == QLatin1String("NoLogin"))
        writeSetupFile(QStringLiteral("zarvo"), QStringLiteral("wrong"));
    if (name == QLatin1String("ScriptWithANul"))
        writeFile(QStringLiteral("fix.sql"),
                  QByteArray("INSERT INTO Marks VALUES ('a');\r\nX\0Y\r\n", 38));
    if (name == QLatin1String("ScriptMissing"))
        arguments[1] = m_folder.filePath(QStringLiteral("none.sql"));
    if (name == QLatin1String("SetupFileMissing")) {
        ASSERT_TRUE(QFile::remove(m_folder.filePath(QStringLiteral("InitPrg.txt"))));
    }
    if (name == QLatin1String("UsageError"))
        arguments << "--all-companies"
                  << "--company"
                  << "1";

    const Ended result = run(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(result.lines.isEmpty()) << result.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(result.errors.startsWith(
        QString(c.error)
            .replace(QLatin1String("%1"), QDir::toNativeSeparators(m_folder.path()))
            .replace(QLatin1String("%2"), arguments[1])))
        << result.errors.toStdString();
    for (const char *company : {"Company1", "Company2", "Company3"})
        EXPECT_TRUE(batchesTo(QString::fromLatin1(company)).isEmpty()) << company;
    if (!c.connects) {
        EXPECT_EQ(m_server.connectionCount(), 0);
    }
    EXPECT_EQ(journalOutcomes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        RefusalCase{"UnknownCompany", 2,
                    "No company has the key or the name \"Nine\". Nothing was sent.\n", true},
        RefusalCase{"TwoCompaniesWithOneName", 2,
                    "\"Twin\" fits 2 companies: \"Twin\" (key 4), \"Twin\" (key 5). Name the one "
                    "you mean by a key that only it has. Nothing was sent.\n",
                    true},
        RefusalCase{"NoLogin", 3,
                    "No login was accepted by the server: the set-up file's login, the fallback "
                    "login and integrated security were refused. Run Setup.exe to set the "
                    "connection up. Nothing was sent.\n",
                    true},
        RefusalCase{"ScriptWithANul", 4, "The script %2 was refused: ", false},
        RefusalCase{"ScriptMissing", 4, "The script %2 was refused: ", false},
        RefusalCase{"SetupFileMissing", 5,
                    "File Not Found InitPrg.txt: the set-up file %1/InitPrg.txt is missing. "
                    "Nothing was sent.\n",
                    false},
        RefusalCase{"UsageError", 2, "--all-companies and --company exclude each other.\n", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommandLine, HelpPrintsTheUsage)
{
    const Ended result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_FALSE(result.lines.isEmpty());
    EXPECT_EQ(result.lines.first(),
              QStringLiteral("Usage: script-runner --run FILE [--company NAME]... "
                             "[--all-companies]"));
    EXPECT_EQ(m_server.connectionCount(), 0);
}

// The connection on which the stand-in runs a batch for `company`, once it has logged in.
QString runConnection(const StandinProcess &server, const QString &company)
{
    if (!server.waitForLog(QStringLiteral(" to %1\n").arg(company)))
        return {};
    QRegularExpression pattern(
        QStringLiteral("connection (\\d+) logged in as \\S+ to %1\n").arg(company));
    const QRegularExpressionMatch match = pattern.match(server.log());
    return match.hasMatch() ? match.captured(1) : QString();
}

TEST_F(CommandLine, CtrlCStopsTheCompanyRunningAndStartsNoOther)
{
    const QString script =
        writeScript({"INSERT INTO Marks VALUES ('one');", "WAITFOR DELAY '00:00:02';",
                     "INSERT INTO Marks VALUES ('two');"});
    QProcess program;
    start(program, {"--run", script, "--company", "1", "--company", "2", "--company", "3"});
    const QString connection = runConnection(m_server, QStringLiteral("Company2"));
    ASSERT_FALSE(connection.isEmpty()) << m_server.log().toStdString();
    ASSERT_TRUE(m_server.waitForLog(QStringLiteral("connection %1 waits").arg(connection)))
        << m_server.log().toStdString();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGINT), 0);
    const Ended result = ended(program);
    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    ASSERT_EQ(result.lines.size(), 3) << result.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(withoutTime(result.lines[0]),
              QStringLiteral("[1/3] \"First\" (key 1, database Company1): succeeded in T s."));
    EXPECT_TRUE(withoutTime(result.lines[1])
                    .startsWith(QStringLiteral(
                        "[2/3] \"Second\" (key 2, database Company2): stopped in T s: ")))
        << result.lines[1].toStdString();
    EXPECT_EQ(result.lines[2],
              QStringLiteral("Summary of 3 companies: 1 succeeded (\"First\" (key 1)); 1 stopped "
                             "(\"Second\" (key 2)); 1 never started (\"Third\" (key 3))."));
    // What the server finished before the stop stays; the third company got nothing.
    EXPECT_EQ(marks(QStringLiteral("Company2")), (QStringList{"before", "one"}));
    EXPECT_TRUE(batchesTo(QStringLiteral("Company3")).isEmpty());
    EXPECT_EQ(m_server.attentions().size(), 1);
}

// All or nothing on the command line: a script of 60 lines whose line 40 fails.
QStringList sixtyLines(int failingLine, int commitLine = 0, int waitLine = 0)
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i) {
        if (i % 10 == 5)
            lines << QStringLiteral("GO");
        else if (i == failingLine)
            lines << QStringLiteral("INSERT INTO Marks VALUES (NULL);");
        else if (i == commitLine)
            lines << QStringLiteral("COMMIT;");
        else if (i == waitLine)
            lines << QStringLiteral("WAITFOR DELAY '00:01:00';");
        else
            lines << QStringLiteral("INSERT INTO Marks VALUES ('line %1');").arg(i);
    }
    return lines;
}

// The company's tables, every value quoted as SQLite holds it, and its schema.
QStringList tablesOf(const StandinProcess &server, const QString &company)
{
    return server.queryDatabase(
               company, QStringLiteral("SELECT type || ' ' || name || ' ' || ifnull(sql, '') "
                                       "FROM sqlite_master ORDER BY name")) +
           server.queryDatabase(company, QStringLiteral("SELECT quote(rowid) || ',' || "
                                                        "quote(Label) FROM Marks ORDER BY rowid")) +
           server.queryDatabase(company, QStringLiteral("SELECT quote(Id) FROM Keys ORDER BY Id"));
}

const QString nullError = QStringLiteral(
    "Cannot insert the value NULL into column 'Label', table 'Company1.dbo.Marks'; column does "
    "not allow nulls. INSERT fails. (file line 40).");

TEST_F(CommandLine, AllOrNothingLeavesTheTablesAsTheyWereWhenTheScriptFails)
{
    const QStringList before = tablesOf(m_server, QStringLiteral("Company1"));
    const Ended result =
        run({"--all-or-nothing", "--run", writeScript(sixtyLines(40)), "--company", "1"});
    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    ASSERT_EQ(result.lines.size(), 2);
    EXPECT_EQ(withoutTime(result.lines[0]),
              "[1/1] \"First\" (key 1, database Company1): failed in T s: " + nullError +
                  " Rolled back: nothing of this script stayed in the database.");
    EXPECT_EQ(tablesOf(m_server, QStringLiteral("Company1")), before);
}

TEST_F(CommandLine, AllOrNothingSaysWhatTheScriptsOwnCommitKept)
{
    const Ended result =
        run({"--all-or-nothing", "--run", writeScript(sixtyLines(40, 20)), "--company", "1"});
    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    ASSERT_EQ(result.lines.size(), 2);
    EXPECT_EQ(withoutTime(result.lines[0]),
              "[1/1] \"First\" (key 1, database Company1): failed in T s: " + nullError +
                  " Rolled back what was still open; but the script ends transactions itself "
                  "(file line 20): what it committed before the end, and each statement that "
                  "ran outside a transaction after that, stays in the database.");
    // Lines 1 to 39 stayed: those before its COMMIT in the program's transaction, the rest
    // each committed on its own.
    QStringList kept = {"before"};
    for (int i = 1; i < 40; ++i) {
        if (i % 10 != 5 && i != 20)
            kept << QStringLiteral("line %1").arg(i);
    }
    EXPECT_EQ(marks(QStringLiteral("Company1")), kept);
}

TEST_F(CommandLine, AllOrNothingStoppedKeepsNothing)
{
    const QStringList before = tablesOf(m_server, QStringLiteral("Company1"));
    QProcess program;
    start(program, {"--all-or-nothing", "--run", writeScript(sixtyLines(0, 0, 30)), "--company",
                    "1", "--company", "2"});
    const QString connection = runConnection(m_server, QStringLiteral("Company1"));
    ASSERT_FALSE(connection.isEmpty()) << m_server.log().toStdString();
    ASSERT_TRUE(m_server.waitForLog(QStringLiteral("connection %1 waits").arg(connection)));
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGINT), 0);
    const Ended result = ended(program);
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_EQ(result.lines.size(), 2) << result.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(result.lines[0].endsWith(
        QStringLiteral(" Rolled back: nothing of this script stayed in the database.")))
        << result.lines[0].toStdString();
    EXPECT_TRUE(m_server.waitForLog(QStringLiteral("connection %1 closed").arg(connection)));
    EXPECT_EQ(tablesOf(m_server, QStringLiteral("Company1")), before);
    EXPECT_TRUE(batchesTo(QStringLiteral("Company2")).isEmpty());
}

TEST_F(CommandLine, AllOrNothingCommitsASuccess)
{
    const Ended result =
        run({"--all-or-nothing", "--run", writeScript(sixtyLines(0)), "--company", "1"});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    ASSERT_EQ(result.lines.size(), 2);
    EXPECT_EQ(withoutTime(result.lines[0]),
              QStringLiteral("[1/1] \"First\" (key 1, database Company1): succeeded in T s. "
                             "Committed: what the script did stays in the database."));
    EXPECT_EQ(marks(QStringLiteral("Company1")).size(), 1 + 54);
}

} // namespace
