// A separator line inside a string literal or a quoted name is part of that text and reaches
// the server; one in code or in a comment is dropped: through the real run against the
// stand-in, from the file's bytes to the batch the server received and the window shown.

#include "runfixture.h"
#include "toolkit/codepage.h"

namespace {

const QString kSuccess = QStringLiteral("عمليات با موفقيت انجام شد");

struct SeparatorRun {
    const char *name;
    QString script;      // the file, written in cp1256
    QString batch;       // what the server received
    QString checkQuery;  // run on Company1 afterwards
    QStringList checked; // its rows
};

void PrintTo(const SeparatorRun &s, std::ostream *out)
{
    *out << s.name;
}

class SeparatorThroughTheRun : public RunFixture,
                               public ::testing::WithParamInterface<SeparatorRun> {};

TEST_P(SeparatorThroughTheRun, SendsWhatTheServerMustSeeAndShowsTheOutcome)
{
    const SeparatorRun &s = GetParam();
    openWindow();
    chooseCompany(1);
    bool encoded = false;
    chooseFile(toolkit::toCp1256(s.script, &encoded));
    ASSERT_TRUE(encoded);

    EXPECT_EQ(run(), QStringList{kSuccess});
    EXPECT_EQ(batchesIn(QStringLiteral("Company1")), QStringList{s.batch});
    EXPECT_EQ(server.queryDatabase(QStringLiteral("Company1"), s.checkQuery), s.checked);
}

INSTANTIATE_TEST_SUITE_P(
    Places, SeparatorThroughTheRun,
    ::testing::Values(
        SeparatorRun{
            "InsideAString",
            QStringLiteral("INSERT INTO T VALUES (1, N'first line\r\ngo\r\nlast line');\r\n"
                           "GO\r\n"),
            QStringLiteral("INSERT INTO T VALUES (1, N'first line\r\ngo\r\nlast line');\r\n"),
            QStringLiteral("SELECT Note FROM T"),
            {QStringLiteral("first line\r\ngo\r\nlast line")}},
        SeparatorRun{"InsideAQuotedName",
                     QStringLiteral("CREATE TABLE [odd\r\nGO\r\nname] (A INTEGER);\r\n"
                                    "INSERT INTO [odd\r\nGO\r\nname] VALUES (5);\r\n"),
                     QStringLiteral("CREATE TABLE [odd\r\nGO\r\nname] (A INTEGER);\r\n"
                                    "INSERT INTO [odd\r\nGO\r\nname] VALUES (5);\r\n"),
                     QStringLiteral("SELECT A FROM [odd\r\nGO\r\nname]"),
                     {QStringLiteral("5")}},
        // The comments nest as the server nests them (and the stand-in, as the server): the
        // separator stands in a comment, and so does the quote before it, which would
        // otherwise open a string reaching to the next quote and keep the separator in it.
        SeparatorRun{"InsideANestedBlockComment",
                     QStringLiteral("/* outer /* inner */ it's\r\n go\r\n*/\r\n"
                                    "INSERT INTO T VALUES (1, 'x');\r\n"),
                     QStringLiteral("/* outer /* inner */ it's\r\n*/\r\n"
                                    "INSERT INTO T VALUES (1, 'x');\r\n"),
                     QStringLiteral("SELECT Note FROM T"),
                     {QStringLiteral("x")}},
        // After the nested comment closes, a separator inside a string is part of the value.
        SeparatorRun{
            "InAStringAfterANestedBlockComment",
            QStringLiteral("/* a /* b */\r\nGO\r\n*/ INSERT INTO T VALUES (1, 'x\r\n"
                           "go\r\ny'); /* c /* d */ e */ INSERT INTO T VALUES (2, 'z');\r\n"),
            QStringLiteral("/* a /* b */\r\n*/ INSERT INTO T VALUES (1, 'x\r\n"
                           "go\r\ny'); /* c /* d */ e */ INSERT INTO T VALUES (2, 'z');\r\n"),
            QStringLiteral("SELECT Note FROM T ORDER BY Id"),
            {QStringLiteral("x\r\ngo\r\ny"), QStringLiteral("z")}},
        // Every line reaches the server followed by CR LF: a value's LF or lone CR too.
        SeparatorRun{"LineBreaksOfAValueBecomeCrLf",
                     QStringLiteral("INSERT INTO T VALUES (1, 'a\nGO\nb\rc\r\nd');"),
                     QStringLiteral("INSERT INTO T VALUES (1, 'a\r\nGO\r\nb\r\nc\r\nd');\r\n"),
                     QStringLiteral("SELECT Note FROM T"),
                     {QStringLiteral("a\r\nGO\r\nb\r\nc\r\nd")}},
        SeparatorRun{"InCode",
                     QStringLiteral("INSERT INTO T VALUES (1, 'a');\r\nGo\r\n"
                                    "INSERT INTO T VALUES (2, 'b');\r\n"),
                     QStringLiteral("INSERT INTO T VALUES (1, 'a');\r\n"
                                    "INSERT INTO T VALUES (2, 'b');\r\n"),
                     QStringLiteral("SELECT Note FROM T ORDER BY Id"),
                     {QStringLiteral("a"), QStringLiteral("b")}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
