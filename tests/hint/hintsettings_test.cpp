/*
 * Checks the hint settings store: where Hint.INI lives under the program folder, how hintDeclined
 * reads a stored choice and how declineHint writes one. Each case points the program folder at a
 * fresh temporary directory in SetUp and clears that setting again in TearDown. As a result the
 * functions under test see only the files that the case itself made. Reading must never create
 * anything, and a hint counts as declined only when its value is exactly 0 after trimming. The
 * section and key match in any letter case. Writing must keep the rest of the file, and when it
 * cannot write it must throw toolkit::Failure naming the path.
 */
#include "components/hint/hintsettings.h"
#include "tests/support/qstringprint.h"
#include "toolkit/failure.h"
#include "toolkit/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hint;

namespace {

// A program folder of our own; Options and Hint.INI are made as each case needs.
class HintSettings : public ::testing::Test {
protected:
    // The folder is checked before it is used, since an invalid temporary directory would point
    // the program folder at an empty path.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        toolkit::setProgramFolderForTesting(folder.path());
    }
    // Clearing the setting keeps later tests from using a folder that is removed with this
    // fixture.
    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    QString optionsPath() const { return folder.filePath(QStringLiteral("Options")); }
    // These paths use forward slashes; checks against paths returned by the settings functions
    // pass them through toNativeSeparators first.
    QString iniPath() const { return folder.filePath(QStringLiteral("Options/Hint.INI")); }

    // Makes Options when needed, then writes the bytes exactly as given; the file is not opened in
    // text mode, so the \r\n pairs reach the disk unchanged. An ASSERT failure here leaves only
    // this helper, not the calling test.
    void writeIni(const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Options")));
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // An unreadable or absent file reads as the "<missing>" marker, so a test can check for
    // absence with a single equality.
    QByteArray iniBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir folder;
};

TEST_F(HintSettings, PathIsOptionsHintIniInTheProgramFolder)
{
    // The Options folder path ends with a separator.
    EXPECT_EQ(OptionsFolder(),
              QDir::toNativeSeparators(folder.path() + QStringLiteral("/Options/")));
    EXPECT_EQ(hintSettingsPath(), QDir::toNativeSeparators(iniPath()));
}

TEST_F(HintSettings, PathExistsForFilesAndFoldersOfAnyKind)
{
    EXPECT_FALSE(PathExists(iniPath()));
    writeIni("");
    EXPECT_TRUE(PathExists(iniPath()));
    EXPECT_TRUE(PathExists(optionsPath()));
    // A file that cannot be written still counts as existing.
    QFile::setPermissions(iniPath(), QFile::ReadOwner); // read-only
    EXPECT_TRUE(PathExists(iniPath()));
    const QString link = folder.filePath(QStringLiteral("dangling"));
    // The link points at a path that was never made, so PathExists must look at the link itself
    // and not at its target.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("nowhere")), link));
    EXPECT_TRUE(PathExists(link));
}

struct ReadCase {
    const char *name;
    const char *content; // nullptr: no Options folder; "<no file>": folder without the file
    bool declined;
};

void PrintTo(const ReadCase &c, std::ostream *out)
{
    *out << c.name;
}

class HintSettingsRead : public HintSettings, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(HintSettingsRead, OnlyAStoredZeroDeclines)
{
    const ReadCase c = GetParam();
    // The "<no file>" marker makes the Options folder without Hint.INI; a null content makes
    // nothing at all.
    if (c.content && QByteArray(c.content) == "<no file>")
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Options")));
    else if (c.content)
        writeIni(c.content);
    // Every case reads the same section and key, so the contents alone decide the answer.
    EXPECT_EQ(hintDeclined(QStringLiteral("Form1"), QStringLiteral("Velmorak")), c.declined);
    // Reading never creates anything.
    if (!c.content) {
        EXPECT_FALSE(QFileInfo::exists(optionsPath()));
    }
}

// Values such as 0abc, -3 and an empty value all read as not declined, so only a whole 0, trimmed
// of spaces, declines. The last case shows the lookup passing over an earlier section that has the
// same key.
INSTANTIATE_TEST_SUITE_P(
    Cases, HintSettingsRead,
    ::testing::Values(
        ReadCase{"missing folder", nullptr, false}, ReadCase{"missing file", "<no file>", false},
        ReadCase{"value 0", "[Form1]\r\nVelmorak=0\r\n", true},
        ReadCase{"section and key in other letter case", "[FORM1]\r\nvelMORAK=0\r\n", true},
        ReadCase{"spaces around the value", "[Form1]\r\nVelmorak = 0 \r\n", true},
        ReadCase{"value 1", "[Form1]\r\nVelmorak=1\r\n", false},
        ReadCase{"value -3", "[Form1]\r\nVelmorak=-3\r\n", false},
        ReadCase{"value abc", "[Form1]\r\nVelmorak=abc\r\n", false},
        ReadCase{"value 0abc", "[Form1]\r\nVelmorak=0abc\r\n", false},
        ReadCase{"empty value", "[Form1]\r\nVelmorak=\r\n", false},
        ReadCase{"another window's section", "[Form2]\r\nVelmorak=0\r\n", false},
        ReadCase{"another key", "[Form1]\r\nOther=0\r\n", false}, ReadCase{"empty file", "", false},
        ReadCase{"binary bytes", "\xff\xfe[Form1\x01\r\nVelmorak\x01=0\r\n", false},
        ReadCase{"zero among other sections",
                 "[Form2]\r\nVelmorak=1\r\n[Form1]\r\nA=2\r\nVelmorak=0\r\n", true}));

// A folder named Hint.INI reads as not declined, makes the write throw, and is still a folder
// afterwards.
TEST_F(HintSettings, HintIniThatIsAFolderReadsAsShowAndCannotBeWritten)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Options/Hint.INI")));
    EXPECT_FALSE(hintDeclined(QStringLiteral("Form1"), QStringLiteral("Velmorak")));
    EXPECT_THROW(declineHint(QStringLiteral("Form1"), QStringLiteral("Velmorak")),
                 toolkit::Failure);
    EXPECT_TRUE(QFileInfo(iniPath()).isDir());
}

TEST_F(HintSettings, DecliningCreatesTheFileWithTheSectionAndKey)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Options")));
    declineHint(QStringLiteral("Form1"), QStringLiteral("Velmorak"));
    // A new file gets the section line and then key=0, each ending in \r\n.
    EXPECT_EQ(iniBytes(), QByteArray("[Form1]\r\nVelmorak=0\r\n"));
    EXPECT_TRUE(hintDeclined(QStringLiteral("Form1"), QStringLiteral("Velmorak")));
    // The same key under another window's name is a separate choice.
    EXPECT_FALSE(hintDeclined(QStringLiteral("Form2"), QStringLiteral("Velmorak")));
}

TEST_F(HintSettings, DecliningKeepsTheRestOfTheFile)
{
    // The existing section and key differ in letter case and hold abc; the decline must rewrite
    // that key and leave the comment, the other key and the Form2 section in place.
    writeIni("; kept\r\n[Form2]\r\nVelmorak=1\r\n[form1]\r\nvelmorak=abc\r\nOther=5\r\n");
    declineHint(QStringLiteral("Form1"), QStringLiteral("Velmorak"));
    EXPECT_TRUE(hintDeclined(QStringLiteral("Form1"), QStringLiteral("Velmorak")));
    EXPECT_FALSE(hintDeclined(QStringLiteral("Form2"), QStringLiteral("Velmorak")));
    const QByteArray bytes = iniBytes();
    EXPECT_TRUE(bytes.contains("; kept")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("Other=5")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("[Form2]\r\nVelmorak=1")) << bytes.toStdString();
}

// Only the Options folder is missing: the write must fail with this exact message and must not
// make the folder.
TEST_F(HintSettings, MissingFolderFailsWithThePathAndIsNotCreated)
{
    try {
        declineHint(QStringLiteral("Form1"), QStringLiteral("Velmorak"));
        FAIL() << "no failure";
    } catch (const toolkit::Failure &failure) {
        EXPECT_EQ(failure.message(),
                  QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(iniPath()));
    }
    EXPECT_FALSE(QFileInfo::exists(optionsPath()));
}

// Options is made as an ordinary file; the failing write must leave its bytes as they were.
TEST_F(HintSettings, OptionsThatIsAFileFailsAndStaysAsItWas)
{
    QFile options(optionsPath());
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("not a folder");
    options.close();
    EXPECT_THROW(declineHint(QStringLiteral("Form1"), QStringLiteral("Velmorak")),
                 toolkit::Failure);
    ASSERT_TRUE(options.open(QIODevice::ReadOnly));
    EXPECT_EQ(options.readAll(), QByteArray("not a folder"));
}

} // namespace
