#include "script/scripttext.h"
#include "toolkit/textdecoding.h"

#include "tests/support/qstringprint.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A script file's bytes and the lines the view shows for them: decoding and line
// splitting together, as a file is loaded.
struct SplitCase {
    const char *name;
    QByteArray bytes;
    QStringList lines;
};

void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

QStringList linesOf(const ScriptText &script)
{
    QStringList lines;
    for (qsizetype i = 0; i < script.lineCount(); ++i)
        lines.append(script.line(i));
    return lines;
}

const SplitCase kCases[] = {
    {"CrLf", "SELECT 1\r\nGO", {"SELECT 1", "GO"}},
    {"LoneCr", "a\rb", {"a", "b"}},
    {"LoneLf", "a\nb", {"a", "b"}},
    {"MixedBreaks", "a\r\n\rb\nc\n\r\nd", {"a", "", "b", "c", "", "d"}},
    {"CrCrLfIsTwoBreaks", "a\r\r\nb", {"a", "", "b"}},
    {"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
    {"FinalCrLfGivesNoExtraLine", "a\r\nb\r\n", {"a", "b"}},
    {"FinalCrGivesNoExtraLine", "a\r", {"a"}},
    {"FinalLfGivesNoExtraLine", "a\n", {"a"}},
    {"NoFinalBreak", "a\r\nb", {"a", "b"}},
    {"TwoFinalBreaksGiveOneEmptyLine", "a\n\n", {"a", ""}},
    {"OnlyABreak", "\r\n", {""}},
    {"Empty", "", {}},
    {"BlanksAreKept", "  \t\r\n x ", {"  \t", " x "}},
    {"Utf8Bom", "\xEF\xBB\xBFSELECT N'\xD8\xB3'\r\n", {QString::fromUtf8("SELECT N'س'")}},
    {"Utf16LeBom",
     QByteArray("\xFF\xFE"
                "a\0\r\0\n\0\x33\x06",
                10),
     {"a", QString::fromUtf8("س")}},
    {"Utf16BeBom", QByteArray("\xFE\xFF\0a\0\r\x06\x33", 8), {"a", QString::fromUtf8("س")}},
    {"Utf8WithoutBom",
     "-- \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\nGO",
     {QString::fromUtf8("-- سلام"), "GO"}},
    {"Cp1256NotUtf8", "-- \xD3\xE1\xC7\xE3\r\nGO", {QString::fromUtf8("-- سلام"), "GO"}},
    {"PureAscii", "select 1\nselect 2\n", {"select 1", "select 2"}},
    {"NulBytesStayInTheLine", QByteArray("a\0b\nc", 5), {QStringView(u"a\0b", 3).toString(), "c"}},
    // Line breaks are counted in blocks of 64 characters: breaks on and across block ends.
    {"LoneCrEndsABlock",
     QByteArray(63, 'a') + "\r" + QByteArray(70, 'b'),
     {QString(63, u'a'), QString(70, u'b')}},
    {"LoneCrStartsABlock",
     QByteArray(64, 'a') + "\r" + QByteArray(70, 'b'),
     {QString(64, u'a'), QString(70, u'b')}},
    {"CrLfAcrossABlockEndThenALoneCr",
     QByteArray(63, 'a') + "\r\n" + QByteArray(70, 'b') + "\rc",
     {QString(63, u'a'), QString(70, u'b'), "c"}},
    {"LineFeedsInEveryBlock",
     QByteArray(100, 'a') + "\n" + QByteArray(63, 'b') + "\n" + QByteArray(64, 'c') + "\r\n",
     {QString(100, u'a'), QString(63, u'b'), QString(64, u'c')}},
};

class Splitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splitting, GivesTheLinesOfTheFile)
{
    const SplitCase &c = GetParam();
    const ScriptText script = ScriptText::fromText(toolkit::decodeText(c.bytes));
    EXPECT_EQ(linesOf(script), c.lines);
    qsizetype longest = 0;
    for (const QString &line : c.lines)
        longest = qMax(longest, line.size());
    EXPECT_EQ(script.longestLineLength(), longest);
}

INSTANTIATE_TEST_SUITE_P(Table, Splitting, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Any bytes read as cp1256 and held as they are give what their UTF-16 text gives: the same
// lines, lengths, line starts and characters, each line read alone or into one buffer.
TEST_P(Splitting, HeldAsCp1256BytesGivesWhatItsTextGives)
{
    const QByteArray &bytes = GetParam().bytes;
    const ScriptText decoded =
        ScriptText::fromText(toolkit::decodeAs(bytes, {toolkit::TextEncoding::Cp1256, 0}));
    const ScriptText held = ScriptText::fromCp1256(bytes);
    ASSERT_EQ(held.size(), decoded.size());
    EXPECT_EQ(held.sharedText(), QString());
    EXPECT_EQ(linesOf(held), linesOf(decoded));
    EXPECT_EQ(held.longestLineLength(), decoded.longestLineLength());
    QString buffer;
    for (qsizetype i = 0; i < held.lineCount(); ++i) {
        EXPECT_EQ(held.lineStart(i), decoded.lineStart(i));
        EXPECT_EQ(held.lineLength(i), decoded.lineLength(i));
        EXPECT_EQ(held.line(i, buffer), decoded.line(i)) << i;
    }
    for (qsizetype p = 0; p < held.size(); ++p) {
        EXPECT_EQ(held.at(p), decoded.at(p)) << p;
        EXPECT_EQ(held.lineAt(p), decoded.lineAt(p)) << p;
    }
}

TEST(ScriptText, LinesShareTheOneText)
{
    const ScriptText script = ScriptText::fromText(QStringLiteral("first\r\nsecond\nthird"));
    ASSERT_EQ(script.lineCount(), 3);
    EXPECT_EQ(script.line(1).constData(), script.sharedText().constData() + 7);
    QString buffer;
    EXPECT_EQ(script.line(1, buffer).data(), script.sharedText().constData() + 7);
    EXPECT_TRUE(buffer.isNull());
    EXPECT_EQ(script.lineStart(2), 14);
    EXPECT_EQ(script.sharedText(), QStringLiteral("first\r\nsecond\nthird"));
}

// The view asks for the line it shows at every paint: a long line of a text held as bytes
// is decoded once, also for copies of the text, and the next long line takes its place.
TEST(ScriptText, ALongLineHeldAsBytesIsDecodedOnce)
{
    const QByteArray longLine(100'000, '\xC7'); // alef
    const ScriptText held = ScriptText::fromCp1256("a\r\n" + longLine + "\r\nb\n" + longLine);
    ASSERT_EQ(held.lineCount(), 4);
    const QString first = held.line(1);
    EXPECT_EQ(first, QString(100'000, QChar(0x0627)));
    EXPECT_EQ(held.line(1).constData(), first.constData());
    const ScriptText copy = held;
    EXPECT_EQ(copy.line(1).constData(), first.constData());
    EXPECT_EQ(held.line(0), QStringLiteral("a"));
    EXPECT_EQ(held.line(2), QStringLiteral("b"));
    const QString last = held.line(3);
    EXPECT_EQ(last, first);
    EXPECT_NE(last.constData(), first.constData());
    EXPECT_EQ(first, QString(100'000, QChar(0x0627))); // still whole for whoever holds it
}

} // namespace
