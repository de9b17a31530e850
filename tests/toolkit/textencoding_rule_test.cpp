// Which files without a byte-order mark are read as UTF-8: real UTF-8 scripts are, and
// Windows Arabic texts that happen to be valid UTF-8 are not.
#include "toolkit/codepage.h"
#include "toolkit/textdecoding.h"

#include "tests/support/outsidetexts.h"
#include "tests/support/qstringprint.h"

#include <gtest/gtest.h>

#include <random>

using toolkit::TextEncoding;

namespace {

TextEncoding detected(const QByteArray &bytes)
{
    toolkit::TextEncodingDetector detector;
    detector.feed(bytes);
    return detector.finish().encoding;
}

QByteArray cp1256(const QString &text)
{
    bool ok = false;
    const QByteArray bytes = toolkit::toCp1256(text, &ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return bytes;
}

TEST(UnmarkedEncoding, WindowsArabicTextsThatAreValidUtf8StayWindowsArabic)
{
    // Each is valid UTF-8 (D4 98 is U+0518, a Cyrillic letter), or a Latin or Arabic letter
    // standing alone.
    const char *const texts[] = {
        "N'شک'", "N'رگ'", "N'تک'", "N'اک'", "N'ا،'", "N'ب،'",    "N'ب؟'",         "N'آ،'",
        "N'أک'", "N'عک'", "N'ظپ'", "شک",    "-- تک", "رگ\r\nGO", "N'عک' + N'اگ'",
    };
    for (const char *text : texts) {
        const QByteArray bytes = cp1256(QString::fromUtf8(text));
        SCOPED_TRACE(text);
        EXPECT_EQ(detected(bytes), TextEncoding::Cp1256);
        EXPECT_EQ(toolkit::decodeText(bytes), QString::fromUtf8(text));
    }
}

TEST(UnmarkedEncoding, ShortRandomPersianWordsStayWindowsArabic)
{
    // Words of up to five letters of the code page, with the zero-width non-joiner, alone, in
    // a literal, and before the Persian comma and question mark.
    const QString letters = QString::fromUtf8("ءآأؤإئابةتثجحخدذرزسشصضطظعغفقكلمنهويپچژگک\u200C");
    std::mt19937 random(1256);
    std::uniform_int_distribution<qsizetype> letter(0, letters.size() - 1);
    std::uniform_int_distribution<int> length(1, 5);
    for (int round = 0; round < 3000; ++round) {
        QString word;
        for (int i = length(random); i > 0; --i)
            word += letters.at(letter(random));
        for (const QString &text :
             {word, QStringLiteral("N'%1'").arg(word), word + QString::fromUtf8("،"),
              QStringLiteral("-- ") + word + QString::fromUtf8("؟")}) {
            const QByteArray bytes = cp1256(text);
            ASSERT_EQ(detected(bytes), TextEncoding::Cp1256) << text.toStdString();
        }
    }
}

TEST(UnmarkedEncoding, RealUtf8ScriptsStayUtf8)
{
    const char *const texts[] = {
        "-- نام‌خانوادگی مشتری\r\nSELECT 1",
        "SELECT N'می‌خواهم'",
        "INSERT INTO T VALUES (N'۱۴۰۲/۰۱/۱۵', N'١٢٣')",
        "-- «گزارش سال»، آماده است؟",
        "N'سلام'",
        "INSERT INTO Cities VALUES (N'México'), (N'Gütersloh'), (N'São Paulo'), (N'Zürich')",
        "UPDATE Kunden SET Ort = 'Düsseldorf' -- 'Ünye', 'Łódź'",
        "-- \u200Fراست به چپ\u200F",
        // One Persian word of two letters: "ط§ط²" read as cp1256.
        "N'از'",
        "N'تف'",
        // Signs and other scripts beside Persian, and alone.
        "INSERT INTO T VALUES (N'مشتری جدید', N'Price: 5 €')",
        "-- provinces → table\r\nINSERT INTO provinces VALUES (1, N'تهران')",
        "-- ═══ جدول ═══",
        "SELECT N'بیشتر' WHERE x ≥ 5",
        "-- Zarvo™ گزارش",
        "-- 😀 سلام",
        "-- 中文注释\r\nSELECT N'نام'",
        "-- Комментарий\r\nSELECT N'نام'",
        "INSERT INTO T VALUES (N'Əli', N'علی')",
        "INSERT INTO publishers VALUES ('9901', 'GGG&G', 'M\uFFFDnchen')",
        "-- €",
        "-- →",
        "-- 😀",
        "-- Əli",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const QByteArray bytes(text);
        EXPECT_EQ(detected(bytes), TextEncoding::Utf8);
        EXPECT_EQ(toolkit::decodeText(bytes), QString::fromUtf8(text));
    }
}

TEST(UnmarkedEncoding, TheRuleWeighsTheEvidence)
{
    using toolkit::Utf8Evidence;
    struct Case {
        const char *name;
        Utf8Evidence evidence;
        bool utf8;
    };
    constexpr int kConclusive = Utf8Evidence::kConclusive;
    const Case cases[] = {
        {"Ascii", {}, false},
        {"OneForUtf8", {true, false, 1, 1, 0}, true},
        {"Tie", {true, false, 2, 1, 1}, false},
        {"BothReadingsText", {true, false, 1, 0, 0}, false},
        {"MoreForCp1256", {true, false, 3, 1, 2}, false},
        {"Malformed", {false, false, 4, 4, 0}, false},
        {"C1Control", {true, true, 4, 4, 0}, false},
        {"ConclusiveWhateverTheWeights", {true, false, kConclusive, 0, 9}, true},
        {"ConclusiveButMalformed", {false, false, kConclusive, 9, 0}, false},
        {"ConclusiveButAC1Control", {true, true, kConclusive, 9, 0}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toolkit::readsAsUtf8(c.evidence), c.utf8) << c.name;
}

// Every word of Debian's Persian dictionary: in cp1256 it reads as cp1256 alone, as a
// literal, glued to Latin letters and in a long script; in UTF-8, as a literal, as UTF-8.
TEST(UnmarkedEncoding, EveryWordOfAPersianDictionaryReadsInItsOwnEncoding)
{
    const QStringList words = persianDictionaryWords();
    ASSERT_GT(words.size(), 300000);
    QByteArray longScript;
    for (int line = 0; line < 100; ++line)
        longScript +=
            "INSERT INTO Sanad (ID, Mablagh) VALUES (" + QByteArray::number(line) + ", 1250);\r\n";
    const auto detectedInPieces = [](const QList<QByteArrayView> &pieces) {
        toolkit::TextEncodingDetector detector;
        for (QByteArrayView piece : pieces)
            detector.feed(piece);
        return detector.finish().encoding;
    };
    qsizetype validUtf8ByChance = 0;
    for (const QString &word : words) {
        const QByteArray cp1256 = persianInCp1256(word);
        validUtf8ByChance += isValidUtf8(cp1256);
        const QList<QByteArrayView> texts[] = {
            {cp1256},
            {"N'", cp1256, "'"},
            {"N'ab", cp1256, "'"},
            {longScript, "INSERT INTO Sharh VALUES (N'", cp1256, "');\r\n", longScript},
        };
        for (const QList<QByteArrayView> &text : texts)
            ASSERT_EQ(detectedInPieces(text), TextEncoding::Cp1256) << word.toStdString();
        ASSERT_EQ(detectedInPieces({"N'", word.toUtf8(), "'"}), TextEncoding::Utf8)
            << word.toStdString();
    }
    // Not an empty test: some words are valid UTF-8 by chance, and weighed.
    EXPECT_GT(validUtf8ByChance, 0);
}

TEST(UnmarkedEncoding, PlausibleCharacters)
{
    struct Case {
        char32_t c;
        bool plausible;
    };
    const Case cases[] = {
        {0x0080, false}, {0x009F, false}, {0x00A0, true},   {0x00E9, true},  {0x0141, true},
        {0x024F, true},  {0x0250, false}, {0x0298, false},  {0x03A9, false}, {0x0518, false},
        {0x05D0, false}, {0x0627, true},  {0x06A9, true},   {0x06CC, true},  {0x06F1, true},
        {0x0661, true},  {0x0750, true},  {0x08A0, true},   {0x1E00, false}, {0x200C, true},
        {0x200D, true},  {0x2014, true},  {0x20AC, false},  {0x4E00, false}, {0xFB8A, true},
        {0xFEFC, true},  {0xFFFD, false}, {0x1F600, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toolkit::isPlausibleScriptCharacter(c.c), c.plausible)
            << std::hex << quint32(c.c);
}

} // namespace
