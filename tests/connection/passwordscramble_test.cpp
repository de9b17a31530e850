// The set-up file's password scrambling, both ways.
#include "connection/passwordscramble.h"
#include "toolkit/failure.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordScramble, ShiftTableIsFixed)
{
    // Files written by the set-up program depend on these exact amounts and directions.
    EXPECT_EQ(db::UnscramblePassword("AAAAAAAAAAAA"), QByteArray("H=C8M>I;J7AA"));
    EXPECT_EQ(db::UnscramblePassword(""), QByteArray());
    EXPECT_EQ(db::UnscramblePassword("A"), QByteArray("H"));
}

TEST(PasswordScramble, EveryByteAtEveryPosition)
{
    for (int position = 1; position <= 12; ++position) {
        for (int code = 0; code < 256; ++code) {
            SCOPED_TRACE(testing::Message() << "position " << position << ", code " << code);
            QByteArray plain(12, 'x');
            plain[position - 1] = char(code);
            if (position <= 10 && code == db::unwritablePasswordByte(position)) {
                EXPECT_THROW(db::ScramblePassword(plain), toolkit::Failure);
                continue;
            }
            const QByteArray scrambled = db::ScramblePassword(plain);
            ASSERT_EQ(scrambled.size(), plain.size());
            if (position > 10 || code == ' ') {
                EXPECT_EQ(scrambled[position - 1], char(code));
            }
            EXPECT_EQ(db::UnscramblePassword(scrambled), plain);
        }
    }
}

TEST(PasswordScramble, UnscramblingKeepsLengthBlanksAndTheTail)
{
    for (int code = 0; code < 256; ++code) {
        QByteArray stored(20, char(code));
        for (int blank : {0, 4, 9})
            stored[blank] = ' ';
        const QByteArray plain = db::UnscramblePassword(stored);
        ASSERT_EQ(plain.size(), stored.size());
        for (int blank : {0, 4, 9})
            EXPECT_EQ(plain[blank], ' ');
        EXPECT_EQ(plain.mid(10), stored.mid(10));
    }
}

TEST(PasswordScramble, OnlyOneByteValuePerPositionCannotBeWritten)
{
    // The unwritable bytes are the ones whose scrambled form would be a blank.
    const char expected[10] = {'\'', 28, '"', 23, ',', 29, '(', 26, ')', 22};
    for (int position = 1; position <= 10; ++position)
        EXPECT_EQ(db::unwritablePasswordByte(position),
                  static_cast<unsigned char>(expected[position - 1]))
            << "position " << position;
}

} // namespace
