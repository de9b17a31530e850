#include "toolkit/codepage.h"
#include "toolkit/textdecoding.h"

#include <QStringDecoder>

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

TEST(CodePage, TheLoadersByteTableIsTheConverters)
{
    QStringDecoder converter("windows-1256");
    ASSERT_TRUE(converter.isValid());
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    std::u16string table(256, u'\0');
    toolkit::decodeCp1256(all, table.data());
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString expected = converter.decode(QByteArrayView(&byte, 1));
        ASSERT_EQ(expected.size(), 1) << b;
        EXPECT_EQ(table[size_t(b)], expected.at(0).unicode()) << "byte " << b;
    }
    EXPECT_EQ(toolkit::fromCp1256(all), QString::fromStdU16String(table));
}

// ASCII goes through a faster path in blocks: a non-ASCII byte at any place of a block, and
// text that ends inside a block, still decode as the converter does.
TEST(CodePage, TheLoadersDecodingAgreesWithTheConverterAroundEveryBlockPlace)
{
    QStringDecoder converter("windows-1256");
    for (const qsizetype size : {1, 31, 32, 33, 64, 95, 100}) {
        for (qsizetype at = 0; at < size; ++at) {
            QByteArray bytes(size, 'a');
            bytes[at] = char(0xC7); // alef
            std::u16string decoded(size_t(size), u'\0');
            toolkit::decodeCp1256(bytes, decoded.data());
            ASSERT_EQ(QString::fromStdU16String(decoded), converter.decode(bytes))
                << "size " << size << ", non-ASCII byte at " << at;
        }
    }
}
