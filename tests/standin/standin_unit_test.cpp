// The stand-in's plain functions: batch text lexing, T-SQL argument parsing, error
// numbers, text conversion, the command line and the browser answer.
#include "standin/batchtext.h"
#include "standin/browserresponder.h"
#include "standin/commandline.h"
#include "standin/loginpackets.h"
#include "standin/sqlerrors.h"
#include "standin/textcodec.h"
#include "standin/tsqlfunctions.h"
#include "standin/tsqlrewrite.h"
#include "standin/tsqlstatements.h"

#include <gtest/gtest.h>

namespace {

using namespace standin;

struct StatementCase {
    const char *name;
    const char *text;
    size_t end;
};

class StatementEndTest : public ::testing::TestWithParam<StatementCase> {};

TEST_P(StatementEndTest, SemicolonOutsideQuotesAndComments)
{
    EXPECT_EQ(findStatementEnd(GetParam().text, 0), GetParam().end) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatementEndTest,
    ::testing::Values(StatementCase{"TwoStatements", "SELECT 1; SELECT 2;", 8},
                      StatementCase{"QuotedWithEscapes", "PRINT 'a;b''c;'; x", 15},
                      StatementCase{"DoubleQuoted", "SELECT \"a;b\"; x", 12},
                      StatementCase{"Bracketed", "SELECT [a;]]b]; x", 14},
                      StatementCase{"LineComment", "SELECT 1 -- ; comment\n;", 22},
                      StatementCase{"BlockComment", "SELECT /* ; */ 1;", 16},
                      StatementCase{"UnterminatedString", "SELECT 'unterminated;", 21},
                      StatementCase{"NoSemicolon", "SELECT 1", 8}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BatchTextTest, SkipsBlanksAndBothCommentKinds)
{
    const std::string text = "  \r\n-- one\n/* two\n three */\tSELECT";
    EXPECT_EQ(text.substr(skipBlanksAndComments(text, 0)), "SELECT");
    EXPECT_EQ(skipBlanksAndComments("-- only a comment", 0), 17u);
    EXPECT_EQ(skipBlanksAndComments("/* never closed", 0), 15u);
}

// As SQL Server reads them: a "/*" inside a comment opens one of its own.
TEST(BatchTextTest, BlockCommentsNest)
{
    const std::string text = "/* a /* it's */ still */ SELECT";
    EXPECT_EQ(text.substr(skipBlanksAndComments(text, 0)), "SELECT");
    EXPECT_EQ(findStatementEnd("SELECT /* ; /* ; */ ; */ 1; x", 0), 26u);
    EXPECT_EQ(skipBlanksAndComments("/* a /* b */ never closed", 0), 25u);
    EXPECT_EQ(skipBlanksAndComments("/*/ still open */ x", 0), 18u);
}

TEST(BatchTextTest, RewritesServerVariablesOnlyOutsideStringsAndComments)
{
    EXPECT_EQ(rewriteForSqlite("SELECT @@version, @@SPID;"),
              "SELECT standin_version(), standin_spid();");
    EXPECT_EQ(rewriteForSqlite("SELECT '@@SPID' -- @@SPID\n, [@@SPID], @@SPIDX, x@@SPID;"),
              "SELECT '@@SPID' -- @@SPID\n, [@@SPID], @@SPIDX, x@@SPID;");
}

TEST(BatchTextTest, LexesWordsNumbersStringsAndPunctuation)
{
    const std::vector<Lexeme> words =
        lex("RAISERROR (N'it''s %d', 16, 1, -5) /* c */ WITH [NOWAIT]");
    std::vector<std::string> texts;
    for (const Lexeme &l : words)
        texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"RAISERROR", "(", "it's %d", ",", "16", ",", "1",
                                               ",", "-", "5", ")", "WITH", "NOWAIT"}));
    EXPECT_EQ(words[2].kind, Lexeme::String);
    EXPECT_EQ(words[4].kind, Lexeme::Number);
    EXPECT_EQ(words[12].kind, Lexeme::Word);
}

TEST(BatchTextTest, CountsLines)
{
    EXPECT_EQ(countLines("a\nb\r\nc\n", 0, 7), 3u);
    EXPECT_EQ(countLines("a\nb\r\nc\n", 2, 4), 0u);
}

TEST(WaitforDelayTest, ParsesTheFormsSqlServerTakes)
{
    const std::pair<const char *, long long> cases[] = {
        {"00:00:30", 30000},
        {"01:02:03", 3723000},
        {"00:00:00.010", 10},
        {"00:00:01.5", 1500},
        {"00:05", 300000},
        {"23:59:59", 86399000},
        {"24:00:00", -1},
        {"00:60:00", -1},
        {"abc", -1},
        {"", -1},
        {"00:00:01.", -1},
        {"00:00:01 ", -1},
        {"1", -1},
        {"00:00:00:00", -1},
    };
    for (const auto &[text, millis] : cases)
        EXPECT_EQ(parseWaitforDelay(text), millis) << text;
}

TEST(RaiserrorTextTest, SubstitutesArgumentsInOrder)
{
    const std::vector<Lexeme> args = {{Lexeme::String, "A-7"}, {Lexeme::Number, "12"}};
    EXPECT_EQ(formatRaiserrorText("Stock %s short by %d (100%%)", args),
              "Stock A-7 short by 12 (100%)");
    EXPECT_EQ(formatRaiserrorText("%-10s|%5d|%s", args), "A-7|12|(null)");
    EXPECT_EQ(formatRaiserrorText("no args % here", {}), "no args % here");
}

TEST(ErrorNumberTest, MapsSqliteMessagesToSqlServerNumbers)
{
    const std::pair<const char *, int32_t> cases[] = {
        {"near \"SELEC\": syntax error", 102},
        {"no such table: t", 208},
        {"no such column: x", 207},
        {"table t already exists", 2714},
        {"UNIQUE constraint failed: t.a", 2627},
        {"NOT NULL constraint failed: t.a", 515},
        {"FOREIGN KEY constraint failed", 547},
        {"cannot rollback - no transaction is active", 3903},
        {"something else entirely", 50000},
    };
    for (const auto &[message, number] : cases)
        EXPECT_EQ(sqlServerErrorNumber(message), number) << message;
}

TEST(TextCodecTest, Utf8AndUtf16RoundTripIncludingSurrogatePairs)
{
    const std::string text = "a\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xF0\x9F\x98\x80";
    const std::u16string wide = utf8ToUtf16(text);
    EXPECT_EQ(wide.size(), 8u);
    EXPECT_EQ(utf16ToUtf8(wide), text);
    EXPECT_EQ(utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(utf8ToUtf16("\xC3"), u"\xFFFD");
    EXPECT_EQ(utf8ToUtf16("\xFF"
                          "a"),
              u"\xFFFD"
              "a");
}

TEST(TextCodecTest, JsonEscapeKeepsLoneSurrogatesAndEscapesControls)
{
    EXPECT_EQ(jsonEscape(u"a\"b\\c\n\r\t\x01"), "a\\\"b\\\\c\\n\\r\\t\\u0001");
    EXPECT_EQ(jsonEscape(std::u16string(u"x") + char16_t(0xDC00)), "x\\udc00");
    EXPECT_EQ(jsonEscape(u"\u0633"), "\xD8\xB3");
}

TEST(LoginPacketsTest, UnscramblesWhatAClientScrambled)
{
    const std::u16string password = u"P@ss\u0633";
    std::vector<uint8_t> bytes;
    for (const char16_t c : password) {
        for (const uint8_t b : {uint8_t(c), uint8_t(c >> 8)})
            bytes.push_back(static_cast<uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5));
    }
    EXPECT_EQ(unscramblePassword(bytes.data(), bytes.size()), password);
}

TEST(CommandLineTest, ParsesEveryOption)
{
    const char *argv[] = {"sqlstandin",
                          "--data",
                          "/tmp/d",
                          "--host",
                          "127.0.0.2",
                          "--port",
                          "1433",
                          "--login",
                          "sa:pw",
                          "--login",
                          "clerk:a:b:Company1",
                          "--journal",
                          "/tmp/j",
                          "--browser",
                          "--instance",
                          "ZARVO",
                          "--hostile",
                          "silent-after-batch",
                          "--answered-batches",
                          "3",
                          "--trickle-interval-ms",
                          "250"};
    const ServerOptions options = parseCommandLine(int(std::size(argv)), argv);
    EXPECT_EQ(options.dataDir, "/tmp/d");
    EXPECT_EQ(options.host, "127.0.0.2");
    EXPECT_EQ(options.port, 1433);
    ASSERT_EQ(options.logins.size(), 2u);
    EXPECT_EQ(options.logins[0].name, "sa");
    EXPECT_EQ(options.logins[0].password, "pw");
    EXPECT_EQ(options.logins[0].defaultDatabase, "master");
    EXPECT_EQ(options.logins[1].password, "a:b");
    EXPECT_EQ(options.logins[1].defaultDatabase, "Company1");
    EXPECT_EQ(options.journalFile, "/tmp/j");
    EXPECT_TRUE(options.browser);
    EXPECT_EQ(options.instanceName, "ZARVO");
    EXPECT_EQ(options.hostile, HostileMode::SilentAfterBatch);
    EXPECT_EQ(options.answeredBatches, 3);
    EXPECT_EQ(options.trickleInterval, std::chrono::milliseconds(250));
}

TEST(CommandLineTest, NamesEveryHostileMode)
{
    const std::pair<const char *, HostileMode> modes[] = {
        {"silent-after-login", HostileMode::SilentAfterLogin},
        {"silent-after-batch", HostileMode::SilentAfterBatch},
        {"trickle", HostileMode::Trickle},
        {"trickle-after-login", HostileMode::TrickleAfterLogin},
    };
    for (const auto &[name, mode] : modes) {
        const char *argv[] = {"sqlstandin", "--data", "d", "--hostile", name};
        EXPECT_EQ(parseCommandLine(int(std::size(argv)), argv).hostile, mode) << name;
        EXPECT_EQ(hostileModeName(mode), name);
    }
    const char *plain[] = {"sqlstandin", "--data", "d"};
    EXPECT_EQ(parseCommandLine(int(std::size(plain)), plain).hostile, HostileMode::None);
}

TEST(CommandLineTest, RejectsWhatItCannotUse)
{
    const std::vector<std::vector<const char *>> cases = {
        {"sqlstandin"},
        {"sqlstandin", "--data"},
        {"sqlstandin", "--data", "d", "--port", "70000"},
        {"sqlstandin", "--data", "d", "--port", "12x"},
        {"sqlstandin", "--data", "d", "--login", "nopassword"},
        {"sqlstandin", "--data", "d", "--login", ":pw"},
        {"sqlstandin", "--data", "d", "--login", "a:b:"},
        {"sqlstandin", "--data", "d", "--browser"},
        {"sqlstandin", "--data", "d", "--verbose"},
        {"sqlstandin", "--data", "d", "--hostile", "rude"},
        {"sqlstandin", "--data", "d", "--hostile"},
        {"sqlstandin", "--data", "d", "--trickle-interval-ms", "0"},
        {"sqlstandin", "--data", "d", "--answered-batches", "-1"},
    };
    for (const auto &argv : cases)
        EXPECT_THROW(parseCommandLine(int(argv.size()), argv.data()), std::invalid_argument)
            << argv.back();
}

TEST(BrowserReplyTest, AnswersOnlyForItsInstance)
{
    const std::string expected =
        "ServerName;SQLSTANDIN;InstanceName;ZARVO;IsClustered;No;Version;16.0.1000.6;tcp;4321;;";
    std::vector<uint8_t> request = {0x04, 'z', 'a', 'r', 'v', 'o', 0};
    const std::vector<uint8_t> reply = browserReply(request, "ZARVO", 4321);
    ASSERT_EQ(reply.size(), 3 + expected.size());
    EXPECT_EQ(reply[0], 0x05);
    EXPECT_EQ(size_t(reply[1] | (reply[2] << 8)), expected.size());
    EXPECT_EQ(std::string(reply.begin() + 3, reply.end()), expected);
    EXPECT_EQ(browserReply({0x03}, "ZARVO", 4321), reply);
    EXPECT_TRUE(browserReply({0x04, 'O', 'T', 'H', 'E', 'R'}, "ZARVO", 4321).empty());
    EXPECT_TRUE(browserReply({0x0F, 0x01}, "ZARVO", 4321).empty());
    EXPECT_TRUE(browserReply({}, "ZARVO", 4321).empty());
}

} // namespace
