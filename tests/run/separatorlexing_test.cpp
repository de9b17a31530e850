// Which separator lines the run drops: those in code or in a comment, never one inside a
// string literal or a quoted name.

#include "run/scriptcommand.h"
#include "tests/support/qstringprint.h"

#include <gtest/gtest.h>

using namespace scriptcommand;

namespace {

struct DroppingCase {
    const char *name;
    QString script;           // lines joined by \n
    QList<qsizetype> dropped; // file lines dropped
};

void PrintTo(const DroppingCase &c, std::ostream *out)
{
    *out << c.name;
}

class SeparatorPlace : public ::testing::TestWithParam<DroppingCase> {};

TEST_P(SeparatorPlace, DropsOnlySeparatorsInCodeOrComments)
{
    const QStringList lines = GetParam().script.split(QLatin1Char('\n'));
    const ScriptCommand command = buildScriptCommand(
        lines.size(), [&lines](qsizetype i) { return QStringView(lines.at(i)); });
    EXPECT_EQ(command.droppedLines, GetParam().dropped);
    EXPECT_EQ(command.lineCount, lines.size() - GetParam().dropped.size());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SeparatorPlace,
    ::testing::Values(
        DroppingCase{"InCode", QStringLiteral("select 1;\ngo\nselect 2;\nGO"), {2, 4}},
        DroppingCase{
            "InString", QStringLiteral("insert into T values ('first line\ngo\nlast');\ngo"), {4}},
        DroppingCase{"InUnicodeString", QStringLiteral("select N'a\n GO \nb';\ngo"), {4}},
        DroppingCase{
            "DoubledQuoteKeepsTheStringOpen", QStringLiteral("select 'it''s\ngo\n';\ngo"), {4}},
        DroppingCase{"DoubledQuoteAtTheLineEnd", QStringLiteral("select 'a''\ngo\n';\ngo"), {4}},
        DroppingCase{"EmptyStringThenCode", QStringLiteral("select '';\ngo"), {2}},
        DroppingCase{
            "InBracketName", QStringLiteral("create table [odd\ngo\nname](a int);\ngo"), {4}},
        DroppingCase{
            "DoubledBracketKeepsTheNameOpen", QStringLiteral("select 1 as [a]]\ngo\n];\ngo"), {4}},
        DroppingCase{"InDoubleQuotedName", QStringLiteral("select 1 as \"x\ngo\ny\";\ngo"), {4}},
        DroppingCase{"InBlockComment", QStringLiteral("/* note\ngo\n*/\ngo"), {2, 4}},
        DroppingCase{
            "InNestedBlockComment", QStringLiteral("/* a /* b */\ngo\n*/ select 'x\ngo\n';"), {2}},
        DroppingCase{
            "CommentClosedThenStringOpened", QStringLiteral("/* a */ select 'x\ngo\n';"), {}},
        DroppingCase{
            "QuoteInLineCommentOpensNothing", QStringLiteral("-- it's\ngo\nselect 1;"), {2}},
        DroppingCase{
            "QuoteInBlockCommentOpensNothing", QStringLiteral("/* it's\n*/\ngo\nselect 1;"), {3}},
        DroppingCase{"CommentMarksInStringAreText",
                     QStringLiteral("select '/*', '--';\ngo\nselect 1;"),
                     {2}},
        DroppingCase{"LineCommentInBlockCommentHidesNoClose", QStringLiteral("/* -- */\ngo"), {2}},
        DroppingCase{"SlashStarSlashOpensOnly", QStringLiteral("/*/\ngo\n*/\ngo"), {2, 4}},
        DroppingCase{"UnclosedStringKeepsEveryLaterSeparator",
                     QStringLiteral("select 'oops;\ngo\nselect 2;\ngo"),
                     {}},
        DroppingCase{
            "CloseOfCommentOutsideCommentIsCode", QStringLiteral("select 2 */ 1;\ngo"), {2}}),
    [](const auto &info) { return std::string(info.param.name); });

using Kind = LexState::Kind;

struct LexCase {
    const char *name;
    LexState from;
    QString line;
    LexState to;
};

void PrintTo(const LexCase &c, std::ostream *out)
{
    *out << c.name;
}

class LineLexing : public ::testing::TestWithParam<LexCase> {};

TEST_P(LineLexing, GivesTheStateAtTheNextLine)
{
    EXPECT_EQ(lexLine(GetParam().from, GetParam().line), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineLexing,
    ::testing::Values(
        LexCase{"PlainCode", {}, QStringLiteral("select 1;"), {}},
        LexCase{"OpensString", {}, QStringLiteral("select 'a"), {Kind::String, 0}},
        LexCase{"ClosesString", {Kind::String, 0}, QStringLiteral("a'; select 1"), {}},
        LexCase{
            "StaysInString", {Kind::String, 0}, QStringLiteral("/* -- [ \""), {Kind::String, 0}},
        LexCase{"OpensBracket", {}, QStringLiteral("select [a"), {Kind::BracketName, 0}},
        LexCase{"BracketWithDoubledClose",
                {Kind::BracketName, 0},
                QStringLiteral("a]]b"),
                {Kind::BracketName, 0}},
        LexCase{"OpensQuotedName", {}, QStringLiteral("select \"a"), {Kind::QuotedName, 0}},
        LexCase{"LineCommentEndsWithTheLine", {}, QStringLiteral("select 1 -- 'x [y /*"), {}},
        LexCase{"NestsTwice", {}, QStringLiteral("/* /* */ /*"), {Kind::BlockComment, 2}},
        LexCase{"ClosesTheLastLevel",
                {Kind::BlockComment, 2},
                QStringLiteral("*/ */ 'x"),
                {Kind::String, 0}},
        LexCase{
            "EmptyLineKeepsTheState", {Kind::BlockComment, 3}, QString(), {Kind::BlockComment, 3}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
