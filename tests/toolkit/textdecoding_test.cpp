#include "toolkit/textdecoding.h"

#include "tests/support/qstringprint.h"

#include <gtest/gtest.h>

using toolkit::DetectedEncoding;
using toolkit::TextEncoding;

namespace {

struct DecodeCase {
    const char *name;
    QByteArray bytes;
    DetectedEncoding encoding;
    QString text;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray bytes(const char *data, qsizetype size)
{
    return QByteArray(data, size);
}

const DecodeCase kCases[] = {
    {"Empty", "", {TextEncoding::Cp1256, 0}, QString()},
    {"PureAscii", "SELECT 1;\r\n", {TextEncoding::Cp1256, 0}, QStringLiteral("SELECT 1;\r\n")},
    {"Utf8Bom", "\xEF\xBB\xBFGO", {TextEncoding::Utf8, 3}, QStringLiteral("GO")},
    {"Utf8BomOnly", "\xEF\xBB\xBF", {TextEncoding::Utf8, 3}, QString()},
    {"Utf8BomKeepsASecondMark",
     "\xEF\xBB\xBF\xEF\xBB\xBFx",
     {TextEncoding::Utf8, 3},
     QString(QChar(0xFEFF)) + QLatin1Char('x')},
    {"Utf8BomWithBadBytes",
     "\xEF\xBB\xBF"
     "a\xC7z",
     {TextEncoding::Utf8, 3},
     QString::fromUtf8("a\uFFFDz")},
    {"Utf8BomCutInACharacter",
     "\xEF\xBB\xBF"
     "a\xD8",
     {TextEncoding::Utf8, 3},
     QString::fromUtf8("a\uFFFD")},
    {"Utf16LeBom",
     bytes("\xFF\xFE"
           "a\0\x27\x06",
           6),
     {TextEncoding::Utf16LE, 2},
     QString::fromUtf8("a\u0627")},
    {"Utf16BeBom",
     bytes("\xFE\xFF\0a\x06\x27", 6),
     {TextEncoding::Utf16BE, 2},
     QString::fromUtf8("a\u0627")},
    {"Utf16LeCutInACharacter",
     bytes("\xFF\xFE"
           "a\0b",
           5),
     {TextEncoding::Utf16LE, 2},
     QString::fromUtf8("a\uFFFD")},
    // "-- سلام" in UTF-8: valid throughout, with multi-byte sequences.
    {"Utf8WithoutBom",
     "-- \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
     {TextEncoding::Utf8, 0},
     QString::fromUtf8("-- سلام")},
    // A face (U+1F600): read as cp1256, a vowel sign, ں, ک and € are no text.
    {"Utf8OfAFace", "\xF0\x9F\x98\x80", {TextEncoding::Utf8, 0}, QString::fromUtf8("\U0001F600")},
    // U+0085, a C1 control, is no text: the bytes are cp1256 "آ…".
    {"C1ControlIsNotUtf8", "\xC2\x85", {TextEncoding::Cp1256, 0}, QString::fromUtf8("آ…")},
    {"Utf8BomKeepsAFourByteSequence",
     "\xEF\xBB\xBF\xF0\x9F\x98\x80",
     {TextEncoding::Utf8, 3},
     QString::fromUtf8("\U0001F600")},
    // The same word in the Windows Arabic code page: not UTF-8.
    {"Cp1256Persian",
     "-- \xD3\xE1\xC7\xE3",
     {TextEncoding::Cp1256, 0},
     QString::fromUtf8("-- سلام")},
    // keheh (0x98) and peh (0x81), where code pages differ.
    {"Cp1256LettersOutsideArabic",
     "\x98\x81",
     {TextEncoding::Cp1256, 0},
     QString::fromUtf8("\u06A9\u067E")},
    // Mostly UTF-8, one stray byte at the end: the whole file is 8-bit text.
    {"Utf8ThenAStrayByte", "\xD8\xB3 \xC7", {TextEncoding::Cp1256, 0}, QString::fromUtf8("ط³ ا")},
    {"Utf8CutAtTheEnd", "a\xD8", {TextEncoding::Cp1256, 0}, QString::fromUtf8("aط")},
    {"OverlongIsNotUtf8", "\xC0\xAF", {TextEncoding::Cp1256, 0}, QString::fromUtf8("ہ¯")},
    {"SurrogateIsNotUtf8",
     "\xED\xA0\x80",
     {TextEncoding::Cp1256, 0},
     QString::fromUtf8("ي\u00A0€")},
    {"AboveUnicodeIsNotUtf8",
     "\xF4\x90\x80\x80",
     {TextEncoding::Cp1256, 0},
     QString::fromUtf8("ôگ€€")},
    {"NulBytes", bytes("a\0b", 3), {TextEncoding::Cp1256, 0}, QStringView(u"a\0b", 3).toString()},
    {"UnmarkedFfFfIsNotUtf16",
     "\xFF\xFF",
     {TextEncoding::Cp1256, 0},
     QString::fromUtf8("\u06D2\u06D2")},
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, DetectsAndDecodes)
{
    const DecodeCase &c = GetParam();
    toolkit::TextEncodingDetector detector;
    detector.feed(c.bytes);
    EXPECT_EQ(detector.finish(), c.encoding);
    EXPECT_EQ(toolkit::decodeText(c.bytes), c.text);
}

// Files arrive in pieces: a piece may end anywhere, even inside a mark or a character.
TEST_P(Decoding, GivesTheSameTextFedAByteAtATime)
{
    const DecodeCase &c = GetParam();
    toolkit::TextEncodingDetector detector;
    for (char byte : c.bytes)
        detector.feed(QByteArrayView(&byte, 1));
    const DetectedEncoding found = detector.finish();
    ASSERT_EQ(found, c.encoding);

    toolkit::TextDecoder decoder(found.encoding);
    const QByteArrayView body = QByteArrayView(c.bytes).sliced(found.bomLength);
    QString text(toolkit::TextDecoder::maxCharacters(found.encoding, body.size()) +
                     decoder.slackFor(1),
                 Qt::Uninitialized);
    QChar *out = text.data();
    for (char byte : body)
        out = decoder.decode(out, QByteArrayView(&byte, 1));
    out = decoder.finish(out);
    text.truncate(out - text.constData());
    EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, Decoding, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Utf8Scanner, SettlesAtTheFirstByteThatIsNotUtf8)
{
    toolkit::TextEncodingDetector detector;
    detector.feed("SELECT 1; -- ");
    EXPECT_FALSE(detector.settled()); // ASCII so far: could still become UTF-8
    detector.feed("\xC7\xE1");        // 8-bit Persian letters
    EXPECT_TRUE(detector.settled());
}

TEST(Utf8Scanner, ChecksLongAsciiRunsAndTheirEnds)
{
    // The word-at-a-time path must not skip a byte at a run's end.
    for (int length = 0; length < 20; ++length) {
        QByteArray data(length, 'a');
        data.append('\x80');
        toolkit::Utf8Scanner validator;
        validator.feed(data);
        EXPECT_FALSE(validator.validSoFar()) << length;
    }
}

// A file whose byte-order mark names its encoding holds only bytes valid in it; the first
// that are not are found wherever the pieces end. Without a mark, bytes that are not UTF-8
// are simply cp1256.
TEST(TextEncodingDetector, FindsTheFirstBytesAMarkedFileCannotHold)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 at;
    };
    const Case cases[] = {
        {"Utf8Valid",
         "\xEF\xBB\xBF"
         "a\xD8\xA7\xEF\xBF\xBD\xF0\x9F\x98\x80",
         -1},
        {"Utf8LeadWithoutContinuation",
         "\xEF\xBB\xBF"
         "ab\xC3(",
         5},
        {"Utf8ByteNeverInUtf8", "\xEF\xBB\xBF\xFF\xFE", 3},
        {"Utf8Surrogate",
         "\xEF\xBB\xBF"
         "a\r\n\xED\xA0\x80",
         6},
        {"Utf8PastTheLastCharacter", "\xEF\xBB\xBF\xF4\x90\x80\x80", 3},
        {"Utf8OverlongNul",
         "\xEF\xBB\xBF"
         "x\xC0\x80",
         4},
        {"Utf8CutAtTheEnd",
         "\xEF\xBB\xBF"
         "a\xE2\x82",
         4},
        {"Utf8LoneContinuation",
         "\xEF\xBB\xBF"
         "a\x80",
         4},
        {"Utf16LeOdd",
         "\xFF\xFE"
         "A",
         2},
        {"Utf16LeEven",
         bytes("\xFF\xFE"
               "A\0",
               4),
         -1},
        {"Utf16BeOdd", bytes("\xFE\xFF\0A\0", 5), 4},
        {"UnmarkedIsNeverInvalid", "a\xC3(", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toolkit::TextEncodingDetector whole;
        whole.feed(c.bytes);
        whole.finish();
        EXPECT_EQ(whole.firstInvalidByte(), c.at);
        toolkit::TextEncodingDetector byteByByte;
        for (qsizetype i = 0; i < c.bytes.size() && !byteByByte.settled(); ++i)
            byteByByte.feed(QByteArrayView(c.bytes).sliced(i, 1));
        byteByByte.finish();
        EXPECT_EQ(byteByByte.firstInvalidByte(), c.at);
    }
}

TEST(TextEncodingDetector, ShowsTheBytesOfAnInvalidSequence)
{
    struct Case {
        QByteArray bytes;
        QByteArray shown;
    };
    const Case cases[] = {
        {"\xC3(x", "\xC3("},
        {"\xFF\xFE", "\xFF"},
        {"\xED\xA0\x80z", "\xED\xA0\x80"},
        {"\xF4\x90\x80\x80\x80", "\xF4\x90\x80\x80"},
        {"\xC0\x80", "\xC0\x80"},
        {"\xE2\x82", "\xE2\x82"},
        {"\x80\x80\x80\x80\x80", "\x80\x80\x80\x80"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toolkit::invalidUtf8Sequence(c.bytes, 0), c.shown) << c.bytes.toHex().data();
}

} // namespace
