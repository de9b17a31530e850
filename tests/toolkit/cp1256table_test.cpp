#include "toolkit/codepage.h"

#include <gtest/gtest.h>

#include <array>

// The Windows Arabic code page as glibc's iconv and ICU give it, taken once from iconv and
// copied here, so that the same table checks Windows' own converter and Qt's. Bytes below
// 0x80 are ASCII.
namespace {
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688, // 0x88
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, // 0x98
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // 0xA8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F, // 0xB8
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, // 0xC0
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, // 0xC8
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7, // 0xD0
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643, // 0xD8
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, // 0xE0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF, // 0xE8
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7, // 0xF0
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2, // 0xF8
};

char16_t expectedCharacter(int byte)
{
    return byte < 0x80 ? char16_t(byte) : kUpperHalf[size_t(byte - 0x80)];
}

// The code page's byte of a character, or -1 for one it lacks.
std::array<int, 0x10000> bytesOfCharacters()
{
    std::array<int, 0x10000> bytes;
    bytes.fill(-1);
    for (int b = 0; b < 256; ++b)
        bytes[expectedCharacter(b)] = b;
    return bytes;
}
} // namespace

TEST(Cp1256Table, EveryByteDecodesAsIconvSays)
{
    QByteArray all;
    QString expected;
    for (int b = 0; b < 256; ++b) {
        all.append(char(b));
        expected.append(QChar(expectedCharacter(b)));
        EXPECT_EQ(toolkit::cp1256Characters()[size_t(b)], expectedCharacter(b)) << "byte " << b;
    }
    EXPECT_EQ(toolkit::fromCp1256(all), expected);
}

// Every character of the basic plane is written as its byte, or refused when the code page
// lacks it: never replaced by a look-alike (the Persian yeh U+06CC by the Arabic yeh 0xED,
// a Persian digit by an ASCII one, a presentation form by its letter).
TEST(Cp1256Table, EveryBasicPlaneCharacterIsEncodedExactlyOrRefused)
{
    const std::array<int, 0x10000> bytes = bytesOfCharacters();
    int refused = 0;
    for (int c = 0; c < 0x10000; ++c) {
        bool ok = false;
        const QByteArray encoded = toolkit::toCp1256(QString(QChar(char16_t(c))), &ok);
        if (bytes[size_t(c)] >= 0) {
            ASSERT_TRUE(ok) << "U+" << std::hex << c;
            ASSERT_EQ(encoded, QByteArray(1, char(bytes[size_t(c)]))) << "U+" << std::hex << c;
        } else {
            ASSERT_FALSE(ok) << "U+" << std::hex << c << " became " << encoded.toHex().constData();
            ++refused;
        }
    }
    EXPECT_EQ(refused, 0x10000 - 256);
}

TEST(Cp1256Table, ATextWithOneMissingCharacterIsRefusedWhole)
{
    // A Persian yeh inside Arabic letters, Persian digits, a character beyond the basic
    // plane, a lam-alef ligature (the code page has lam and alef), a lone surrogate.
    const QString texts[] = {QString::fromUtf16(u"\u0628\u06CC\u0627"),
                             QString::fromUtf16(u"\u06F1\u06F2"),
                             QString::fromUtf16(u"abc \U0001F600"), QString::fromUtf16(u"\uFEFB"),
                             QString(QChar(char16_t(0xD800))) + u'x'};
    for (const QString &text : texts) {
        bool ok = true;
        toolkit::toCp1256(text, &ok);
        EXPECT_FALSE(ok) << text.toUtf8().toHex().constData();
    }
    bool ok = false;
    EXPECT_EQ(toolkit::toCp1256(QString::fromUtf16(u"\u0628\u064A\u0627 ok"), &ok),
              QByteArray("\xC8\xED\xC7 ok"));
    EXPECT_TRUE(ok);
}
