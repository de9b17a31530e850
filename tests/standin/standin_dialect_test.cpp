// The T-SQL that real scripts are written in: N'..' literals, dbo. names and the common
// functions, first as the rewrite and conversion rules, then through `tsql` and ODBC.
#include "odbcclient.h"
#include "standin/tsqlfunctions.h"
#include "standin/tsqlrewrite.h"
#include "tests/support/standinprocess.h"
#include "tsqlclient.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace standin;

struct RewriteCase {
    const char *name;
    std::string text;
    std::string expected;
};

void PrintTo(const RewriteCase &c, std::ostream *out)
{
    *out << c.name;
}

class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTest, MakesSqliteSyntaxOutsideStringsAndComments)
{
    EXPECT_EQ(rewriteForSqlite(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteTest,
    ::testing::Values(
        RewriteCase{"NationalLiteral", "INSERT INTO t VALUES (1, N'سلام');",
                    "INSERT INTO t VALUES (1, 'سلام');"},
        RewriteCase{"LowerCaseN", "PRINT n'a''b';", "PRINT 'a''b';"},
        RewriteCase{"NInsideStringsNamesAndComments",
                    "SELECT 'N''x''', [N'], \"N'\" -- N'c'\n/* N'd' */, xN'e';",
                    "SELECT 'N''x''', [N'], \"N'\" -- N'c'\n/* N'd' */, xN'e';"},
        RewriteCase{"NestedCommentsBecomeOnesSqliteReads",
                    "SELECT /* a /* it's */\n N'x' */ N'y' /* flat */;",
                    "SELECT /*             \n      */ 'y' /* flat */;"},
        RewriteCase{"ColumnNamedN", "SELECT N FROM t WHERE N = 'a';",
                    "SELECT N FROM t WHERE N = 'a';"},
        RewriteCase{"DboForms", "SELECT * FROM dbo.a, [dbo].[b], dbo.[c], DBO.d, \"dbo\".e;",
                    "SELECT * FROM a, [b], [c], d, e;"},
        RewriteCase{"DboColumnReference", "UPDATE dbo.t SET x = dbo.t.y;", "UPDATE t SET x = t.y;"},
        RewriteCase{"OtherSchemasAndDboInStrings",
                    "SELECT 'dbo.t' FROM sales.t, db.dbo.t -- dbo.t\n;",
                    "SELECT 'dbo.t' FROM sales.t, db.dbo.t -- dbo.t\n;"},
        RewriteCase{"ServerVariables", "SELECT @@version, @@SPID, '@@SPID', @@SPIDX, x@@SPID;",
                    "SELECT standin_version(), standin_spid(), '@@SPID', @@SPIDX, x@@SPID;"},
        RewriteCase{"IsNull", "SELECT ISNULL(a, 0), x ISNULL;",
                    "SELECT standin_isnull(a, 0), x ISNULL;"},
        RewriteCase{"Convert", "SELECT CONVERT ( nvarchar ( 10 ) , x, 120), CONVERT(int,y);",
                    "SELECT standin_convert('nvarchar(10)', x, 120), standin_convert('int',y);"},
        RewriteCase{"CastToIntegerOrCharacters", "SELECT CAST(f(a, b) AS INT), CAST(c AS real);",
                    "SELECT standin_convert('INT', f(a, b) ), CAST(c AS real);"},
        RewriteCase{"NestedCast", "SELECT CAST(CAST(a AS int) AS nvarchar(max));",
                    "SELECT standin_convert('nvarchar(max)', standin_convert('int', a ) );"},
        RewriteCase{"LengthChecksOnCharacterColumns",
                    "CREATE TABLE t (a NVARCHAR(5) NOT NULL, [b c] char (2),\n"
                    " d varchar(max), e INT, f nvarchar, CONSTRAINT pk PRIMARY KEY (a));",
                    "CREATE TABLE t (a NVARCHAR(5) CONSTRAINT \"standin_8152_a\" CHECK "
                    "(typeof(a) <> 'text' OR length(rtrim(a, ' ')) <= 5) NOT NULL, [b c] char (2) "
                    "CONSTRAINT \"standin_8152_b c\" CHECK (typeof([b c]) <> 'text' OR "
                    "length(rtrim([b c], ' ')) <= 2),\n"
                    " d varchar(max), e INT, f nvarchar, CONSTRAINT pk PRIMARY KEY (a));"},
        RewriteCase{"NoLengthChecksOutsideCreateTable",
                    "CREATE TABLE t AS SELECT CAST(a AS char(2)) FROM u; SELECT 'varchar(3)';",
                    "CREATE TABLE t AS SELECT standin_convert('char(2)', a ) FROM u; SELECT "
                    "'varchar(3)';"},
        RewriteCase{
            "DivisorsGuarded",
            "SELECT a / b, a%b, 7 / 2.5, x / -y, 1 / 1e-3, 1 / .5e+2, a / x'00', a / N'2' FROM t;",
            "SELECT a / standin_nonzero(b), a%standin_nonzero(b), 7 / standin_nonzero(2.5), "
            "x / standin_nonzero(-y), 1 / standin_nonzero(1e-3), 1 / standin_nonzero(.5e+2), "
            "a / standin_nonzero(x'00'), a / standin_nonzero('2') FROM t;"},
        RewriteCase{
            "DivisorAsSqliteBindsIt",
            "SELECT a / b * c, a / b + c, a / b || c, a / f(b, c) / d, a / (b / c),\n"
            "a / t.b - 1, a / CASE WHEN b = 0 THEN 1 ELSE b END, a / b COLLATE nocase;",
            "SELECT a / standin_nonzero(b) * c, a / standin_nonzero(b) + c, "
            "a / standin_nonzero(b || c), a / standin_nonzero(f(b, c)) / standin_nonzero(d), "
            "a / standin_nonzero((b / standin_nonzero(c))),\n"
            "a / standin_nonzero(t.b) - 1, a / standin_nonzero(CASE WHEN b = 0 THEN 1 ELSE b "
            "END), a / standin_nonzero(b COLLATE nocase);"},
        RewriteCase{
            "DivisionsInTableDefinitionsStaySqlites",
            "CREATE TABLE t (a INT CHECK (a / 2 > 0))\nSELECT 1/0 -- 1/0\n, '1/0', a /\n"
            " b, a / NOT b;",
            "CREATE TABLE t (a INT CHECK (a / 2 > 0))\nSELECT 1/standin_nonzero(0) -- 1/0\n, "
            "'1/0', a /\n standin_nonzero(b), a / NOT b;"},
        RewriteCase{"QuotesInsideQuotedNamesAndStrings", "SELECT [it's], 'it''s', \"a'\", N'x';",
                    "SELECT [it's], 'it''s', \"a'\", 'x';"},
        RewriteCase{"SlashesInStringsAndComments",
                    "SELECT '1/0', '50%' /* 1/0 */ -- 1/0\n, [it's], N'x', 1/0;",
                    "SELECT '1/0', '50%' /* 1/0 */ -- 1/0\n, [it's], 'x', 1/standin_nonzero(0);"},
        RewriteCase{"LineBreaksKept", "SELECT CAST(a\nAS\nint), CONVERT(\nint, b);",
                    "SELECT standin_convert('int', a\n)\n, standin_convert('int',\n b);"},
        RewriteCase{"LineBreakBeforeTheCastsParenthesisKept",
                    "SELECT CAST\n('7' AS char(3));\nSELECT 1;",
                    "SELECT standin_convert('char(3)', \n'7' );\nSELECT 1;"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ConversionCase {
    const char *text;
    const char *type;
    std::optional<long long> value;
    const char *error;
};

TEST(ConversionTest, TextToIntegerFollowsSqlServer)
{
    const ConversionCase cases[] = {
        {" 42 ", "int", 42, ""},
        {"-7", "INT", -7, ""},
        {"+0012", "smallint", 12, ""},
        {"", "int", 0, ""},
        {"2147483648", "bigint", 2147483648LL, ""},
        {"-9223372036854775808", "bigint", std::numeric_limits<long long>::min(), ""},
        {"abc", "int", std::nullopt,
         "Conversion failed when converting the nvarchar value 'abc' to data type int."},
        {"2.5", "int", std::nullopt,
         "Conversion failed when converting the nvarchar value '2.5' to data type int."},
        {"2147483648", "int", std::nullopt,
         "The conversion of the nvarchar value '2147483648' overflowed an int column. Use a "
         "larger integer column."},
        {"256", "tinyint", std::nullopt,
         "The conversion of the nvarchar value '256' overflowed an tinyint column. Use a larger "
         "integer column."},
        {"99999999999999999999", "bigint", std::nullopt,
         "The conversion of the nvarchar value '99999999999999999999' overflowed an bigint "
         "column. Use a larger integer column."},
    };
    for (const ConversionCase &c : cases) {
        std::string error;
        EXPECT_EQ(convertTextToInteger(c.text, c.type, &error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(ConversionTest, CharactersAreCutOrPaddedToTheLength)
{
    std::string error;
    EXPECT_EQ(convertToCharacters("سلام", false, "nvarchar(3)", &error), "سلا");
    EXPECT_EQ(convertToCharacters("ab", false, "nchar(4)", &error), "ab  ");
    EXPECT_EQ(convertToCharacters(std::string(40, 'x'), false, "nvarchar", &error),
              std::string(30, 'x'));
    EXPECT_EQ(convertToCharacters(std::string(9000, 'x'), false, "nvarchar(MAX)", &error),
              std::string(9000, 'x'));
    EXPECT_EQ(error, "");
    EXPECT_EQ(convertToCharacters("12345", true, "varchar(3)", &error), std::nullopt);
    EXPECT_EQ(error, "Arithmetic overflow error converting expression to data type varchar.");
    EXPECT_EQ(convertToCharacters("a", false, "nvarchar(0)", &error), std::nullopt);
    EXPECT_EQ(error, "The size (0) given to the type 'nvarchar' is not valid.");
}

TEST(ConversionTest, LengthLeavesOutTrailingBlanksOnly)
{
    EXPECT_EQ(tsqlLength("  ab  "), 4);
    EXPECT_EQ(tsqlLength("سلام "), 4);
    EXPECT_EQ(tsqlLength("   "), 0);
    EXPECT_EQ(tsqlLength("a\t"), 2);
}

// One statement batch and what a client sees: the first column of the last result's first
// row, or an error's number and text.
struct ClientCase {
    const char *name;
    QString sql;
    QString value;
    int errorNumber = 0;
};

const QString kGreeting = QString::fromUtf8(u8"سلام");
const QString kName = QString::fromUtf8(u8"رضا");
const QString kEmpty = QString::fromUtf8(u8"خالی");

QList<ClientCase> clientCases()
{
    return {
        {"NationalLiteral", QStringLiteral("SELECT N'%1';").arg(kGreeting), kGreeting},
        {"LowerCaseN", QStringLiteral("SELECT n'a';"), QStringLiteral("a")},
        {"NInsideString", QStringLiteral("SELECT 'N''x''';"), QStringLiteral("N'x'")},
        {"NInComments", QStringLiteral("SELECT /* N'a' */ 'b' -- N'c'\n;"), QStringLiteral("b")},
        {"NestedComments", QStringLiteral("SELECT /* a /* it's */\n 'c' */ 'b' /* /* */ */;"),
         QStringLiteral("b")},
        {"CreateInsertSelect",
         QStringLiteral("CREATE TABLE dbo.A (n NVARCHAR(20));\n"
                        "INSERT INTO [dbo].[A] VALUES (N'%1');\n"
                        "SELECT n FROM dbo.[A];")
             .arg(kGreeting),
         kGreeting},
        {"UpdateDelete",
         QStringLiteral("CREATE TABLE [dbo].[B] (n INT, s NVARCHAR(20));\n"
                        "INSERT INTO dbo.B VALUES (1, N'x'), (2, N'y');\n"
                        "UPDATE dbo.B SET s = N'%1' WHERE n = 1;\n"
                        "DELETE FROM [dbo].B WHERE n = 2;\n"
                        "SELECT s FROM B;")
             .arg(kName),
         kName},
        {"Drop",
         QStringLiteral("CREATE TABLE dbo.C (n INT); DROP TABLE [dbo].[C];\n"
                        "SELECT COUNT(*) FROM sqlite_master WHERE name = 'C';"),
         QStringLiteral("0")},
        {"UnknownSchemaInSelect", QStringLiteral("SELECT * FROM sales.A;"),
         QStringLiteral("Invalid object name 'sales.A'."), 208},
        {"UnknownSchemaInCreate", QStringLiteral("CREATE TABLE sales.D (n INT);"),
         QStringLiteral("unknown database sales"), 50000},
        {"Len", QStringLiteral("SELECT LEN(N'%1  ');").arg(kGreeting), QStringLiteral("4")},
        {"DataLength", QStringLiteral("SELECT DATALENGTH(N'%1');").arg(kGreeting),
         QStringLiteral("8")},
        {"IsNull", QStringLiteral("SELECT ISNULL(NULL, N'%1');").arg(kEmpty), kEmpty},
        {"IsNullKeepsAValue", QStringLiteral("SELECT ISNULL(3, 4);"), QStringLiteral("3")},
        {"NewId",
         QStringLiteral("SELECT NEWID() LIKE '________-____-4___-____-____________' "
                        "AND NEWID() <> NEWID();"),
         QStringLiteral("1")},
        {"GetDate",
         QStringLiteral("SELECT GETDATE() LIKE '____-__-__ __:__:__.___' "
                        "AND GETUTCDATE() LIKE '____-__-__ __:__:__.___';"),
         QStringLiteral("1")},
        {"ConvertToInt", QStringLiteral("SELECT CONVERT(int, ' 42 ') + 1;"), QStringLiteral("43")},
        {"CastToInt", QStringLiteral("SELECT CAST(N'7' AS int) * 2;"), QStringLiteral("14")},
        {"ConvertToNvarchar", QStringLiteral("SELECT CONVERT(nvarchar(3), N'%1');").arg(kGreeting),
         kGreeting.left(3)},
        {"CastNumberToNvarchar", QStringLiteral("SELECT CAST(12.5 AS nvarchar(10));"),
         QStringLiteral("12.5")},
        {"ConvertFails", QStringLiteral("SELECT CONVERT(int, 'abc');"),
         QStringLiteral("Conversion failed when converting the nvarchar value 'abc' to data type "
                        "int."),
         245},
        {"CastOverflows", QStringLiteral("SELECT CAST('9999999999' AS int);"),
         QStringLiteral("The conversion of the nvarchar value '9999999999' overflowed an int "
                        "column. Use a larger integer column."),
         248},
    };
}

class DialectClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.addLogin(QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("Company1"));
        server.createDatabase(QStringLiteral("Company1"));
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    StandinProcess server;
};

TEST_F(DialectClientTest, EveryFormThroughOdbc)
{
    OdbcClient client;
    ASSERT_TRUE(client.connect(OdbcClient::connectionString(
        server.port(), QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("Company1"))))
        << client.messageText().toStdString();
    for (const ClientCase &c : clientCases()) {
        SCOPED_TRACE(c.name);
        const bool ok = client.execute(c.sql);
        if (c.errorNumber != 0) {
            EXPECT_FALSE(ok);
            ASSERT_FALSE(client.messages().isEmpty());
            EXPECT_EQ(client.messages().first().native, c.errorNumber);
            EXPECT_TRUE(client.messages().first().text.endsWith(c.value))
                << client.messageText().toStdString();
            continue;
        }
        ASSERT_TRUE(ok) << client.messageText().toStdString();
        ASSERT_FALSE(client.results().isEmpty());
        ASSERT_FALSE(client.results().last().rows.isEmpty());
        EXPECT_EQ(client.results().last().rows.first().first(), c.value);
    }
}

TEST_F(DialectClientTest, EveryFormThroughTsql)
{
    for (const ClientCase &c : clientCases()) {
        SCOPED_TRACE(c.name);
        QProcess tsql;
        startTsql(tsql, server);
        ASSERT_TRUE(tsql.waitForStarted(5000)) << tsql.errorString().toStdString();
        tsql.write((c.sql + QStringLiteral("\ngo\n")).toUtf8());
        tsql.closeWriteChannel();
        ASSERT_TRUE(tsql.waitForFinished(20000));
        const QString output = QString::fromUtf8(tsql.readAll());
        if (c.errorNumber != 0) {
            EXPECT_TRUE(output.contains(QStringLiteral("Msg %1 (severity 16").arg(c.errorNumber)))
                << output.toStdString();
            EXPECT_TRUE(output.contains(c.value)) << output.toStdString();
        } else {
            EXPECT_TRUE(output.split(QLatin1Char('\n')).contains(c.value)) << output.toStdString();
        }
    }
}

} // namespace
