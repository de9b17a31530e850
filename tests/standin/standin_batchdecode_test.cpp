// A batch's UTF-16 text becomes the same UTF-8 however it was cut on its way: into pieces of
// any size (with a code unit or a surrogate pair split between two), into packets of an odd
// size, into the server's blocks.
#include "rawtdsclient.h"
#include "standin/standinserver.h"
#include "standin/textcodec.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> littleEndian(const std::u16string &text)
{
    std::vector<uint8_t> bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// The UTF-8 for `bytes` handed over in pieces that end at `cuts` (ascending) and at the end.
std::string decodeInPieces(const std::vector<uint8_t> &bytes, const std::vector<size_t> &cuts)
{
    return standin::utf8FromUtf16Pieces([&](auto visit) {
        size_t from = 0;
        for (const size_t cut : cuts) {
            visit(bytes.data() + from, cut - from);
            from = cut;
        }
        visit(bytes.data() + from, bytes.size() - from);
    });
}

struct TextCase {
    const char *name;
    std::u16string text;
    std::string utf8; // what the server runs: lone surrogates become U+FFFD
};

void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << c.name;
}

class PiecesDecodeTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PiecesDecodeTest, EveryWayOfCuttingGivesTheSameText)
{
    const std::vector<uint8_t> bytes = littleEndian(GetParam().text);
    const std::string &expected = GetParam().utf8;
    ASSERT_EQ(decodeInPieces(bytes, {}), expected);
    for (size_t a = 0; a <= bytes.size(); ++a) {
        for (size_t b = a; b <= bytes.size(); ++b)
            ASSERT_EQ(decodeInPieces(bytes, {a, b}), expected) << "cut at " << a << " and " << b;
    }
    for (size_t size = 1; size <= 9; ++size) {
        std::vector<size_t> cuts;
        for (size_t at = size; at < bytes.size(); at += size)
            cuts.push_back(at);
        ASSERT_EQ(decodeInPieces(bytes, cuts), expected) << "pieces of " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PiecesDecodeTest,
    ::testing::Values(
        TextCase{"Ascii", u"INSERT INTO T VALUES (1, 'abcdefghijklmnop');\r\n",
                 "INSERT INTO T VALUES (1, 'abcdefghijklmnop');\r\n"},
        TextCase{
            "PersianBetweenAscii", u"N'مشتري نمونه abcdefgh'",
            "N'\xd9\x85\xd8\xb4\xd8\xaa\xd8\xb1\xd9\x8a \xd9\x86\xd9\x85\xd9\x88\xd9\x86\xd9\x87"
            " abcdefgh'"},
        TextCase{"SurrogatePairs", u"abc\U0001F600defgh\U0001F600\U0001F600ij",
                 "abc\xf0\x9f\x98\x80"
                 "defgh\xf0\x9f\x98\x80\xf0\x9f\x98\x80ij"},
        TextCase{"LoneHighBeforeAscii",
                 u"abcd\xD83D"
                 u"efghijkl",
                 "abcd\xef\xbf\xbd"
                 "efghijkl"},
        TextCase{"LoneLowAndHighAtTheEnd",
                 u"ab\xDE00"
                 u"cdefghij\xD83D",
                 "ab\xef\xbf\xbd"
                 "cdefghij\xef\xbf\xbd"},
        TextCase{"HighThenPair",
                 u"\xD83D\xD83D\xDE00"
                 u"abcdefgh",
                 "\xef\xbf\xbd\xf0\x9f\x98\x80"
                 "abcdefgh"},
        TextCase{"NulAndDel", std::u16string(u"a\0b\x7F\x80\x7Fxyzw", 10),
                 std::string("a\0b\x7f\xc2\x80\x7fxyzw", 11)}),
    [](const auto &info) { return std::string(info.param.name); });

// Through the server: the text of a PRINT comes back exactly when a surrogate pair lies
// across the end of the first block (32 KB) or of a later one (4 MB further), wherever in
// the pair the block ends, and the packets are of an odd size.
TEST(StandinBatchDecodeTest, PrintedTextComesBackExactlyAcrossBlocksAndPackets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    standin::ServerOptions options;
    options.dataDir = dir.path().toStdString();
    options.logins.push_back({"sa", "pw", "master"});
    standin::StandinServer server(options);
    server.start();
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server.port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());

    std::u16string text;
    for (int i = 0; i < 3000; ++i)
        text += u"aش\U0001F600b";              // five units
    constexpr size_t kHeaders = 22;            // ALL_HEADERS as batchPayload writes them
    constexpr size_t kPrefixUnits = 2 + 2 + 9; // "/*", "*/", "\r\nPRINT N'"
    for (const size_t blockEnd : {size_t(32 * 1024), size_t(32 * 1024 + 4 * 1024 * 1024)}) {
        for (size_t shift = 0; shift < 5; ++shift) {
            // The block ends `7000 + shift` units into the text.
            const size_t commentUnits = (blockEnd - kHeaders) / 2 - kPrefixUnits - 7000 - shift;
            const std::u16string batch =
                u"/*" + std::u16string(commentUnits, u'c') + u"*/\r\nPRINT N'" + text + u"'";
            ASSERT_TRUE(client.sendMessage(0x01, RawTdsClient::batchPayload(batch), 4001));
            std::vector<uint8_t> reply;
            ASSERT_TRUE(client.readMessage(reply));
            const auto tokens = RawTdsClient::parseSimpleTokens(reply);
            ASSERT_FALSE(tokens.empty());
            EXPECT_EQ(tokens[0].type, 0xAB);
            EXPECT_TRUE(tokens[0].text == text) << "block end " << blockEnd << ", shift " << shift;
        }
    }
}

} // namespace
