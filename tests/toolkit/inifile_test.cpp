#include "tests/support/filesizelimit.h"
#include "tests/support/qstringprint.h"
#include "toolkit/failure.h"
#include "toolkit/inifile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

const QString kForm1 = QStringLiteral("Form1");
const QString kKey = QStringLiteral("Velmorak");

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The exact text a failed write reports, or empty when it did not fail.
QString writeFailure(toolkit::IniFile &ini, const QString &section, const QString &key,
                     const QString &value)
{
    try {
        ini.writeString(section, key, value);
    } catch (const toolkit::Failure &failure) {
        return failure.message();
    }
    return {};
}

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name = QStringLiteral("Hint.INI")) const
    {
        return m_dir.filePath(name);
    }
    QTemporaryDir m_dir;
};

} // namespace

// ---- Reading ---------------------------------------------------------------------------------

TEST_F(IniFileTest, ReadsAsTheProfileFunctionsDo)
{
    writeFile(path(), "; comment\r\n[Connection]\r\n"
                      "OdbcDriver = ODBC Driver 18, for SQL Server \r\n"
                      "Count=abc\r\nQuoted=\" a;b \"\r\nPath=C:\\x\\y\r\n"
                      "Persian=\xC7\x98\r\n[Next]\r\nCount=5\r\n");
    const toolkit::IniFile ini(path());
    const QString s = QStringLiteral("connection");
    EXPECT_EQ(ini.readString(s, QStringLiteral("OdbcDriver")),
              QStringLiteral("ODBC Driver 18, for SQL Server"));
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("Count"), 3), 3);
    EXPECT_EQ(ini.readString(s, QStringLiteral("Quoted")), QStringLiteral(" a;b "));
    EXPECT_EQ(ini.readString(s, QStringLiteral("Path")), QStringLiteral("C:\\x\\y"));
    EXPECT_EQ(ini.readString(s, QStringLiteral("Persian")), QString::fromUtf8("\u0627\u06A9"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Next"), QStringLiteral("Count"), 3), 5);
    EXPECT_FALSE(ini.hasKey(s, QStringLiteral("; comment")));
    EXPECT_EQ(ini.readString(s, QStringLiteral("Absent"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST_F(IniFileTest, AByteOrderMarkDoesNotHideTheFirstSection)
{
    // Notepad saves UTF-8 with a byte-order mark; the text after it is UTF-8.
    writeFile(path(), "\xEF\xBB\xBF[Form1]\r\nVelmorak=0\r\nTitle=\xD8\xA7\xDA\xA9\r\n");
    toolkit::IniFile ini(path());
    EXPECT_EQ(ini.readInteger(kForm1, kKey, 1), 0);
    EXPECT_EQ(ini.readString(kForm1, QStringLiteral("Title")), QString::fromUtf8("\u0627\u06A9"));

    // A write keeps the mark and writes its text in UTF-8 as well.
    ini.writeString(kForm1, QStringLiteral("Other"), QString::fromUtf8("\u06CC"));
    EXPECT_EQ(readFile(path()), QByteArray("\xEF\xBB\xBF[Form1]\r\nVelmorak=0\r\n"
                                           "Title=\xD8\xA7\xDA\xA9\r\nOther=\xDB\x8C\r\n"));
}

TEST_F(IniFileTest, TheFileIsReadOnceWhenOpened)
{
    writeFile(path(), "[Form1]\nVelmorak=0\n");
    const toolkit::IniFile ini(path());
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_EQ(ini.readInteger(kForm1, kKey, 1), 0);
    EXPECT_TRUE(ini.hasKey(QStringLiteral("FORM1"), QStringLiteral("velmorak")));
}

// ---- Writing keeps every other line ------------------------------------------------------

struct WriteCase {
    const char *name;
    QByteArray before;
    const char *section, *key, *value;
    QByteArray after;
};

TEST_F(IniFileTest, AWriteChangesOnlyItsOwnLine)
{
    const std::vector<WriteCase> cases{
        {"new file", {}, "Form1", "Velmorak", "0", "[Form1]\r\nVelmorak=0\r\n"},
        {"CR LF: the value replaced in place, spacing before '=' kept",
         "; settings\r\n[Form1]\r\n  Velmorak = 1 ; old\r\nOther=x\r\n\r\n[Form2]\r\nA=b\r\n",
         "FORM1", "velmorak", "0",
         "; settings\r\n[Form1]\r\n  Velmorak =0\r\nOther=x\r\n\r\n[Form2]\r\nA=b\r\n"},
        {"LF: a new key after the section's last entry, blank lines kept",
         "[Form1]\nOther=x\n\n\n[Form2]\nA=b\n", "Form1", "Velmorak", "0",
         "[Form1]\nOther=x\nVelmorak=0\n\n\n[Form2]\nA=b\n"},
        {"LF: a new section at the end", "; only a comment\n[Form2]\nA=b\n", "Form1", "Velmorak",
         "0", "; only a comment\n[Form2]\nA=b\n[Form1]\nVelmorak=0\n"},
        {"no line end after the last line", "[Form2]\nA=b", "Form2", "C", "d",
         "[Form2]\nA=b\nC=d\n"},
        {"CR LF first decides for new lines, each old line keeps its own end",
         "[Form2]\r\nA=b\nB=c\r\n", "Form1", "K", "v", "[Form2]\r\nA=b\nB=c\r\n[Form1]\r\nK=v\r\n"},
        {"an empty section header", "[Form1]\r\n[Form2]\r\nA=b\r\n", "Form1", "K", "v",
         "[Form1]\r\nK=v\r\n[Form2]\r\nA=b\r\n"},
        {"a lone CR and odd bytes elsewhere stay", "x\ry\r\n\x01\xFF\r\n[S]\r\nK=1\r\n", "S", "K",
         "2", "x\ry\r\n\x01\xFF\r\n[S]\r\nK=2\r\n"},
        {"cp1256 text", "[\xDD\xD1\xE3]\r\nK=1\r\n", "\xD9\x81\xD8\xB1\xD9\x85", "\xDA\xA9",
         "\xD8\xA7", "[\xDD\xD1\xE3]\r\nK=1\r\n\x98=\xC7\r\n"},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        if (!c.before.isNull())
            writeFile(path(), c.before);
        toolkit::IniFile ini(path());
        ini.writeString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                        QString::fromUtf8(c.value));
        EXPECT_EQ(readFile(path()), c.after);
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.value));
        // Writing the same value again changes nothing.
        ini.writeString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                        QString::fromUtf8(c.value));
        EXPECT_EQ(readFile(path()), c.after);
    }
}

TEST_F(IniFileTest, AWriteKeepsWhatAnotherWriterAddedSinceTheOpen)
{
    toolkit::IniFile first(path());
    toolkit::IniFile second(path());
    first.writeString(kForm1, QStringLiteral("A"), QStringLiteral("1"));
    second.writeString(kForm1, QStringLiteral("B"), QStringLiteral("2"));
    EXPECT_EQ(readFile(path()), QByteArray("[Form1]\r\nA=1\r\nB=2\r\n"));
    EXPECT_EQ(second.readInteger(kForm1, QStringLiteral("A"), 7), 1);
}

TEST_F(IniFileTest, AWriteKeepsTheFilesPermissions)
{
    writeFile(path(), "[Connection]\nFallbackPassword=x\n");
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    toolkit::IniFile(path()).writeString(QStringLiteral("Connection"), QStringLiteral("K"),
                                         QStringLiteral("v"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// ---- Writes that fail lose nothing -------------------------------------------------------

TEST_F(IniFileTest, AFileOverTheCapIsNeverRewritten)
{
    // 5 MB of other sections: more than a settings file may hold, so it is not read, and
    // therefore not written either.
    QByteArray big;
    for (int section = 0; big.size() < 5 * 1024 * 1024; ++section) {
        big += "[Section" + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < 50; ++key)
            big += "Key" + QByteArray::number(key) + "=some value that takes room\r\n";
    }
    writeFile(path(), big);
    toolkit::IniFile ini(path());
    EXPECT_FALSE(ini.hasKey(QStringLiteral("Section0"), QStringLiteral("Key0")));
    EXPECT_EQ(writeFailure(ini, kForm1, kKey, QStringLiteral("0")),
              QStringLiteral("Unable to write to ") + path());
    EXPECT_EQ(QCryptographicHash::hash(readFile(path()), QCryptographicHash::Sha256),
              QCryptographicHash::hash(big, QCryptographicHash::Sha256));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Hint.INI")});
}

TEST_F(IniFileTest, AFileJustUnderTheCapKeepsEveryLine)
{
    QByteArray body = "[Other]\r\n";
    while (body.size() < toolkit::IniFile::kMaxBytes - 100)
        body += "K" + QByteArray::number(body.size()) + "=v\r\n";
    writeFile(path(), body);
    toolkit::IniFile ini(path());
    ini.writeString(kForm1, kKey, QStringLiteral("0"));
    EXPECT_EQ(readFile(path()), body + "[Form1]\r\nVelmorak=0\r\n");
}

TEST_F(IniFileTest, AnEntryThatCannotBeReadIsNeitherReadNorWritten)
{
    struct Unreadable {
        const char *name;
        std::function<void(const QString &)> make;
    };
    const std::vector<Unreadable> cases{
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkdir(p)); }},
        {"a FIFO",
         [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"a link to the zero device",
         [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); }},
        {"a link to nothing",
         [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/no/such/file"), p)); }},
    };
    for (const Unreadable &c : cases) {
        SCOPED_TRACE(c.name);
        const QString entry = path(QString::fromLatin1(c.name).replace(u' ', u'_'));
        c.make(entry);
        const QFileInfo before(entry);
        toolkit::IniFile ini(entry); // returns at once, also for the FIFO
        EXPECT_EQ(ini.readInteger(kForm1, kKey, 7), 7);
        EXPECT_EQ(writeFailure(ini, kForm1, kKey, QStringLiteral("0")),
                  QStringLiteral("Unable to write to ") + entry);
        const QFileInfo after(entry);
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
    }
}

TEST_F(IniFileTest, AMissingFolderIsNotCreated)
{
    const QString inMissingFolder = path(QStringLiteral("Options/Hint.INI"));
    toolkit::IniFile ini(inMissingFolder);
    EXPECT_EQ(writeFailure(ini, kForm1, kKey, QStringLiteral("0")),
              QStringLiteral("Unable to write to ") + inMissingFolder);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Options"))));
    EXPECT_FALSE(ini.hasKey(kForm1, kKey));
}

TEST_F(IniFileTest, AFullDiskLeavesTheOldFileAndIsReported)
{
    // A settings file of 3,418 bytes; declining a hint adds a line, which no longer fits.
    QByteArray before = "[Form1]\r\n";
    for (int i = 0; before.size() < 3418; ++i)
        before += "Hint" + QByteArray::number(i) + "=1\r\n";
    before.truncate(3418);
    before.chop(2);
    before += "\r\n";
    ASSERT_EQ(before.size(), 3418);
    writeFile(path(), before);
    toolkit::IniFile ini(path());

    QString failure;
    {
        const FileSizeLimit limit(before.size());
        ASSERT_TRUE(limit.ok());
        failure = writeFailure(ini, kForm1, kKey, QStringLiteral("0"));
    }
    EXPECT_EQ(failure, QStringLiteral("Unable to write to ") + path());
    EXPECT_EQ(readFile(path()), before);
    EXPECT_FALSE(ini.hasKey(kForm1, kKey));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Hint.INI")});

    // With room again the same write goes through.
    ini.writeString(kForm1, kKey, QStringLiteral("0"));
    EXPECT_EQ(readFile(path()), before + "Velmorak=0\r\n");
}

TEST_F(IniFileTest, TextTheFileCannotHoldIsRefused)
{
    const QByteArray before = "[Form1]\r\nA=1\r\n";
    writeFile(path(), before);
    toolkit::IniFile ini(path());
    const QString refused = QStringLiteral("Unable to write to ") + path();
    EXPECT_EQ(writeFailure(ini, kForm1, kKey, QString::fromUtf8("\u06CC")), refused); // not cp1256
    EXPECT_EQ(writeFailure(ini, kForm1, kKey, QStringLiteral("0\r\n[Other]")), refused);
    EXPECT_EQ(writeFailure(ini, kForm1, QStringLiteral("a\nb"), QStringLiteral("0")), refused);
    EXPECT_EQ(writeFailure(ini, QStringLiteral("F\r"), kKey, QStringLiteral("0")), refused);
    EXPECT_EQ(readFile(path()), before);
    EXPECT_FALSE(ini.hasKey(kForm1, kKey));
}
