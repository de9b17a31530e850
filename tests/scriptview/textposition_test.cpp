#include "components/scriptview/textposition.h"

#include "tests/support/qstringprint.h"

#include <gtest/gtest.h>

using namespace textposition;

namespace {

const ScriptText &sample()
{
    // A surrogate pair (U+1F600) in the second line.
    static const ScriptText script =
        ScriptText::fromText(QStringLiteral("select a,\r\n  b") + QString::fromUtf8("\U0001F600") +
                             QStringLiteral("c\r\n\r\nfrom t"));
    return script;
}

TEST(TextPosition, MovesByCharacterAcrossLineEndsAndKeepsPairsWhole)
{
    const ScriptText &s = sample();
    EXPECT_EQ(nextCharacter(s, {0, 9}), (TextPosition{1, 0}));
    EXPECT_EQ(previousCharacter(s, {1, 0}), (TextPosition{0, 9}));
    EXPECT_EQ(nextCharacter(s, {1, 3}), (TextPosition{1, 5}));
    EXPECT_EQ(previousCharacter(s, {1, 5}), (TextPosition{1, 3}));
    EXPECT_EQ(nextCharacter(s, {3, 6}), (TextPosition{3, 6})); // the end stays
    EXPECT_EQ(previousCharacter(s, {0, 0}), (TextPosition{0, 0}));
    EXPECT_EQ(clamped(s, {1, 4}), (TextPosition{1, 3})); // inside the pair
    EXPECT_EQ(clamped(s, {9, 99}), (TextPosition{3, 6}));
    EXPECT_EQ(endOfText(s), (TextPosition{3, 6}));
}

TEST(TextPosition, MovesByWord)
{
    const ScriptText &s = sample();
    // To the start of the next word, over blanks; punctuation counts as a word.
    EXPECT_EQ(nextWord(s, {0, 0}), (TextPosition{0, 7}));
    EXPECT_EQ(nextWord(s, {0, 7}), (TextPosition{0, 8}));
    EXPECT_EQ(nextWord(s, {0, 9}), (TextPosition{1, 0}));
    EXPECT_EQ(previousWord(s, {0, 7}), (TextPosition{0, 0}));
    EXPECT_EQ(previousWord(s, {3, 0}), (TextPosition{2, 0}));
    EXPECT_EQ(wordAround(s, {3, 2}), (std::pair<qsizetype, qsizetype>{0, 4}));
}

TEST(TextPosition, TextBetweenJoinsLinesWithLineFeeds)
{
    const ScriptText &s = sample();
    EXPECT_EQ(textBetween(s, {0, 7}, {1, 2}), QStringLiteral("a,\n  "));
    EXPECT_EQ(textBetween(s, {3, 4}, {0, 7}), QStringLiteral("a,\n  b") +
                                                  QString::fromUtf8("\U0001F600") +
                                                  QStringLiteral("c\n\nfrom"));
    EXPECT_EQ(textBetween(s, {2, 0}, {2, 0}), QString());
    EXPECT_EQ(textBetween(ScriptText(), {0, 0}, {5, 5}), QString());
}

} // namespace
