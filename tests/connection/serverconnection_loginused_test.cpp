// Which login the server connection reports as the one that opened the server.

#include "connection/serverconnection.h"
#include "fakeconnectionattempt.h"
#include "tests/support/qstringprint.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

using Answer = FakeServer::Answer;
using Kind = LoginUsed::Kind;

struct LoginCase {
    const char *name;
    QString flag;
    bool fallbackSet;
    std::deque<Answer> answers;
    Kind kind;
    QString loginName;
};

void PrintTo(const LoginCase &c, std::ostream *out)
{
    *out << c.name;
}

class LoginReport : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginReport, TellsOnceWhichLoginWorked)
{
    const LoginCase &c = GetParam();
    FakeServer server;
    server.answers = c.answers;
    ServerConnectionEnv env;
    env.makeTestConnection = [&server] { return server.make(); };
    env.showMessage = [](const QString &) {};
    if (c.fallbackSet)
        env.fallback = {true, QStringLiteral("admin"), QStringLiteral("adminpw")};
    QList<LoginUsed> told;
    env.loginUsed = [&told](const LoginUsed &used) { told.append(used); };

    BuildConnectionString(QStringLiteral("srv01"), QStringLiteral("zarvo"), QStringLiteral("pw1"),
                          c.flag, env);

    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().kind, c.kind);
    EXPECT_EQ(told.first().loginName, c.loginName);
}

INSTANTIATE_TEST_SUITE_P(
    Logins, LoginReport,
    ::testing::Values(LoginCase{"SetupLogin",
                                QString(),
                                true,
                                {Answer::Open},
                                Kind::SetupFile,
                                QStringLiteral("zarvo")},
                      LoginCase{"Fallback",
                                QString(),
                                true,
                                {Answer::RefuseLogin, Answer::Open},
                                Kind::Fallback,
                                QStringLiteral("admin")},
                      LoginCase{"IntegratedAfterRefusals",
                                QString(),
                                true,
                                {Answer::RefuseLogin, Answer::RefuseLogin, Answer::Open},
                                Kind::Integrated,
                                QString()},
                      LoginCase{"SetupIntegratedFlag",
                                QStringLiteral("1"),
                                false,
                                {Answer::Open},
                                Kind::Integrated,
                                QString()},
                      LoginCase{"NoneWorked", QString(), true, {}, Kind::None, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
