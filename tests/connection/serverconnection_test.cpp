#include "connection/connectionparams.h"
#include "connection/fallbacklogin.h"
#include "connection/serverconnection.h"
#include "fakeconnectionattempt.h"
#include "tests/support/qstringprint.h"
#include "toolkit/programfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace db;

namespace {

using Answer = FakeServer::Answer;

// The message shown when no login works, as the set-up program's help tells it.
const QString kFailureMessage =
    QStringLiteral("امکان برقراري ارتباط با بانک اطلاعات وجود ندارد، لطفا به کمک راهنما فايل ") +
    QChar(u'\r') + QStringLiteral("Setup.exe") + QChar(u'\r') +
    QStringLiteral("را اجرا نموده و موارد را تنظيم نمائيد");

// The strings in the order they are tried, for server srv01, login zarvo, password pw1 and
// the fallback admin / adminpw.
const QString kSetupIntegrated =
    QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=srv01;User ID=zarvo;"
                   "Password=pw1;Integrated Security=SSPI;Persist Security Info=False;");
const QString kSetupPersisted =
    QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=srv01;User ID=zarvo;"
                   "Password=pw1;Persist Security Info=True;");
const QString kSetupNoPassword =
    QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=srv01;User ID=zarvo;"
                   "Password=;Persist Security Info=False;");
const QString kFallback =
    QStringLiteral("Provider=SQLOLEDB.1;Password=adminpw;Persist Security Info=True;"
                   "User ID=admin;Data Source=srv01;Initial Catalog=master");
const QString kIntegrated =
    QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                   "Data Source=srv01;Initial Catalog=master");

// The two forms handed out. The integrated one has 21 blanks after "SSPI;".
const QString kIntegratedResult = QStringLiteral(
    "Provider=SQLOLEDB.1;Integrated Security=SSPI;                     Persist Security "
    "Info=False;Data Source=srv01;Initial Catalog=");
const QString kSetupLoginResult =
    QStringLiteral("Provider=SQLOLEDB.1;User ID=zarvo;Password=pw1;Persist Security Info=True; "
                   "Data Source=srv01;Initial Catalog=");
const QString kFallbackLoginResult =
    QStringLiteral("Provider=SQLOLEDB.1;User ID=admin;Password=adminpw;Persist Security "
                   "Info=True; Data Source=srv01;Initial Catalog=");

db::FallbackLogin adminFallback()
{
    return {true, QStringLiteral("admin"), QStringLiteral("adminpw")};
}

struct Probe {
    FakeServer server;
    QStringList messages;
    ServerConnectionEnv env;

    explicit Probe(std::deque<Answer> answers, db::FallbackLogin fallback = {})
    {
        server.answers = std::move(answers);
        env.makeTestConnection = [this] { return server.make(); };
        env.showMessage = [this](const QString &text) {
            messages << text;
            server.events << QStringLiteral("message");
        };
        env.fallback = std::move(fallback);
    }

    QString build(const db::ConnectionParams &p)
    {
        return BuildConnectionString(p.ServerName, p.LoginName, p.Password, p.IntegratedFlag, env);
    }
};

struct BuildCase {
    const char *name;
    db::ConnectionParams params; // ServerName, LoginName, Password, IntegratedFlag
    db::FallbackLogin fallback;
    std::deque<Answer> answers;
    QStringList expectedOpens;
    QString expectedResult;
};

db::ConnectionParams setupValues(const QString &flag,
                                 const QString &password = QStringLiteral("pw1"))
{
    return {QStringLiteral("srv01"), QStringLiteral("zarvo"), password, flag};
}

const std::vector<BuildCase> &buildCases()
{
    static const std::vector<BuildCase> cases{
        {"flag 1, the set-up login opens: integrated form",
         setupValues(QStringLiteral("1")),
         {},
         {Answer::Open},
         {kSetupIntegrated},
         kIntegratedResult},
        {"flag 0, the set-up login opens: login form",
         setupValues(QStringLiteral("0")),
         {},
         {Answer::Open},
         {kSetupIntegrated},
         kSetupLoginResult},
        {"flag '1 ', the set-up login opens: login form",
         setupValues(QStringLiteral("1 ")),
         {},
         {Answer::Open},
         {kSetupIntegrated},
         kSetupLoginResult},
        {"flag ' 1', the set-up login opens: login form",
         setupValues(QStringLiteral(" 1")),
         {},
         {Answer::Open},
         {kSetupIntegrated},
         kSetupLoginResult},
        {"empty flag and password, the set-up login opens",
         setupValues(QString(), QString()),
         {},
         {Answer::Open},
         {kSetupNoPassword},
         QStringLiteral("Provider=SQLOLEDB.1;User ID=zarvo;Password=;Persist Security Info=True; "
                        "Data Source=srv01;Initial Catalog=")},
        {"empty flag, a password, the set-up login opens",
         setupValues(QString()),
         {},
         {Answer::Open},
         {kSetupPersisted},
         kSetupLoginResult},
        {"set-up login refused, the fallback opens",
         setupValues(QStringLiteral("1")),
         adminFallback(),
         {Answer::RefuseLogin, Answer::Open},
         {kSetupIntegrated, kFallback},
         kFallbackLoginResult},
        {"no fallback set: integrated follows at once",
         setupValues(QString()),
         {},
         {Answer::RefuseLogin, Answer::Open},
         {kSetupPersisted, kIntegrated},
         kIntegratedResult},
        {"set-up and fallback refused, integrated opens",
         setupValues(QString()),
         adminFallback(),
         {Answer::RefuseLogin, Answer::RefuseLogin, Answer::Open},
         {kSetupPersisted, kFallback, kIntegrated},
         kIntegratedResult},
        {"all three refused",
         setupValues(QStringLiteral("1")),
         adminFallback(),
         {Answer::RefuseLogin, Answer::RefuseLogin, Answer::RefuseLogin},
         {kSetupIntegrated, kFallback, kIntegrated},
         QString()},
        {"both refused without a fallback",
         setupValues(QStringLiteral("0")),
         {},
         {Answer::RefuseLogin, Answer::RefuseLogin},
         {kSetupIntegrated, kIntegrated},
         QString()},
        {"failures of every kind lead to the next attempt",
         setupValues(QStringLiteral("1")),
         adminFallback(),
         {Answer::FailOtherwise, Answer::RejectString, Answer::Open},
         {kSetupIntegrated, kIntegrated},
         kIntegratedResult},
        {"a fallback without a name is not set",
         setupValues(QString()),
         {false, QString(), QStringLiteral("adminpw")},
         {Answer::RefuseLogin, Answer::Open},
         {kSetupPersisted, kIntegrated},
         kIntegratedResult},
        {"an empty server name stays empty",
         {QString(), QStringLiteral("zarvo"), QStringLiteral("pw1"), QStringLiteral("1")},
         adminFallback(),
         {Answer::RefuseLogin, Answer::RefuseLogin, Answer::Open},
         {QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=;User ID=zarvo;"
                         "Password=pw1;Integrated Security=SSPI;Persist Security Info=False;"),
          QStringLiteral("Provider=SQLOLEDB.1;Password=adminpw;Persist Security Info=True;"
                         "User ID=admin;Data Source=;Initial Catalog=master"),
          QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security "
                         "Info=False;Data Source=;Initial Catalog=master")},
         QStringLiteral(
             "Provider=SQLOLEDB.1;Integrated Security=SSPI;                     Persist Security "
             "Info=False;Data Source=;Initial Catalog=")},
        {"blanks in values are kept",
         {QStringLiteral(" srv01  "), QStringLiteral("zarvo "), QStringLiteral(" pw1"), QString()},
         {},
         {Answer::Open},
         {QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source= srv01  ;"
                         "User ID=zarvo ;Password= pw1;Persist Security Info=True;")},
         QStringLiteral("Provider=SQLOLEDB.1;User ID=zarvo ;Password= pw1;Persist Security "
                        "Info=True; Data Source= srv01  ;Initial Catalog=")},
        {"the fallback's blanks at the ends are kept, in quotes; the server's are not",
         {QStringLiteral(" srv01 "), QStringLiteral("zarvo"), QStringLiteral("pw1"), QString()},
         {true, QStringLiteral(" admin"), QStringLiteral(" Adm in ")},
         {Answer::RefuseLogin, Answer::Open},
         {QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=master;Data Source= srv01 ;"
                         "User ID=zarvo;Password=pw1;Persist Security Info=True;"),
          QStringLiteral("Provider=SQLOLEDB.1;Password=\" Adm in \";Persist Security Info=True;"
                         "User ID=\" admin\";Data Source= srv01 ;Initial Catalog=master")},
         QStringLiteral("Provider=SQLOLEDB.1;User ID=\" admin\";Password=\" Adm in \";Persist "
                        "Security Info=True; Data Source= srv01 ;Initial Catalog=")},
        {"Persian values are inserted as they are",
         {QStringLiteral(u"\u0633\u0631\u0648\u0631"),
          QStringLiteral(u"\u06A9\u0627\u0631\u0628\u0631"), QStringLiteral(u"\u0631\u0645\u0632"),
          QString()},
         {},
         {Answer::Open},
         {QStringLiteral(
             u"Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=\u0633\u0631\u0648\u0631;"
             u"User ID=\u06A9\u0627\u0631\u0628\u0631;Password=\u0631\u0645\u0632;Persist Security "
             u"Info=True;")},
         QStringLiteral(
             u"Provider=SQLOLEDB.1;User "
             u"ID=\u06A9\u0627\u0631\u0628\u0631;Password=\u0631\u0645\u0632;"
             u"Persist Security Info=True; Data Source=\u0633\u0631\u0648\u0631;Initial Catalog=")},
    };
    return cases;
}

TEST(BuildConnectionString, TriesTheLoginsInOrderAndHandsOutTheRightForm)
{
    for (const BuildCase &c : buildCases()) {
        SCOPED_TRACE(c.name);
        Probe probe(c.answers, c.fallback);
        const QString result = probe.build(c.params);

        EXPECT_EQ(probe.server.openedStrings, c.expectedOpens);
        EXPECT_EQ(result, c.expectedResult);
        EXPECT_EQ(probe.messages.size(), c.expectedResult.isEmpty() ? 1 : 0);
        EXPECT_EQ(probe.server.constructed, 1);
        EXPECT_EQ(probe.server.destroyed, 1);
        EXPECT_FALSE(probe.server.promptOnAtSomeOpen);
        ASSERT_FALSE(probe.server.events.isEmpty());
        EXPECT_EQ(probe.server.events.first(), QStringLiteral("prompt off"));
        EXPECT_EQ(probe.server.events.last(), QStringLiteral("destroyed"));
        EXPECT_TRUE(probe.server.answers.empty()) << "an expected attempt was not made";
    }
}

TEST(BuildConnectionString, TheIntegratedFormHasTwentyOneBlanks)
{
    Probe probe({Answer::Open});
    const QString result = probe.build(setupValues(QStringLiteral("1")));
    EXPECT_TRUE(
        result.contains(QStringLiteral("SSPI;") + QString(21, u' ') + QStringLiteral("Persist")));
    EXPECT_FALSE(result.contains(QStringLiteral("SSPI;") + QString(22, u' ')));
    EXPECT_TRUE(result.endsWith(QStringLiteral("Initial Catalog=")));
}

TEST(BuildConnectionString, WhenNothingOpensTheMessageIsShownOnceThenTheConnectionGoes)
{
    Probe probe({}, adminFallback());
    EXPECT_EQ(probe.build(setupValues(QStringLiteral("1"))), QString());

    ASSERT_EQ(probe.messages.size(), 1);
    EXPECT_EQ(probe.messages.first(), kFailureMessage);
    EXPECT_EQ(probe.messages.first().split(u'\r').size(), 3);
    EXPECT_FALSE(probe.messages.first().contains(u'\n'));
    EXPECT_EQ(probe.server.events,
              QStringList({QStringLiteral("prompt off"), QStringLiteral("open ") + kSetupIntegrated,
                           QStringLiteral("open ") + kFallback,
                           QStringLiteral("open ") + kIntegrated, QStringLiteral("message"),
                           QStringLiteral("close"), QStringLiteral("destroyed")}));
}

TEST(BuildConnectionString, ASuccessClosesAndReleasesTheTestConnection)
{
    Probe probe({Answer::RefuseLogin, Answer::Open}, adminFallback());
    probe.build(setupValues(QStringLiteral("1")));
    EXPECT_EQ(probe.server.events,
              QStringList({QStringLiteral("prompt off"), QStringLiteral("open ") + kSetupIntegrated,
                           QStringLiteral("open ") + kFallback, QStringLiteral("close"),
                           QStringLiteral("destroyed")}));
    EXPECT_TRUE(probe.messages.isEmpty());
}

TEST(BuildConnectionString, EveryCallStartsAfreshFromTheUnchangedValues)
{
    const db::ConnectionParams params = setupValues(QStringLiteral("1"));
    Probe probe({Answer::RefuseLogin, Answer::Open, Answer::RefuseLogin, Answer::Open},
                adminFallback());
    EXPECT_EQ(probe.build(params), kFallbackLoginResult);
    EXPECT_EQ(probe.build(params), kFallbackLoginResult);

    EXPECT_EQ(probe.server.openedStrings,
              QStringList({kSetupIntegrated, kFallback, kSetupIntegrated, kFallback}));
    EXPECT_EQ(probe.server.constructed, 2);
    EXPECT_EQ(probe.server.destroyed, 2);
    EXPECT_EQ(params.ServerName, QStringLiteral("srv01"));
    EXPECT_EQ(params.LoginName, QStringLiteral("zarvo"));
    EXPECT_EQ(params.Password, QStringLiteral("pw1"));
    EXPECT_EQ(params.IntegratedFlag, QStringLiteral("1"));
}

TEST(BuildConnectionString, NoTestConnectionIsAFailureOfItsOwn)
{
    Probe probe({});
    probe.env.makeTestConnection = [] { return std::unique_ptr<db::ConnectionAttempt>(); };
    EXPECT_THROW(probe.build(setupValues(QStringLiteral("1"))), toolkit::Failure);
    EXPECT_TRUE(probe.messages.isEmpty());
}

// ---- Values that would otherwise change the string's meaning ----------------------------

TEST(BuildConnectionString, ValuesWithSeparatorsOrQuotesAreQuoted)
{
    {
        SCOPED_TRACE("a semicolon in the set-up password");
        Probe probe({Answer::Open});
        const QString result =
            probe.build(setupValues(QString(), QStringLiteral("x;Integrated Security=SSPI")));
        EXPECT_EQ(probe.server.openedStrings,
                  QStringList{QStringLiteral(
                      "Provider=SQLOLEDB.1;Initial Catalog=master;Data Source=srv01;User "
                      "ID=zarvo;Password=\"x;Integrated Security=SSPI\";Persist Security "
                      "Info=True;")});
        EXPECT_EQ(result, QStringLiteral("Provider=SQLOLEDB.1;User ID=zarvo;Password=\"x;"
                                         "Integrated Security=SSPI\";Persist Security Info=True; "
                                         "Data Source=srv01;Initial Catalog="));
    }
    {
        SCOPED_TRACE("quotes in the server, the fallback name and password");
        Probe probe({Answer::RefuseLogin, Answer::Open},
                    {true, QStringLiteral("o'neil"), QStringLiteral("a\"b'c;")});
        const QString result =
            probe.build({QStringLiteral("srv\";Database=x"), QStringLiteral("zarvo"),
                         QStringLiteral("pw1"), QString()});
        ASSERT_EQ(probe.server.openedStrings.size(), 2);
        EXPECT_EQ(probe.server.openedStrings[1],
                  QStringLiteral("Provider=SQLOLEDB.1;Password=\"a\"\"b'c;\";Persist Security "
                                 "Info=True;User ID=\"o'neil\";Data Source='srv\";Database=x';"
                                 "Initial Catalog=master"));
        EXPECT_EQ(result, QStringLiteral("Provider=SQLOLEDB.1;User ID=\"o'neil\";Password=\"a\"\""
                                         "b'c;\";Persist Security Info=True; Data "
                                         "Source='srv\";Database=x';Initial Catalog="));
    }
}

TEST(QuoteConnectionValue, FollowsTheOleDbRules)
{
    const std::vector<std::pair<QString, QString>> cases{
        {QString(), QString()},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral(" blanks kept "), QStringLiteral(" blanks kept ")},
        {QStringLiteral("a=b"), QStringLiteral("a=b")},
        {QStringLiteral("{braces}"), QStringLiteral("{braces}")},
        {QStringLiteral("a;b"), QStringLiteral("\"a;b\"")},
        {QStringLiteral("o'neil"), QStringLiteral("\"o'neil\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("'say \"hi\"'")},
        {QStringLiteral("a\"b;c"), QStringLiteral("'a\"b;c'")},
        {QStringLiteral("a\"b'c"), QStringLiteral("\"a\"\"b'c\"")},
        {QStringLiteral("\"\""), QStringLiteral("'\"\"'")},
        {QStringLiteral("'\"'"), QStringLiteral("\"'\"\"'\"")},
        {QStringLiteral(";"), QStringLiteral("\";\"")},
    };
    for (const auto &[value, quoted] : cases) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(quoteConnectionValue(value), quoted);
    }
}

TEST(QuoteConnectionValue, KeptEndBlanksAreQuoted)
{
    const std::vector<std::pair<QString, QString>> cases{
        {QString(), QString()},
        {QStringLiteral("in ner"), QStringLiteral("in ner")},
        {QStringLiteral(" Adm in "), QStringLiteral("\" Adm in \"")},
        {QStringLiteral("pw\t"), QStringLiteral("\"pw\t\"")},
        {QStringLiteral(" say \"hi\""), QStringLiteral("' say \"hi\"'")},
        {QStringLiteral("   "), QStringLiteral("\"   \"")},
    };
    for (const auto &[value, quoted] : cases) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(quoteConnectionValue(value, EndBlanks::Kept), quoted);
    }
}

} // namespace
