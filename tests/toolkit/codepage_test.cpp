#include "toolkit/codepage.h"

#include <gtest/gtest.h>

TEST(CodePage, DecodesArabicCodePageLetters)
{
    // alef, keheh (0x98, where other code pages differ), yeh.
    EXPECT_EQ(toolkit::fromCp1256("\xC7\x98\xED"), QString::fromUtf8("\u0627\u06A9\u064A"));
    EXPECT_EQ(toolkit::fromCp1256("abc 123"), QStringLiteral("abc 123"));
}

TEST(CodePage, RoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    bool ok = false;
    const QByteArray back = toolkit::toCp1256(toolkit::fromCp1256(all), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back, all);
}

TEST(CodePage, ReportsCharactersTheCodePageLacks)
{
    bool ok = true;
    toolkit::toCp1256(QString::fromUtf8("\u06CC"), &ok); // Persian yeh
    EXPECT_FALSE(ok);
}
