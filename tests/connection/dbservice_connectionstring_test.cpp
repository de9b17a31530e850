// The OLE DB -> ODBC connection-string translation, as a table of cases. No server.

#include "connection/connectionstring.h"
#include "connection/dberror.h"

#include <gtest/gtest.h>

#include <QString>

using db::DbError;

namespace {

const QString freeTds = QStringLiteral("FreeTDS");
const QString msDriver = QStringLiteral("ODBC Driver 17 for SQL Server");

struct Translation {
    const char *name;
    QString driver;
    QString oledb;
    QString odbc;
};

// gtest calls this to print a parameter; printing only the name keeps each failure line down to
// the row's label.
void PrintTo(const Translation &t, std::ostream *os)
{
    *os << t.name;
}

class TranslationTest : public ::testing::TestWithParam<Translation> {};

// Every string ends in the driver's words for the default encryption (the table of
// Encryption cases below covers them); these cases are about the rest.
const QString freeTdsLoginOnly = QStringLiteral("Encryption={request};");
// The default words for the Microsoft drivers; the Encryption cases expect this same tail from
// Driver 17 and Driver 18.
const QString msLoginOnly = QStringLiteral("Encrypt={no};TrustServerCertificate={yes};");

TEST_P(TranslationTest, GivesTheDriversString)
{
    const Translation &t = GetParam();
    // Any driver other than the exact FreeTDS name gets the Microsoft tail.
    const QString encryption = t.driver == freeTds ? freeTdsLoginOnly : msLoginOnly;
    // Compared as std::string so that gtest prints both strings as text when they differ.
    EXPECT_EQ(db::translateConnectionString(t.oledb, t.driver).toStdString(),
              (t.odbc + encryption).toStdString());
}

// The encryption, said explicitly for each driver: from the provider's own keys when the
// string holds either, else from the setting.
struct EncryptionCase {
    const char *name;
    QString driver;
    QString oledbTail; // appended to a string naming the server and the login
    // Decides the tail only when oledbTail holds neither Use Encryption for Data nor Trust Server
    // Certificate. In TrustAloneEncryptsNothing the string holds only the trust key, so the
    // Unchecked setting is ignored and FreeTDS gets request, as for no data encryption.
    db::Encryption setting;
    QString odbcTail; // what the ODBC string ends in
};

void PrintTo(const EncryptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncryptionTest : public ::testing::TestWithParam<EncryptionCase> {};

TEST_P(EncryptionTest, IsSaidInTheDriversWords)
{
    const EncryptionCase &c = GetParam();
    // The four-argument form takes the OLE DB string, the driver, the provider assumed when the
    // string names none, and the encryption setting; .text holds the ODBC string.
    const QString odbc =
        db::buildOdbcConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Data Source=h;User ID=u;Password=p") + c.oledbTail,
            c.driver, QStringLiteral("SQLOLEDB.1"), c.setting)
            .text;
    // Only the part after PWD={p}; is checked, which pins the encryption keys to the very end,
    // right after the password; FreeTdsSettingYes, for one, must end in
    // PWD={p};Encryption={require};.
    EXPECT_TRUE(odbc.endsWith(QStringLiteral("PWD={p};") + c.odbcTail)) << odbc.toStdString();
}

// The default rows for Driver 17 and Driver 18 expect the same words.
const QString msDriver18 = QStringLiteral("ODBC Driver 18 for SQL Server");
using db::Encryption;

// The settings map like this: LoginOnly to request, or to Encrypt no with the certificate trusted;
// Checked to require, or to Encrypt yes with the certificate checked; Unchecked to require, or to
// Encrypt yes with the certificate trusted. FreeTDS has a single word for both, so Checked and
// Unchecked read alike for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncryptionTest,
    ::testing::Values(
        // The provider's way when nothing says otherwise: the login protected, no certificate
        // check, the data in clear.
        EncryptionCase{"FreeTdsDefault", freeTds, "", Encryption::LoginOnly,
                       "Encryption={request};"},
        EncryptionCase{"Driver17Default", msDriver, "", Encryption::LoginOnly,
                       "Encrypt={no};TrustServerCertificate={yes};"},
        EncryptionCase{"Driver18Default", msDriver18, "", Encryption::LoginOnly,
                       "Encrypt={no};TrustServerCertificate={yes};"},
        EncryptionCase{"FreeTdsSettingYes", freeTds, "", Encryption::Checked,
                       "Encryption={require};"},
        EncryptionCase{"Driver18SettingYes", msDriver18, "", Encryption::Checked,
                       "Encrypt={yes};TrustServerCertificate={no};"},
        EncryptionCase{"FreeTdsSettingUnchecked", freeTds, "", Encryption::Unchecked,
                       "Encryption={require};"},
        EncryptionCase{"Driver17SettingUnchecked", msDriver, "", Encryption::Unchecked,
                       "Encrypt={yes};TrustServerCertificate={yes};"},
        // The string's own keys win over the setting.
        EncryptionCase{"StringAsksForEncryption", msDriver18, ";Use Encryption for Data=True",
                       Encryption::LoginOnly, "Encrypt={yes};TrustServerCertificate={no};"},
        EncryptionCase{"StringAsksForEncryptionFreeTds", freeTds, ";use encryption for data=yes",
                       Encryption::LoginOnly, "Encryption={require};"},
        EncryptionCase{"StringTrustsTheCertificate", msDriver,
                       ";Use Encryption for Data=True;Trust Server Certificate=True",
                       Encryption::Checked, "Encrypt={yes};TrustServerCertificate={yes};"},
        EncryptionCase{"StringSaysNoEncryption", msDriver18, ";Use Encryption for Data=False",
                       Encryption::Checked, "Encrypt={no};TrustServerCertificate={yes};"},
        EncryptionCase{"TrustAloneEncryptsNothing", freeTds, ";Trust Server Certificate=True",
                       Encryption::Unchecked, "Encryption={request};"}),
    [](const ::testing::TestParamInfo<EncryptionCase> &info) {
        // gtest takes only letters, digits and underscores in these names, so each row's name is
        // written that way and must be unique within the suite.
        return std::string(info.param.name);
    });

// Non-Latin login and database names, written as UTF-16 escapes so that the source file's encoding
// cannot alter them; PersianNames expects them copied unchanged into the braces.
const QString persianLogin = QString::fromUtf16(u"\u06A9\u0627\u0631\u0628\u0631");
const QString persianDb = QString::fromUtf16(u"\u0634\u0631\u06A9\u062A\u06F1");

INSTANTIATE_TEST_SUITE_P(
    Cases, TranslationTest,
    ::testing::Values(
        Translation{"FirstLoginAttempt", freeTds,
                    "Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=srv;User ID=sa;"
                    "Password=pw;Persist Security Info=True;",
                    "Driver={FreeTDS};Server={srv};TDS_Version={7.4};Database={master};UID={sa};"
                    "PWD={pw};"},
        Translation{"LoginFormWithBlankBeforeKeyAndEmptyCatalog", freeTds,
                    "Provider=SQLOLEDB.1;User ID=u;Password=p;Persist Security Info=True; "
                    "Data Source=srv;Initial Catalog=",
                    "Driver={FreeTDS};Server={srv};TDS_Version={7.4};UID={u};PWD={p};"},
        Translation{"CompanyDatabaseAppended", freeTds,
                    "Provider=SQLOLEDB.1;User ID=u;Password=;Persist Security Info=True; "
                    "Data Source=srv;Initial Catalog=Zarvo12",
                    "Driver={FreeTDS};Server={srv};TDS_Version={7.4};Database={Zarvo12};UID={u};"
                    "PWD={};"},
        Translation{"IntegratedFormWith21Blanks", freeTds,
                    "Provider=SQLOLEDB.1;Integrated Security=SSPI;                     "
                    "Persist Security Info=False;Data Source=srv;Initial Catalog=db1",
                    "Driver={FreeTDS};Server={srv};TDS_Version={7.4};Database={db1};"
                    "Trusted_Connection={Yes};"},
        Translation{"IntegratedDropsLoginAndPassword", freeTds,
                    "Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=srv;User ID=sa;"
                    "Password=pw;Integrated Security=SSPI;Persist Security Info=False;",
                    "Driver={FreeTDS};Server={srv};TDS_Version={7.4};Database={master};"
                    "Trusted_Connection={Yes};"},
        Translation{"IntegratedTrue", freeTds,
                    "Provider=SQLOLEDB;Data Source=h;Integrated Security=true",
                    "Driver={FreeTDS};Server={h};TDS_Version={7.4};Trusted_Connection={Yes};"},
        Translation{"HostAndPort", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=db.example, 1500;User ID=u;Password=p",
                    "Driver={FreeTDS};Server={db.example};Port={1500};TDS_Version={7.4};UID={u};"
                    "PWD={p};"},
        Translation{"HostAndInstance", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=srv\\ZARVO;User ID=u;Password=p",
                    "Driver={FreeTDS};Server={srv\\ZARVO};TDS_Version={7.4};UID={u};PWD={p};"},
        Translation{"InstanceWithPortUsesThePort", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=srv\\ZARVO,1444;User ID=u;Password=p",
                    "Driver={FreeTDS};Server={srv};Port={1444};TDS_Version={7.4};UID={u};PWD={p};"},
        Translation{"LocalInParentheses", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=(local);User ID=u;Password=p",
                    "Driver={FreeTDS};Server={127.0.0.1};TDS_Version={7.4};UID={u};PWD={p};"},
        Translation{"LocalAsDot", freeTds, "Provider=SQLOLEDB.1;Data Source=.;User ID=u;Password=p",
                    "Driver={FreeTDS};Server={127.0.0.1};TDS_Version={7.4};UID={u};PWD={p};"},
        Translation{
            "LocalDotWithInstance", freeTds,
            "Provider=SQLOLEDB.1;Data Source=.\\SQLEXPRESS;User ID=u;Password=p",
            "Driver={FreeTDS};Server={127.0.0.1\\SQLEXPRESS};TDS_Version={7.4};UID={u};PWD={p};"},
        Translation{"EmptyServerIsLocal", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=;User ID=u;Password=p",
                    "Driver={FreeTDS};Server={127.0.0.1};TDS_Version={7.4};UID={u};PWD={p};"},
        Translation{
            "TcpPrefix", freeTds,
            "Provider=SQLOLEDB.1;Data Source=tcp:(LOCAL),1433;User ID=u;Password=p",
            "Driver={FreeTDS};Server={127.0.0.1};Port={1433};TDS_Version={7.4};UID={u};PWD={p};"},
        Translation{"KeysInAnyCase", freeTds,
                    "PROVIDER=sqloledb.1;DATA SOURCE=h;user id=u;PASSWORD=p;initial catalog=d",
                    "Driver={FreeTDS};Server={h};TDS_Version={7.4};Database={d};UID={u};PWD={p};"},
        Translation{"DoubleQuotedPasswordWithSemicolonAndBrace", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=h;User ID=u;Password=\"a;b}c\"",
                    "Driver={FreeTDS};Server={h};TDS_Version={7.4};UID={u};PWD={a;b}c};"},
        Translation{"SingleQuotedWithDoubledQuote", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=h;User ID='o''neil';Password='x\"y'",
                    "Driver={FreeTDS};Server={h};TDS_Version={7.4};UID={o'neil};PWD={x\"y};"},
        Translation{"QuotedKeepsBlanks", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=h;User ID=u;Password=\" p \" ;",
                    "Driver={FreeTDS};Server={h};TDS_Version={7.4};UID={u};PWD={ p };"},
        Translation{"EqualsAndBraceInUnquotedPassword", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=h;User ID=u;Password=a=b}{c",
                    "Driver={FreeTDS};Server={h};TDS_Version={7.4};UID={u};PWD={a=b}{c};"},
        Translation{"AttributeInjectionStaysInsideTheValue", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=h;User ID=\"u;Database=x\";Password=p",
                    "Driver={FreeTDS};Server={h};TDS_Version={7.4};UID={u;Database=x};PWD={p};"},
        Translation{"LastValueWins", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=a;Data Source=b;User ID=u;Password=p",
                    "Driver={FreeTDS};Server={b};TDS_Version={7.4};UID={u};PWD={p};"},
        Translation{"NoProviderUsesTheDefault", freeTds, "Data Source=h;User ID=u;Password=p",
                    "Driver={FreeTDS};Server={h};TDS_Version={7.4};UID={u};PWD={p};"},
        Translation{"PersianNames", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=h;User ID=" + persianLogin +
                        ";Password=p;Initial Catalog=" + persianDb,
                    "Driver={FreeTDS};Server={h};TDS_Version={7.4};Database={" + persianDb +
                        "};UID={" + persianLogin + "};PWD={p};"},
        Translation{"PacketSizeForFreeTds", freeTds,
                    "Provider=SQLOLEDB.1;Data Source=h;User ID=u;Password=p;Initial Catalog=d;"
                    "Packet Size= 16392 ",
                    "Driver={FreeTDS};Server={h};TDS_Version={7.4};PacketSize=16392;"
                    "Database={d};UID={u};PWD={p};"},
        Translation{"PacketSizeLeftOutForOtherDrivers", msDriver,
                    "Provider=SQLOLEDB.1;Data Source=h;User ID=u;Password=p;Packet Size=8192",
                    "Driver={ODBC Driver 17 for SQL Server};Server={h};UID={u};PWD={p};"},
        Translation{"OdbcRulesForOtherDrivers", msDriver,
                    "Provider=SQLOLEDB.1;Data Source=(local),1500;User ID=u;Password=\"a}b;c\"",
                    "Driver={ODBC Driver 17 for SQL Server};Server={(local),1500};UID={u};"
                    "PWD={a}}b;c};"}),
    [](const ::testing::TestParamInfo<Translation> &info) { return std::string(info.param.name); });

// A string the translation must refuse; expectedInMessage is looked for anywhere in the DbError's
// message, ignoring case.
struct Refusal {
    const char *name;
    QString oledb;
    QString expectedInMessage;
};

void PrintTo(const Refusal &r, std::ostream *os)
{
    *os << r.name;
}

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

// Each row that carries a password starts it with S3cr, so the check after the catch can find it
// even when the parse splits it.
TEST_P(RefusalTest, ThrowsAClearMessageWithoutThePassword)
{
    const Refusal &r = GetParam();
    try {
        // FAIL() ends the test with a return, not an exception, so the catch below only ever sees
        // a DbError from the translation.
        db::translateConnectionString(r.oledb, freeTds);
        FAIL() << "accepted: " << r.oledb.toStdString();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(r.expectedInMessage, Qt::CaseInsensitive))
            << e.message().toStdString();
        // In SemicolonInUnquotedPasswordSplitsIt the password "S3cr;et=1" parses as "S3cr" and an
        // unknown key "et". Looking for the four-letter prefix therefore catches the fragment as
        // well as the whole password.
        EXPECT_FALSE(e.message().contains(QLatin1String("S3cr")))
            << "password in: " << e.message().toStdString();
    }
}

// In these rows, nothing but blanks or semicolons counts as empty, and another provider is named
// back in the message. A bare word has no '='. Items are counted from 1, so "Data Source" without
// '=' is item 2. A port must be a number in range, so 70000 fails, and a backslash needs an
// instance after it. "np:" is refused as not TCP, "1" is not taken as a boolean, Packet Size
// allows 512 to 32767 so 511 and 32768 fail, and FreeTDS cannot carry "};".
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        Refusal{"Empty", "", "empty"}, Refusal{"OnlyBlanks", "  \t ", "empty"},
        Refusal{"OnlySemicolons", ";;", "empty"},
        Refusal{"OtherProvider", "Provider=MSDASQL;Data Source=h;User ID=u;Password=S3cret",
                "MSDASQL"},
        Refusal{"JetProvider", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb",
                "not supported"},
        Refusal{"DatabaseNameAlone", "Zarvo12", "no '='"},
        Refusal{"KeywordWithoutValueSign",
                "Provider=SQLOLEDB.1;Data Source;User ID=u;Password=S3cret", "item 2"},
        Refusal{"ValueWithoutKeyword", "Provider=SQLOLEDB.1;=S3cret", "no keyword"},
        Refusal{"UnclosedQuote", "Provider=SQLOLEDB.1;Password=\"S3cret;Data Source=h",
                "closing quote"},
        Refusal{"TextAfterQuote", "Provider=SQLOLEDB.1;Password=\"S3c\"ret;Data Source=h",
                "after its closing quote"},
        Refusal{"UnknownKeyword", "Provider=SQLOLEDB.1;Data Source=h;Colour=blue", "does not know"},
        Refusal{"SemicolonInUnquotedPasswordSplitsIt",
                "Provider=SQLOLEDB.1;Data Source=h;User ID=u;Password=S3cr;et=1", "does not know"},
        Refusal{"PortNotANumber", "Provider=SQLOLEDB.1;Data Source=h,abc;Password=S3cret", "port"},
        Refusal{"PortOutOfRange", "Provider=SQLOLEDB.1;Data Source=h,70000;Password=S3cret",
                "port"},
        Refusal{"InstanceMissing", "Provider=SQLOLEDB.1;Data Source=h\\;Password=S3cret",
                "instance"},
        Refusal{"NamedPipes", "Provider=SQLOLEDB.1;Data Source=np:h;Password=S3cret", "TCP"},
        Refusal{"BadIntegratedValue", "Provider=SQLOLEDB.1;Data Source=h;Integrated Security=maybe",
                "Integrated Security"},
        Refusal{"BadEncryptionValue", "Provider=SQLOLEDB.1;Data Source=h;Use Encryption for Data=1",
                "Use Encryption for Data"},
        Refusal{"BadTrustValue", "Provider=SQLOLEDB.1;Data Source=h;Trust Server Certificate=x",
                "Trust Server Certificate"},
        Refusal{"PacketSizeTooSmall", "Provider=SQLOLEDB.1;Data Source=h;Packet Size=511",
                "512 to 32767"},
        Refusal{"PacketSizeTooLarge", "Provider=SQLOLEDB.1;Data Source=h;Packet Size=32768",
                "512 to 32767"},
        Refusal{"PacketSizeNotANumber", "Provider=SQLOLEDB.1;Data Source=h;Packet Size=4k",
                "Packet Size"},
        Refusal{"FreeTdsCannotCarryBraceSemicolon",
                "Provider=SQLOLEDB.1;Data Source=h;User ID=u;Password=\"S3cr};et\"", "password"}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// The parsed password is kept beside the ODBC text without its quotes: 'p;w' comes back as p;w,
// not in the braced form that .text holds.
TEST(ConnectionString, KeepsThePasswordForHidingIt)
{
    const db::OdbcConnectionString odbc = db::buildOdbcConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;Data Source=h;User ID=u;Password='p;w'"), freeTds);
    EXPECT_EQ(odbc.password, QStringLiteral("p;w"));
}

// An empty driver name is refused with a DbError, even though the string itself is valid.
TEST(ConnectionString, NoDriverConfiguredIsRefused)
{
    EXPECT_THROW(db::translateConnectionString(QStringLiteral("Data Source=h"), QString()),
                 DbError);
}

// The third argument takes the place of the string's own Provider key. A string without one is
// checked against it, so MSOLAP is refused here, while NoProviderUsesTheDefault, with the
// two-argument call, passes.
TEST(ConnectionString, ProviderOfTheConnectionIsCheckedWhenTheStringHasNone)
{
    EXPECT_THROW(db::buildOdbcConnectionString(QStringLiteral("Data Source=h"), freeTds,
                                               QStringLiteral("MSOLAP")),
                 DbError);
}

// With FreeTDS a '}' inside braces is copied as it is, so "a}b" gives "{a}b}"; other drivers
// double it, giving "{a}}b}". "a};b" is refused only for FreeTDS, where the undoubled "};" would
// read as the end of the value.
TEST(BraceQuote, FreeTdsTakesBracesLiterallyOtherDriversDoubleThem)
{
    EXPECT_EQ(db::braceQuoteOdbcValue(QStringLiteral("a}b"), freeTds, QStringLiteral("x")),
              QStringLiteral("{a}b}"));
    EXPECT_EQ(db::braceQuoteOdbcValue(QStringLiteral("a}b"), msDriver, QStringLiteral("x")),
              QStringLiteral("{a}}b}"));
    EXPECT_EQ(db::braceQuoteOdbcValue(QStringLiteral("a};b"), msDriver, QStringLiteral("x")),
              QStringLiteral("{a}};b}"));
    EXPECT_THROW(db::braceQuoteOdbcValue(QStringLiteral("a};b"), freeTds, QStringLiteral("x")),
                 DbError);
}

// Each occurrence becomes four asterisks, whatever the secret's length. A one-letter secret such
// as "a" is left in place, since masking it would hit letters of ordinary words, and an empty
// secret changes nothing.
TEST(HideSecret, ReplacesEveryOccurrenceButLeavesVeryShortSecrets)
{
    EXPECT_EQ(db::hideSecret(QStringLiteral("x pw1 y pw1"), QStringLiteral("pw1")),
              QStringLiteral("x **** y ****"));
    EXPECT_EQ(db::hideSecret(QStringLiteral("Login failed for user 'sa'."), QStringLiteral("a")),
              QStringLiteral("Login failed for user 'sa'."));
    EXPECT_EQ(db::hideSecret(QStringLiteral("text"), QString()), QStringLiteral("text"));
}

} // namespace
