#include "app/defaultalias.h"
#include "app/startupwindows.h"
#include "components/lookup/tdblookupcomboboxtnc.h"
#include "connection/dbtable.h"
#include "connection/setupfile.h"
#include "tests/app/startupfixture.h"
#include "tests/support/modalcloser.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"
#include "toolkit/dbtext.h"
#include "toolkit/programfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// AliasIDs 1, 2 and 3 sit in rows 0, 1 and 2, so a key of 2 should make row 1 current.
const char *const kThreeCompanies =
    "CREATE TABLE Alias_Zarvo(AliasID INTEGER, DatabaseDesc TEXT, DatabaseNames TEXT);"
    "INSERT INTO Alias_Zarvo VALUES(1, 'شرکت یک', 'Company1');"
    "INSERT INTO Alias_Zarvo VALUES(2, 'شرکت دو', 'Company2');"
    "INSERT INTO Alias_Zarvo VALUES(3, 'شرکت سه', 'Company3');";

struct AliasCase {
    const char *name;
    const char *tableSql;               // the alias table in the login's default database
    std::optional<QByteArray> defAlias; // DefAlias.dat, none when missing
    // Zero-based index of the row the table should stand on after start-up.
    int currentRow;                     // -1: no current row
    const char *shown;                  // the selector's overlay
    // nullptr skips the key check, used where the file's first line is not text.
    const char *keyValue;               // the selector's key, exactly; none: not checked
};

void PrintTo(const AliasCase &c, std::ostream *os)
{
    *os << c.name;
}

// The program folder with InitPrg.txt (and DefAlias.dat when given), and a stand-in whose
// login "zarvo" finds the alias table in its default database.
class AliasFolder : public ::testing::Test {
protected:
    void start(const char *tableSql, const std::optional<QByteArray> &defAlias)
    {
        ASSERT_TRUE(folder.isValid());
        // Points the program at the temporary folder, so it reads InitPrg.txt and DefAlias.dat
        // from there.
        toolkit::setProgramFolderForTesting(folder.path());
        server.addLogin(QStringLiteral("zarvo"), QStringLiteral("pw"), QStringLiteral("ZarvoMain"));
        server.createDatabase(QStringLiteral("ZarvoMain"), QString::fromUtf8(tableSql));
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        writeFile(
            QStringLiteral("InitPrg.txt"),
            db::composeSetupFile(server.host() + QLatin1Char(',') + QString::number(server.port()),
                                 QString(), QStringLiteral("zarvo"), QStringLiteral("pw")));
        // A missing defAlias leaves no DefAlias.dat, for the no-file cases.
        if (defAlias)
            writeFile(QStringLiteral("DefAlias.dat"), *defAlias);
    }
    // Clears the redirect so a later test does not read from this test's deleted folder.
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder;
    StandinProcess server;
};

class SelectDefaultAlias : public AliasFolder, public ::testing::WithParamInterface<AliasCase> {
protected:
    void SetUp() override { start(GetParam().tableSql, GetParam().defAlias); }
};

} // namespace

TEST_P(SelectDefaultAlias, MakesTheDefaultCompanyCurrent)
{
    const AliasCase &c = GetParam();
    ModalCloser closer;
    auto form = startMainWindow();
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
    ASSERT_TRUE(form->ADOTable1->isActive());

    // For example, "2\r\n3\r\n1\r\n" uses only the first line, "2", so AliasID 2 in row 1 becomes
    // current.
    EXPECT_EQ(form->ADOTable1->currentRow(), c.currentRow);
    EXPECT_EQ(form->DbLookupComboBoxTnc1->OverlayText->text(), QString::fromUtf8(c.shown));
    if (c.keyValue) {
        EXPECT_EQ(form->DbLookupComboBoxTnc1->KeyValue(), QVariant(QString::fromUtf8(c.keyValue)));
    }
    // With a current row, the overlay must show that row's DatabaseDesc, not just some text.
    if (c.currentRow >= 0) {
        EXPECT_EQ(form->ADOTable1->fieldText(QStringLiteral("DatabaseDesc")),
                  QString::fromUtf8(c.shown));
    }
}

// Read from the cases: an empty, blank-only or missing file gives the key "0". In three companies,
// that key or an unknown one such as 9 leaves row 0 current. In RowWithIdZero the key "0" finds id
// 0 in row 1. In an empty table the key is kept but no row is current.
INSTANTIATE_TEST_SUITE_P(
    Files, SelectDefaultAlias,
    ::testing::Values(
        AliasCase{"ExistingIdWithFurtherLines", kThreeCompanies, QByteArray("2\r\n3\r\n1\r\n"), 1,
                  "شرکت دو", "2"},
        AliasCase{"LineFeedOnly", kThreeCompanies, QByteArray("3\n1\n"), 2, "شرکت سه", "3"},
        AliasCase{"BlanksAroundTheNumberAreKept", kThreeCompanies, QByteArray("  3 \r\n"), 2,
                  "شرکت سه", "  3 "},
        AliasCase{"ALoneCarriageReturnIsDropped", kThreeCompanies, QByteArray("\r2\r\n"), 1,
                  "شرکت دو", "2"},
        AliasCase{"EmptyFile", kThreeCompanies, QByteArray(""), 0, "شرکت یک", "0"},
        AliasCase{"LineBreaksOnly", kThreeCompanies, QByteArray("\r\n\r\n\n"), 0, "شرکت یک", "0"},
        AliasCase{"NoFile", kThreeCompanies, std::nullopt, 0, "شرکت یک", "0"},
        AliasCase{"IdThatDoesNotExist", kThreeCompanies, QByteArray("9\r\n"), 0, "شرکت یک", "9"},
        AliasCase{"BinaryFirstLine", kThreeCompanies, QByteArray("\x01\xff\x00x", 4), 0, "شرکت یک",
                  nullptr},
        AliasCase{"RowWithIdZero",
                  "CREATE TABLE Alias_Zarvo(AliasID INTEGER, DatabaseDesc TEXT, "
                  "DatabaseNames TEXT);"
                  "INSERT INTO Alias_Zarvo VALUES(5, 'پنج', 'Company5');"
                  "INSERT INTO Alias_Zarvo VALUES(0, 'صفر', 'Company0');",
                  std::nullopt, 1, "صفر", "0"},
        AliasCase{"EmptyAliasTable",
                  "CREATE TABLE Alias_Zarvo(AliasID INTEGER, DatabaseDesc TEXT, "
                  "DatabaseNames TEXT);",
                  QByteArray("2\r\n"), -1, "", "2"}),
    [](const auto &info) { return std::string(info.param.name); });

using SelectDefaultAliasFailure = AliasFolder;

// The table has ID instead of AliasID, so the error box names the missing field, yet the table
// opens on row 0 and the window still shows.
TEST_F(SelectDefaultAliasFailure, NoAliasIdFieldReachesTheErrorBoxAndTheWindowOpens)
{
    start("CREATE TABLE Alias_Zarvo(ID INTEGER, DatabaseDesc TEXT, DatabaseNames TEXT);"
          "INSERT INTO Alias_Zarvo VALUES(1, 'شرکت یک', 'Company1');",
          QByteArray("1\r\n"));
    ModalCloser closer;
    closer.then(ModalCloser::pressKey(Qt::Key_Return));
    auto form = startMainWindow();
    ASSERT_EQ(closer.seenTexts().size(), 1);
    EXPECT_TRUE(closer.seenTexts().at(0).contains(QStringLiteral("AliasID")))
        << closer.seenTexts().at(0).toStdString();
    EXPECT_TRUE(form->ADOTable1->isActive());
    EXPECT_EQ(form->ADOTable1->currentRow(), 0);
    form->show();
    EXPECT_TRUE(form->isVisible());
}

TEST(DefaultAliasFile, HugeFirstLineIsReadWithinBounds)
{
    // An 8 MiB first line, followed by a second line that must not affect the result.
    QByteArray bytes(8 * 1024 * 1024, '7');
    bytes += "\r\n2\r\n";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const QString key = readDefaultAliasKey(buffer);
    // The key is cut to at most 64 Ki characters instead of holding all 8 MiB.
    EXPECT_LE(key.size(), 64 * 1024); // the set-up file's line bound
    EXPECT_TRUE(key.startsWith(QStringLiteral("777")));
}

TEST(DefaultAliasFile, UnreadableOrDirectoryGivesZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(readDefaultAliasKey(dir.filePath(QStringLiteral("missing.dat"))),
              QStringLiteral("0"));
    // A path that names a folder falls back to "0", just like a missing file.
    EXPECT_EQ(readDefaultAliasKey(dir.path()), QStringLiteral("0")); // a folder
}
