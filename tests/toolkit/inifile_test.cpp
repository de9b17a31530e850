#include "toolkit/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}
} // namespace

TEST(IniFile, ReadsWritesAndDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Options/Test.INI"));
    toolkit::IniFile ini(path);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Form1"), QStringLiteral("Key"), 7), 7);
    EXPECT_FALSE(ini.hasKey(QStringLiteral("Form1"), QStringLiteral("Key")));

    ASSERT_TRUE(
        ini.writeString(QStringLiteral("Form1"), QStringLiteral("Key"), QStringLiteral("0")));
    EXPECT_TRUE(QFile::exists(path)); // the folder was created
    EXPECT_EQ(ini.readInteger(QStringLiteral("Form1"), QStringLiteral("Key"), 7), 0);
    EXPECT_TRUE(ini.hasKey(QStringLiteral("form1"), QStringLiteral("KEY")));

    // Rewriting replaces the line; other sections and keys stay.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Other"), QStringLiteral("A"), QStringLiteral("x")));
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("FORM1"), QStringLiteral("key"), QStringLiteral("1")));
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("Form1"), QStringLiteral("Second"), QStringLiteral("2")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Form1"), QStringLiteral("Key"), 7), 1);
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("A")), QStringLiteral("x"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Form1"), QStringLiteral("Second"), 7), 2);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), QByteArray("[Form1]\r\nKey=1\r\nSecond=2\r\n[Other]\r\nA=x\r\n"));
}

TEST(IniFile, ReadsAsTheProfileFunctionsDo)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "; comment\r\n[Connection]\r\n"
                                        "OdbcDriver = ODBC Driver 18, for SQL Server \r\n"
                                        "Count=abc\r\nQuoted=\" a;b \"\r\nPath=C:\\x\\y\r\n"
                                        "Persian=\xC7\x98\r\n[Next]\r\nCount=5\r\n");
    toolkit::IniFile ini(path);
    const QString s = QStringLiteral("connection");
    EXPECT_EQ(ini.readString(s, QStringLiteral("OdbcDriver")),
              QStringLiteral("ODBC Driver 18, for SQL Server"));
    EXPECT_EQ(ini.readInteger(s, QStringLiteral("Count"), 3), 3);
    EXPECT_EQ(ini.readString(s, QStringLiteral("Quoted")), QStringLiteral(" a;b "));
    EXPECT_EQ(ini.readString(s, QStringLiteral("Path")), QStringLiteral("C:\\x\\y"));
    EXPECT_EQ(ini.readString(s, QStringLiteral("Persian")), QString::fromUtf8("\u0627\u06A9"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Next"), QStringLiteral("Count"), 3), 5);
    EXPECT_FALSE(ini.hasKey(s, QStringLiteral("; comment")));
}

TEST(IniFile, UnwritableLocationFailsWithoutRaising)
{
    QTemporaryDir dir;
    const QString blocker = writeFile(dir, "x"); // a file where a folder should be
    toolkit::IniFile ini(blocker + QStringLiteral("/sub/Hint.INI"));
    EXPECT_FALSE(ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
              QStringLiteral("d"));
}
