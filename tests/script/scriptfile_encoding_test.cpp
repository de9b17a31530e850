// The encoding a script file is loaded in. Without a byte-order mark, real UTF-8 scripts keep
// their Persian, and Windows Arabic texts that happen to be valid UTF-8 stay Windows Arabic;
// with a mark, bytes the file cannot hold in that encoding are refused, never replaced.

#include "script/scriptfile.h"
#include "toolkit/codepage.h"
#include "toolkit/failure.h"

#include "tests/support/outsidetexts.h"
#include "tests/support/qstringprint.h"
#include "tests/support/scratchfile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList linesOf(const ScriptText &script)
{
    QStringList lines;
    for (qsizetype i = 0; i < script.lineCount(); ++i)
        lines << script.line(i);
    return lines;
}

QStringList linesOf(const QString &text)
{
    return linesOf(ScriptText::fromText(text));
}

const QString kUtf8 = QStringLiteral("UTF-8");
const QString kCp1256 = QStringLiteral("windows-1256");

class ScriptFileEncoding : public ::testing::Test {
protected:
    QString write(const QByteArray &bytes)
    {
        return writeScratchFile(folder, QStringLiteral("script.sql"), bytes);
    }

    // Loads `bytes` and checks that they read as `encoding`, giving the lines `expected`.
    void expectLoaded(const QByteArray &bytes, const QString &encoding, const QString &expected)
    {
        try {
            const ScriptText script = scriptfile::load(write(bytes));
            EXPECT_EQ(script.fileFacts().encodingName, encoding);
            EXPECT_EQ(linesOf(script), linesOf(expected));
        } catch (const toolkit::Failure &failure) {
            ADD_FAILURE() << failure.message().toStdString();
        }
    }

    QTemporaryDir folder;
};

struct Utf8Script {
    const char *name;
    QByteArray bytes;
};

// Each case once broke a script: its Persian reached the server garbled.
const Utf8Script kUtf8Scripts[] = {
    {"PriceInEuros", "INSERT INTO Kala VALUES (1, N'مشتری جدید', N'Price: 5 €');\r\n"},
    {"ArrowCommentBeforeData",
     "-- provinces → table\r\nINSERT INTO provinces VALUES (1, N'آذربایجان شرقی');\r\n"},
    {"BoxDrawing", "-- ═══ مشتریان ═══\r\nSELECT 1;\r\n"},
    {"GreaterOrEqual", "SELECT N'بیشتر' FROM Sanad WHERE Mablagh ≥ 5;\r\n"},
    {"TradeMark", "-- Zarvo™\r\nINSERT INTO T VALUES (N'گزارش');\r\n"},
    {"Emoji", "INSERT INTO T VALUES (N'خوب 😀');\r\n"},
    {"ChineseComment", "-- 中文注释\r\nINSERT INTO T VALUES (N'نام');\r\n"},
    {"CyrillicComment", "-- Комментарий\r\nINSERT INTO T VALUES (N'نام');\r\n"},
    {"AzeriName", "INSERT INTO T VALUES (N'Əli', N'علی');\r\n"},
    {"OnlyATwoLetterWord", "INSERT INTO T VALUES (N'از');\r\n"},
    {"ReplacementCharacterItself", "INSERT INTO T VALUES ('M\uFFFDnchen');\r\n"},
    {"EuroAlone", "-- €\r\nSELECT 1;\r\n"},
    {"ArrowAlone", "-- a → b\r\nSELECT 1;\r\n"},
    {"EmojiAlone", "SELECT '😀';\r\n"},
    {"AzeriNameAlone", "SELECT N'Əli';\r\n"},
    {"AccentedNames", "INSERT INTO Cities VALUES (N'México'), (N'Gütersloh'), (N'Łódź');\r\n"},
};

class Utf8ScriptFile : public ScriptFileEncoding,
                       public ::testing::WithParamInterface<Utf8Script> {};

TEST_P(Utf8ScriptFile, ReadsAsUtf8WithItsPersianIntact)
{
    expectLoaded(GetParam().bytes, kUtf8, QString::fromUtf8(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8ScriptFile, ::testing::ValuesIn(kUtf8Scripts),
                         [](const auto &info) { return std::string(info.param.name); });

// Public scripts in UTF-8 without a mark, read where they lie.
TEST_F(ScriptFileEncoding, RealUtf8ScriptsReadAsUtf8)
{
    for (const char *name :
         {"01_pubs_instpubs.sql", "02_chinook_sqlserver.sql", "10_iran_provinces.sql",
          "14_iran_provinces_arrow_comment.sql", "instnwnd.sql"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = outsideFileBytes(realScriptPath(QString::fromLatin1(name)));
        ASSERT_FALSE(bytes.isEmpty());
        expectLoaded(bytes, kUtf8, QString::fromUtf8(bytes));
    }
    // The sample publisher's city, as that file holds it: U+FFFD where its "ü" was lost
    // before the file was published. It reaches the server so, not as "Mï؟½nchen".
    const ScriptText pubs =
        scriptfile::load(realScriptPath(QStringLiteral("01_pubs_instpubs.sql")));
    EXPECT_EQ(pubs.line(423),
              QString::fromUtf8("insert publishers values('9901', 'GGG&G', 'M\uFFFDnchen', NULL, "
                                "'Germany')"));
}

// The same provinces in UTF-8 and in cp1256 (the Persian yeh, which the code page lacks,
// written as the Arabic yeh) give the same text.
TEST_F(ScriptFileEncoding, TheSameScriptInBothEncodingsReadsTheSame)
{
    const ScriptText utf8 =
        scriptfile::load(realScriptPath(QStringLiteral("10_iran_provinces.sql")));
    const ScriptText cp1256 =
        scriptfile::load(realScriptPath(QStringLiteral("11_iran_provinces_cp1256.sql")));
    EXPECT_EQ(utf8.fileFacts().encodingName, kUtf8);
    EXPECT_EQ(cp1256.fileFacts().encodingName, kCp1256);
    QStringList expected = linesOf(utf8);
    expected.replaceInStrings(QString(QChar(0x06CC)), QString(QChar(0x064A)));
    EXPECT_EQ(linesOf(cp1256), expected);
    EXPECT_TRUE(linesOf(cp1256).join(QString()).contains(QString::fromUtf8("تهران")));
}

// Texts in cp1256 that are valid UTF-8 by chance: each reads as cp1256, in every setting.
TEST_F(ScriptFileEncoding, WindowsArabicTextsThatAreValidUtf8ReadAsWindowsArabic)
{
    // Short texts known to be valid UTF-8 in cp1256 ("شک" is D4 98, U+0518), and the words
    // of Debian's Persian dictionary that are.
    QStringList texts = {QString::fromUtf8("شک"), QString::fromUtf8("عک"),
                         QString::fromUtf8("ظپ"), QString::fromUtf8("آ،"),
                         QString::fromUtf8("ب؟"), QString::fromUtf8("رگ\r\nGO"),
                         QString::fromUtf8("ب»"), QString::fromUtf8("N'عک' + N'اگ'")};
    for (const QString &word : persianDictionaryWords()) {
        if (isValidUtf8(persianInCp1256(word)))
            texts << word;
    }
    ASSERT_GE(texts.size(), 20);
    QByteArray longScript;
    for (int line = 0; line < 2000; ++line)
        longScript +=
            "INSERT INTO Sanad (ID, Mablagh) VALUES (" + QByteArray::number(line) + ", 1250);\r\n";
    for (const QString &text : texts) {
        const QByteArray cp1256 = persianInCp1256(text);
        for (const QByteArray &bytes :
             {cp1256, "N'" + cp1256 + "'", "N'ab" + cp1256 + "'",
              longScript + "INSERT INTO Sharh VALUES (N'" + cp1256 + "');\r\n" + longScript}) {
            SCOPED_TRACE(text.toStdString() + " in " + std::to_string(bytes.size()) + " bytes");
            expectLoaded(bytes, kCp1256, toolkit::fromCp1256(bytes));
        }
    }
}

struct BadBytes {
    const char *name;
    QByteArray bytes;
    QString message; // %1: the path
};

void PrintTo(const BadBytes &c, std::ostream *os)
{
    *os << c.name;
}

const QString kNotUtf8 =
    QStringLiteral("Cannot load file \"%1\" as a script: line %2 holds bytes that are not valid "
                   "UTF-8 (%3), though its byte-order mark says UTF-8.");
const QString kHalfUtf16 =
    QStringLiteral("Cannot load file \"%1\" as a script: line %2 ends the file with a single byte "
                   "(%3), half of a UTF-16 character, though its byte-order mark says %4.");

QString notUtf8(int line, const char *bytes)
{
    return kNotUtf8.arg(QStringLiteral("%1"), QString::number(line), QString::fromLatin1(bytes));
}

QString halfUtf16(int line, const char *byte, const char *encoding)
{
    return kHalfUtf16.arg(QStringLiteral("%1"), QString::number(line), QString::fromLatin1(byte),
                          QString::fromLatin1(encoding));
}

const BadBytes kBadBytes[] = {
    {"Utf16LeOddSize", "\xFF\xFE\x41", halfUtf16(1, "41", "UTF-16LE")},
    {"Utf16LeOddSizeAfterLines",
     QByteArray("\xFF\xFE"
                "a\0\r\0\n\0b\0\n\0c",
                13),
     halfUtf16(3, "63", "UTF-16LE")},
    {"Utf16BeOddSize", QByteArray("\xFE\xFF\0a\0\n\0", 7), halfUtf16(2, "00", "UTF-16BE")},
    {"Utf8LeadWithoutItsContinuation", "\xEF\xBB\xBFSELECT 1;\r\nSELECT 'a\xC3(';\r\n",
     notUtf8(2, "C3 28")},
    {"Utf8BytesNeverInUtf8", "\xEF\xBB\xBF\xFF\xFE", notUtf8(1, "FF")},
    {"Utf8Surrogate",
     "\xEF\xBB\xBF"
     "a\nb\nN'\xED\xA0\x80'\n",
     notUtf8(3, "ED A0 80")},
    {"Utf8PastTheLastCharacter",
     "\xEF\xBB\xBF"
     "a\r\xF4\x90\x80\x80",
     notUtf8(2, "F4 90 80 80")},
    {"Utf8OverlongNul", "\xEF\xBB\xBFSELECT 1;\r\nSELECT 2;\r\nx\xC0\x80y", notUtf8(3, "C0 80")},
    {"Utf8CutAtTheEnd",
     "\xEF\xBB\xBF"
     "a\r\n\xD8",
     notUtf8(2, "D8")},
    // A bad sequence comes before a NUL: the file is refused for the first.
    {"Utf8BadBeforeNul", QByteArray("\xEF\xBB\xBFx\xC3(\n\0", 8), notUtf8(1, "C3 28")},
};

class MarkedFileWithBadBytes : public ScriptFileEncoding,
                               public ::testing::WithParamInterface<BadBytes> {};

TEST_P(MarkedFileWithBadBytes, IsRefusedNamingItsLine)
{
    const BadBytes &c = GetParam();
    const QString path = write(c.bytes);
    try {
        scriptfile::load(path);
        ADD_FAILURE() << "loaded";
    } catch (const toolkit::Failure &failure) {
        EXPECT_EQ(failure.message(), c.message.arg(QDir::toNativeSeparators(path)));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MarkedFileWithBadBytes, ::testing::ValuesIn(kBadBytes),
                         [](const auto &info) { return std::string(info.param.name); });

// What a file holds correctly encoded is text, U+FFFD too; bytes without a mark that are not
// UTF-8 are cp1256, not bad UTF-8.
TEST_F(ScriptFileEncoding, LoadsWhatItsEncodingHolds)
{
    expectLoaded("\xEF\xBB\xBF"
                 "N'M\xEF\xBF\xBDnchen'",
                 kUtf8, QString::fromUtf8("N'M\uFFFDnchen'"));
    expectLoaded(QByteArray("\xFF\xFE\xFD\xFF", 4), QStringLiteral("UTF-16LE"),
                 QString(QChar(0xFFFD)));
    const QByteArray notUtf8 = "N'\xC3(\xED\xA0\x80'";
    expectLoaded(notUtf8, kCp1256, toolkit::fromCp1256(notUtf8));
}

} // namespace
