// The T-SQL forms of table definitions and inserts that install scripts are written in
// (INSERT without INTO, CLUSTERED keys, filegroups, index options, bracketed types, max
// lengths, IDENTITY, COLLATE): first as the rewrite that makes them SQLite's, then run
// through unixODBC and FreeTDS.
#include "odbcclient.h"
#include "standin/tsqlforms.h"
#include "tests/support/qstringprint.h"
#include "tests/support/standinprocess.h"

#include <gtest/gtest.h>

namespace {

struct FormCase {
    const char *name;
    std::string text;
    std::string expected;
};

void PrintTo(const FormCase &c, std::ostream *out)
{
    *out << c.name;
}

class TsqlFormsTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(TsqlFormsTest, BecomeSqliteSyntaxKeepingEveryLine)
{
    EXPECT_EQ(standin::rewriteTsqlForms(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TsqlFormsTest,
    ::testing::Values(
        FormCase{"InsertWithoutInto", "INSERT [dbo].[T] (a) VALUES (1); insert T VALUES (2);",
                 "INSERT INTO [dbo].[T] (a) VALUES (1); insert INTO T VALUES (2);"},
        FormCase{"InsertIntoAndInsertOrLeftAlone",
                 "INSERT INTO T VALUES (1); SELECT 'INSERT T'; -- INSERT T\n",
                 "INSERT INTO T VALUES (1); SELECT 'INSERT T'; -- INSERT T\n"},
        FormCase{"TriggerEventsAndPermissionsLeftAlone",
                 "CREATE TRIGGER t AFTER INSERT ON T FOR UPDATE, INSERT AS SELECT 1;\n"
                 "CREATE TRIGGER u FOR INSERT AS SELECT 1; GRANT INSERT ON T TO clerk;",
                 "CREATE TRIGGER t AFTER INSERT ON T FOR UPDATE, INSERT AS SELECT 1;\n"
                 "CREATE TRIGGER u FOR INSERT AS SELECT 1; GRANT INSERT ON T TO clerk;"},
        FormCase{"ClusteredKeysAndIndexes",
                 "CONSTRAINT PK PRIMARY KEY CLUSTERED (a), UNIQUE NONCLUSTERED (b));\n"
                 "CREATE NONCLUSTERED INDEX IX ON T (b);",
                 "CONSTRAINT PK PRIMARY KEY  (a), UNIQUE  (b));\nCREATE  INDEX IX ON T (b);"},
        FormCase{"FilegroupsAndIndexOptionsOverLines",
                 "  (a ASC\n  ) WITH (PAD_INDEX = OFF,\n IGNORE_DUP_KEY = OFF) ON [PRIMARY]\n"
                 ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY];",
                 "  (a ASC\n  ) \n \n)  ;"},
        FormCase{"PrimaryKeyAndTableHintsLeftAlone",
                 "CREATE TABLE T (a int, PRIMARY KEY (a)); SELECT * FROM T WITH (NOLOCK);",
                 "CREATE TABLE T (a int, PRIMARY KEY (a)); SELECT * FROM T WITH (NOLOCK);"},
        FormCase{"MaxLengthOfAColumnNotOfACast",
                 "CREATE TABLE T (a [nvarchar](max), b varbinary( MAX ));\n"
                 "SELECT CAST(a AS nvarchar(max)), CONVERT(varchar(max), a) FROM T;",
                 "CREATE TABLE T (a [nvarchar](2147483647), b varbinary( 2147483647 ));\n"
                 "SELECT CAST(a AS nvarchar(max)), CONVERT(varchar(max), a) FROM T;"},
        FormCase{"Identity",
                 "CREATE TABLE T ([Id] [int] IDENTITY(1,1) NOT NULL, b bigint IDENTITY,\n"
                 " c numeric(18, 0) IDENTITY (5,\n 2));",
                 "CREATE TABLE T ([Id] INTEGER  NOT NULL, b INTEGER ,\n c INTEGER \n);"},
        FormCase{
            "BinaryLiterals",
            "INSERT INTO T VALUES (0x0123456789ABCDEF01, 0x23456789ABCDEF012, 0x1F2E,\n"
            " 0x0123456789ABCDEF01z, a0x0123456789ABCDEF01, '0x0123456789ABCDEF01', f & 0xf);",
            "INSERT INTO T VALUES (X'0123456789ABCDEF01', X'023456789ABCDEF012', 0x1F2E,\n"
            " 0x0123456789ABCDEF01z, a0x0123456789ABCDEF01, '0x0123456789ABCDEF01', f & 0xf);"},
        FormCase{"Collations",
                 "a nvarchar(5) COLLATE Persian_100_CI_AI, b char(2) COLLATE Latin1_General_CS_AS,"
                 " c text COLLATE DATABASE_DEFAULT, d text COLLATE NOCASE",
                 "a nvarchar(5) COLLATE NOCASE, b char(2) COLLATE BINARY, c text COLLATE NOCASE,"
                 " d text COLLATE NOCASE"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TsqlForms, AnInstallScriptsTableDefinitionRunsAsOnSqlServer)
{
    StandinProcess server;
    server.addLogin(QStringLiteral("sa"), QStringLiteral("pw"), QStringLiteral("Company1"));
    server.createDatabase(QStringLiteral("Company1"));
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    OdbcClient client;
    ASSERT_TRUE(client.connect(
        OdbcClient::connectionString(server.port(), QStringLiteral("sa"), QStringLiteral("pw"))));
    ASSERT_TRUE(client.execute(
        QStringLiteral("CREATE TABLE [dbo].[Genre](\n"
                       "  [GenreId] [int] IDENTITY(1,1) NOT NULL,\n"
                       "  [Name] [nvarchar](5) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL,\n"
                       "  [Notes] [nvarchar](max) NULL,\n"
                       " CONSTRAINT [PK_Genre] PRIMARY KEY CLUSTERED\n"
                       "(\n"
                       "  [GenreId] ASC\n"
                       ")WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF) ON [PRIMARY]\n"
                       ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]\n")))
        << client.messageText().toStdString();
    // Numbered by the identity; a name longer than [nvarchar](5) is refused; the collation
    // ignores letter case.
    EXPECT_FALSE(client.execute(QStringLiteral("INSERT [dbo].[Genre] ([Name]) VALUES (N'Rock')\n"
                                               "INSERT [dbo].[Genre] ([Name]) VALUES (N'Classic')\n"
                                               "INSERT [dbo].[Genre] ([Name], [Notes])\n"
                                               "  VALUES (N'Jazz', N'%1')\n"
                                               "SELECT [GenreId] FROM [dbo].[Genre]\n"
                                               "  WHERE [Name] = N'ROCK'\n")
                                    .arg(QString(5000, QLatin1Char('x')))));
    ASSERT_EQ(client.messages().size(), 1) << client.messageText().toStdString();
    EXPECT_EQ(client.messages()[0].native, 8152);
    EXPECT_EQ(client.messages()[0].line, 2);
    EXPECT_EQ(
        server.queryDatabase(QStringLiteral("Company1"),
                             QStringLiteral("SELECT GenreId || ' ' || Name || ' ' || "
                                            "length(ifnull(Notes, '')) FROM Genre ORDER BY 1")),
        (QStringList{QStringLiteral("1 Rock 0"), QStringLiteral("2 Jazz 5000")}));
}

} // namespace
