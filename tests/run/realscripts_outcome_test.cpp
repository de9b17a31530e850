// Each public script of ../shared/realscripts through the program's run path: loaded as the
// program loads a file, made into its one batch (GO lines dropped), sent by the database
// service over unixODBC and FreeTDS to a stand-in with a fresh, empty database. The outcome
// is SQL Server's for that batch: success and every row the script inserts, or the first
// error SQL Server would give, its number and its file line. Where the stand-in cannot run
// what SQL Server would, the case names the form and the stand-in's own refusal at its line
// (standin/README.md lists them); nothing of such a batch runs.
#include "connection/dberror.h"
#include "connection/dbquery.h"
#include "run/scriptcommand.h"
#include "script/scriptfile.h"
#include "tests/support/outsidetexts.h"
#include "tests/support/programfolderoverride.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"
#include "toolkit/programfolder.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ScriptCase {
    const char *file;
    // The first error the stand-in sends (0: the script succeeds) and the file line the
    // program names for it; SQL Server's own, unless `standinCannot` says otherwise.
    int number;
    int fileLine;
    // Whether nothing of the batch ran (a compile error, or a failing first statement).
    bool nothingRuns;
    // Empty when the stand-in gives SQL Server's outcome; else the form it cannot run and
    // what SQL Server gives instead.
    const char *standinCannot;
};

void PrintTo(const ScriptCase &c, std::ostream *out)
{
    *out << c.file;
}

// With the GO lines dropped, a script whose CREATE VIEW, PROCEDURE, TRIGGER or SCHEMA does
// not begin the file is refused by SQL Server's parser (111) and nothing of it runs.
const QList<ScriptCase> &cases()
{
    static const QList<ScriptCase> all = {
        {"01_pubs_instpubs.sql", 111, 308, true, ""},
        {"02_chinook_sqlserver.sql", 102, 19, true,
         "the IF's condition reads master.dbo.sysdatabases (a three-part name), its block ALTER "
         "and DROP DATABASE: SQL Server runs the whole script (it makes and fills the database "
         "Chinook)"},
        {"03_awdw_instawdbdw.sql", 102, 39, true, ""}, // :setvar
        {"04_wwi_pds100_people.sql", 102, 4, true,
         "DECLARE @v type = value: SQL Server runs the declarations and fails at line 7 with "
         "208, Invalid object name 'Application.People'"},
        {"05_wwi_vehiclelocation.sql", 111, 25, true, ""}, // CREATE SCHEMA
        {"06_elmah_sqlserver.sql", 111, 128, true, ""},    // CREATE PROCEDURE
        {"07_quartz_schema_10_to_20.sql", 102, 37, true,
         "ALTER TABLE ... ALTER COLUMN: SQL Server's first error is 3701 at line 30 (the "
         "table the migration drops does not exist; the batch goes on)"},
        {"08_tadbir_sys_testdata.sql", 1088, 4, true, ""},    // SET IDENTITY_INSERT [Auth].[User]
        {"09_tadbir_fixarabicletters.sql", 208, 2, true, ""}, // [Finance].[Account]
        {"10_iran_provinces.sql", 0, 0, false, ""},
        {"11_iran_provinces_cp1256.sql", 0, 0, false, ""},
        {"12_chinook_adapted.sql", 0, 0, false, ""},
        {"13_chinook_adapted_notrack.sql", 1088, 211, false, ""}, // CREATE INDEX on Track
        {"14_iran_provinces_arrow_comment.sql", 0, 0, false, ""},
        {"instnwnd.sql", 111, 382, true, ""}, // CREATE VIEW
    };
    return all;
}

// Rows per table that the script's INSERT statements write: `INSERT [INTO] name ... VALUES`
// followed by one parenthesised row a line, up to the statement's semicolon.
QMap<QString, int> insertedRows(const QString &text)
{
    static const QRegularExpression insert(
        QStringLiteral(R"(^\s*INSERT\s+(?:INTO\s+)?(?:\[?dbo\]?\.)?\[?([A-Za-z_]+)\]?)"),
        QRegularExpression::CaseInsensitiveOption);
    QMap<QString, int> rows;
    QString table;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch m = insert.match(line);
        if (m.hasMatch()) {
            table = m.captured(1);
            if (line.contains(QStringLiteral("VALUES (")) ||
                line.contains(QStringLiteral("VALUES(")))
                ++rows[table];
        } else if (!table.isEmpty() && line.trimmed().startsWith(QLatin1Char('('))) {
            ++rows[table];
        }
        if (line.trimmed().endsWith(QLatin1Char(';')))
            table.clear();
    }
    return rows;
}

class RealScripts : public ::testing::TestWithParam<ScriptCase> {
protected:
    static void SetUpTestSuite()
    {
        server = new StandinProcess;
        server->addLogin(QStringLiteral("sa"), QStringLiteral("pw"));
        for (int i = 0; i < cases().size(); ++i)
            server->createDatabase(QStringLiteral("Real%1").arg(i));
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        toolkit::setProgramFolderForTesting(folder.path()); // no settings file: FreeTDS
    }
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    static StandinProcess *server;
    QTemporaryDir folder;
};

StandinProcess *RealScripts::server = nullptr;

TEST_P(RealScripts, EndAsSqlServerWouldOrAsNamedRefusals)
{
    const ScriptCase &c = GetParam();
    const qsizetype index = std::find_if(cases().begin(), cases().end(),
                                         [&](const ScriptCase &k) { return k.file == c.file; }) -
                            cases().begin();
    const QString database = QStringLiteral("Real%1").arg(index);
    const ScriptText script = scriptfile::load(realScriptPath(QString::fromLatin1(c.file)));
    const scriptcommand::ScriptCommand command = scriptcommand::buildScriptCommand(script);

    db::DbQuery query;
    query.setConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=pw;Data Source=127.0.0.1,%1;"
                       "Initial Catalog=%2")
            .arg(server->port())
            .arg(database));
    query.setCommandTimeout(120);
    query.setCommandText(command.text);
    int number = 0;
    qsizetype fileLine = 0;
    QString message;
    try {
        query.execute();
    } catch (const db::DbError &e) {
        number = e.nativeError();
        message = e.message();
        fileLine = scriptcommand::fileLineOfBatchLine(e.serverLine(), command.lineCount,
                                                      command.droppedLines)
                       .value_or(0);
    }
    EXPECT_EQ(number, c.number) << message.toStdString() << "\n" << c.standinCannot;
    EXPECT_EQ(fileLine, c.fileLine) << message.toStdString();
    if (c.nothingRuns) {
        EXPECT_EQ(
            server->queryDatabase(database, QStringLiteral("SELECT count(*) FROM sqlite_master")),
            QStringList{QStringLiteral("0")});
    }
    if (c.number == 0) {
        const QMap<QString, int> rows = insertedRows(command.text);
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            EXPECT_EQ(server->queryDatabase(
                          database, QStringLiteral("SELECT count(*) FROM [%1]").arg(it.key())),
                      QStringList{QString::number(it.value())})
                << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RealScripts, ::testing::ValuesIn(cases()), [](const auto &info) {
    std::string name = info.param.file;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

} // namespace
