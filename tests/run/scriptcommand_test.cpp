#include "run/scriptcommand.h"
#include "run/scriptrun.h"
#include "script/scripttext.h"
#include "tests/support/qstringprint.h"
#include "toolkit/codepage.h"

#include <gtest/gtest.h>

using namespace scriptcommand;

namespace {

struct SeparatorCase {
    const char *name;
    QString line;
    bool separator;
};

void PrintTo(const SeparatorCase &c, std::ostream *out)
{
    *out << c.name;
}

class SeparatorRule : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(SeparatorRule, DecidesWhetherTheLineIsDropped)
{
    EXPECT_EQ(isSeparatorLine(GetParam().line), GetParam().separator);
}

const QChar nul(0);

INSTANTIATE_TEST_SUITE_P(
    Lines, SeparatorRule,
    ::testing::Values(SeparatorCase{"LowerCase", QStringLiteral("go"), true},
                      SeparatorCase{"UpperCase", QStringLiteral("GO"), true},
                      SeparatorCase{"BlankBeforeTabAfter", QStringLiteral(" Go\t"), true},
                      SeparatorCase{"TabBeforeBlanksAfter", QStringLiteral("\tgO  "), true},
                      SeparatorCase{"CarriageReturnAfter", QStringLiteral("go\r"), true},
                      SeparatorCase{
                          "NulAndControlsAround",
                          QString(nul) + QStringLiteral("\x01\x1f go \x0b") + QString(nul), true},
                      SeparatorCase{"Semicolon", QStringLiteral("go;"), false},
                      SeparatorCase{"RepeatCount", QStringLiteral("GO 2"), false},
                      SeparatorCase{"CommentedOut", QStringLiteral("-- go"), false},
                      SeparatorCase{"Twice", QStringLiteral("gogo"), false},
                      SeparatorCase{"SpaceInside", QStringLiteral("g o"), false},
                      SeparatorCase{"Blanks", QStringLiteral("    "), false},
                      SeparatorCase{"Empty", QString(), false},
                      SeparatorCase{"ControlInside", QStringLiteral("g\x01o"), false},
                      // Code 127 and the no-break space are not among codes 0 to 32.
                      SeparatorCase{"DeleteAfter", QStringLiteral("go\x7f"), false},
                      SeparatorCase{"NoBreakSpaceBefore", QStringLiteral("\u00a0go"), false},
                      // Only A to Z fold: fullwidth g and o do not.
                      SeparatorCase{"FullwidthLetters", QStringLiteral("\uff47\uff4f"), false},
                      SeparatorCase{"PersianAfter", QStringLiteral("go \u0628"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BlankScript, OnlyCodesUpToThirtyTwoCountAsBlank)
{
    const auto blank = [](const QString &text) {
        return run::isBlankScript(ScriptText::fromText(text));
    };
    EXPECT_TRUE(blank(QString()));
    EXPECT_TRUE(blank(QStringLiteral("  \t\r\n\r\n") + QString(nul) + "\x1f"));
    EXPECT_FALSE(blank(QStringLiteral("  \n x")));
    EXPECT_FALSE(blank(QStringLiteral("\u00a0")));
    // A separator alone is not blank: it gives a run whose batch is empty.
    EXPECT_FALSE(blank(QStringLiteral("go")));
    // Held as cp1256 bytes, the same.
    EXPECT_TRUE(run::isBlankScript(ScriptText::fromCp1256(QByteArray(" \r\n\t"))));
    EXPECT_FALSE(run::isBlankScript(ScriptText::fromCp1256(QByteArray(" \r\nx"))));
}

ScriptCommand buildFrom(const QStringList &view)
{
    return buildScriptCommand(view.size(),
                              [&view](qsizetype i) { return QStringView(view.at(i)); });
}

TEST(BuildScriptCommand, DropsSeparatorsAndKeepsEveryOtherLineAsItIs)
{
    const QStringList view{QString::fromLatin1("  Select 1;  "),
                           QStringLiteral("GO"),
                           QString(),
                           QStringLiteral("   "),
                           QStringLiteral("go;"),
                           QStringLiteral("\tgO ")};
    const ScriptCommand command = buildFrom(view);
    EXPECT_EQ(command.text, QStringLiteral("  Select 1;  \r\n\r\n   \r\ngo;\r\n"));
    EXPECT_EQ(command.lineCount, 4);
    EXPECT_EQ(command.droppedLines, (QList<qsizetype>{2, 6}));
}

TEST(BuildScriptCommand, SeparatorsOnlyGiveAnEmptyBatch)
{
    const ScriptCommand command = buildFrom({QStringLiteral("go"), QStringLiteral(" GO ")});
    EXPECT_TRUE(command.text.isEmpty());
    EXPECT_EQ(command.lineCount, 0);
    EXPECT_EQ(command.droppedLines, (QList<qsizetype>{1, 2}));
}

// A batch that would equal the view's text shares it; any difference gives a batch of its own,
// built line by line. Either way the batch is the kept lines, each followed by CR LF.
TEST(BuildScriptCommand, SharesTheViewTextOnlyWhenTheBatchEqualsIt)
{
    const struct {
        const char *name;
        QString text;
        QString batch;
        bool shared;
    } cases[] = {
        {"EveryLineEndsInCrLf", QStringLiteral("select 1\r\n\r\nselect 2\r\n"),
         QStringLiteral("select 1\r\n\r\nselect 2\r\n"), true},
        {"OneLine", QStringLiteral("select 1\r\n"), QStringLiteral("select 1\r\n"), true},
        {"NoBreakAtTheEnd", QStringLiteral("select 1\r\nselect 2"),
         QStringLiteral("select 1\r\nselect 2\r\n"), false},
        {"LineFeedBreak", QStringLiteral("select 1\nselect 2\r\n"),
         QStringLiteral("select 1\r\nselect 2\r\n"), false},
        {"CarriageReturnBreak", QStringLiteral("select 1\rselect 2\r\n"),
         QStringLiteral("select 1\r\nselect 2\r\n"), false},
        {"DroppedSeparator", QStringLiteral("select 1\r\ngo\r\nselect 2\r\n"),
         QStringLiteral("select 1\r\nselect 2\r\n"), false},
        {"SeparatorInsideAString", QStringLiteral("select '\r\ngo\r\n'\r\n"),
         QStringLiteral("select '\r\ngo\r\n'\r\n"), true},
    };
    for (const auto &c : cases) {
        const ScriptText view = ScriptText::fromText(c.text);
        const ScriptCommand command = buildScriptCommand(view);
        EXPECT_EQ(command.text, c.batch) << c.name;
        // Shared: the batch's characters are the view's own, not a copy.
        EXPECT_EQ(command.text.constData() == view.sharedText().constData(), c.shared) << c.name;
        // The same text held as cp1256 bytes, read a line at a time into one buffer as the
        // run reads it: the same batch, never shared.
        const ScriptText bytes = ScriptText::fromCp1256(toolkit::toCp1256(c.text));
        const ScriptCommand fromBytes = buildScriptCommand(bytes);
        EXPECT_EQ(fromBytes.text, c.batch) << c.name;
        EXPECT_NE(fromBytes.text.constData(), bytes.sharedText().constData()) << c.name;
    }
}

// A batch of megabytes is written in parts by several threads: separators on and around the
// parts' borders, and one inside a string that spans the middle, come out as line by line.
TEST(BuildScriptCommand, ALargeBatchWrittenInPartsIsTheSameAsLineByLine)
{
    constexpr qsizetype kLines = 50000; // about five million characters
    QList<qsizetype> separators{0, kLines - 1};
    for (const qsizetype parts : {2, 3, 4}) {
        for (qsizetype part = 1; part < parts; ++part) {
            const qsizetype border = kLines * part / parts;
            separators << border - 1 << border << border + 1;
        }
    }
    const qsizetype middle = kLines / 2;
    QStringList view;
    QString expected;
    QList<qsizetype> dropped;
    for (qsizetype i = 0; i < kLines; ++i) {
        QString line;
        if (i == middle - 3)
            line = QStringLiteral("SELECT 'a string that spans the middle");
        else if (i == middle + 3)
            line = QStringLiteral("ends here';");
        else if (separators.contains(i) || (i > middle - 3 && i < middle + 3))
            line = QStringLiteral(" go ");
        else
            line = QStringLiteral("INSERT INTO T VALUES (%1, N'\u0645\u0634\u062A\u0631\u064A "
                                  "%2');")
                       .arg(i)
                       .arg(QString(60, QChar(char16_t(u'a' + i % 26))));
        // Inside the string the separator is text and stays.
        if (line == QLatin1String(" go ") && !(i > middle - 3 && i < middle + 3)) {
            dropped << i + 1;
        } else {
            expected += line;
            expected += QLatin1String("\r\n");
        }
        view << line;
    }
    ASSERT_GT(expected.size(), 4 * 1024 * 1024);

    const ScriptCommand fromLines = buildFrom(view);
    EXPECT_TRUE(fromLines.text == expected);
    EXPECT_EQ(fromLines.droppedLines, dropped);
    EXPECT_EQ(fromLines.lineCount, kLines - dropped.size());

    const ScriptText bytes = ScriptText::fromCp1256(toolkit::toCp1256(view.join(u'\n')));
    const ScriptCommand fromBytes = buildScriptCommand(bytes);
    EXPECT_TRUE(fromBytes.text == expected);
    EXPECT_EQ(fromBytes.droppedLines, dropped);
}

struct MappingCase {
    const char *name;
    int reported;
    qsizetype batchLines;
    QList<qsizetype> dropped;
    std::optional<qsizetype> fileLine;
};

void PrintTo(const MappingCase &c, std::ostream *out)
{
    *out << c.name;
}

class LineMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(LineMapping, GivesTheFileLineOrNone)
{
    const MappingCase &c = GetParam();
    EXPECT_EQ(fileLineOfBatchLine(c.reported, c.batchLines, c.dropped), c.fileLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineMapping,
    ::testing::Values(MappingCase{"NoDroppedLines", 7, 10, {}, 7},
                      MappingCase{"DroppedBefore", 3, 10, {1, 2}, 5},
                      MappingCase{"DroppedAfter", 3, 10, {4, 9}, 3},
                      MappingCase{"DroppedRightBefore", 2, 3, {2}, 3},
                      MappingCase{"DroppedAround", 4, 10, {2, 4, 5, 12}, 7},
                      MappingCase{"FirstLineAfterLeadingSeparator", 1, 3, {1}, 2},
                      MappingCase{"LastLine", 10, 10, {3, 14}, 11},
                      MappingCase{"LastLineBeforeTrailingSeparators", 10, 10, {11, 12}, 10},
                      MappingCase{"NoLine", 0, 10, {}, std::nullopt},
                      MappingCase{"PastTheBatch", 11, 10, {}, std::nullopt},
                      // In a batch of 70,000 lines, 1 may be line 1 or line 65,537: no answer.
                      MappingCase{"PastTheFieldAmbiguous", 1, 70000, {}, std::nullopt},
                      MappingCase{"LastOfTheFieldAmbiguous", 4464, 70000, {}, std::nullopt},
                      // 4,465 + 65,536 lies past the batch's end, so 4,465 is the only reading.
                      MappingCase{"LongBatchUnambiguous", 4465, 70000, {100}, 4466},
                      MappingCase{"JustFitsTheField", 65535, 65535, {}, 65535}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
