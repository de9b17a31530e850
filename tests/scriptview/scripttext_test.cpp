#include "components/scriptview/scripttext.h"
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
        lines.append(script.line(i).toString());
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

TEST(ScriptText, LinesAreViewsIntoTheOneText)
{
    const ScriptText script = ScriptText::fromText(QStringLiteral("first\r\nsecond\nthird"));
    ASSERT_EQ(script.lineCount(), 3);
    EXPECT_EQ(script.line(1).data(), script.text().data() + 7);
    EXPECT_EQ(script.lineStart(2), 14);
    EXPECT_EQ(script.text(), QStringLiteral("first\r\nsecond\nthird"));
}

} // namespace
