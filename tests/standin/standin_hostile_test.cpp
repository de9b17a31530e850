// The stand-in's hostile modes, which tests of clients' time-outs rely on: a server that
// stops answering after the login or after a batch keeps the socket open and sends
// nothing, and a trickling server sends its answers one byte at a time. Each wait on the
// client's side is bounded by a time-out; a wait that ends by time-out is the expected
// "nothing came".
#include "rawtdsclient.h"
#include "serverevents.h"
#include "standin/standinserver.h"
#include "tests/support/standinprocess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using standin::HostileMode;

// How long a client waits for an answer that must not come.
constexpr auto kNoAnswerWait = 300ms;

const std::vector<uint8_t> kAttention = {0x06, 0x01, 0x00, 0x08, 0, 0, 1, 0};

class StandinHostileTest : public ::testing::Test {
protected:
    void start(HostileMode mode, std::chrono::milliseconds trickleInterval = 10ms)
    {
        ASSERT_TRUE(dir.isValid());
        standin::ServerOptions options;
        options.dataDir = dir.path().toStdString();
        options.logins.push_back({"sa", "pw", "master"});
        options.hostile = mode;
        options.trickleInterval = trickleInterval;
        options.log = events.sink();
        server = std::make_unique<standin::StandinServer>(options);
        server->start();
        ASSERT_TRUE(client.connect(server->port()));
    }

    void login()
    {
        const auto tokens = client.login("sa", "pw");
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().type, 0xFD);
        EXPECT_EQ(tokens.back().doneStatus & 0x02, 0);
    }

    bool sendBatch(const std::u16string &text)
    {
        return client.sendMessage(0x01, RawTdsClient::batchPayload(text));
    }

    // The batch is answered with the message "x" and a DONE.
    void expectAnswered(std::chrono::milliseconds timeout = 5s)
    {
        std::vector<uint8_t> reply;
        ASSERT_TRUE(client.readMessage(reply, timeout));
        const auto tokens = RawTdsClient::parseSimpleTokens(reply);
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[0].text, u"x");
        EXPECT_EQ(tokens[1].type, 0xFD);
    }

    void expectSilence()
    {
        std::vector<uint8_t> reply;
        EXPECT_FALSE(client.readMessage(reply, kNoAnswerWait));
        EXPECT_TRUE(client.isOpenAndQuiet());
    }

    QTemporaryDir dir;
    ServerEvents events;
    std::unique_ptr<standin::StandinServer> server;
    RawTdsClient client;
};

TEST_F(StandinHostileTest, SilentAfterLoginAnswersNothingMoreButKeepsTheSocket)
{
    start(HostileMode::SilentAfterLogin);
    login();
    ASSERT_TRUE(sendBatch(u"PRINT 'x';"));
    expectSilence();
    ASSERT_TRUE(client.sendRaw(kAttention)); // a cancel is not acknowledged either
    expectSilence();
    EXPECT_EQ(server->openConnections(), 1);
    // Stopping the server still ends the connection at once.
    server->stop();
    EXPECT_TRUE(client.waitForClose());
}

TEST_F(StandinHostileTest, SilentServerLetsGoOfAClientThatHangsUp)
{
    start(HostileMode::SilentAfterLogin);
    login();
    ASSERT_TRUE(sendBatch(u"PRINT 'x';"));
    client.close();
    EXPECT_TRUE(events.waitUntil([&] { return server->openConnections() == 0; }));
}

TEST_F(StandinHostileTest, SilentAfterBatchAnswersTheFirstBatchOnly)
{
    start(HostileMode::SilentAfterBatch);
    login();
    ASSERT_TRUE(sendBatch(u"PRINT 'x';"));
    expectAnswered();
    ASSERT_TRUE(sendBatch(u"PRINT 'x';"));
    expectSilence();
    ASSERT_TRUE(client.sendRaw(kAttention));
    expectSilence();
}

TEST_F(StandinHostileTest, TrickleSendsTheLoginAnswersByteByByte)
{
    start(HostileMode::Trickle);
    ASSERT_TRUE(client.sendMessage(0x12, RawTdsClient::preloginPayload()));
    const std::vector<uint8_t> first = client.peekArrived();
    ASSERT_FALSE(first.empty());
    std::vector<uint8_t> reply;
    ASSERT_TRUE(client.readMessage(reply, 20s));
    EXPECT_LT(first.size(), reply.size() + 8) << "the whole answer came at once";
    ASSERT_FALSE(reply.empty()); // the PRELOGIN answer arrives whole in the end
    EXPECT_EQ(reply[0], 0x00);   // its first option: VERSION
}

TEST_F(StandinHostileTest, TrickleAfterLoginSendsBatchAnswersByteByByte)
{
    start(HostileMode::TrickleAfterLogin);
    login();
    ASSERT_TRUE(sendBatch(u"PRINT 'x';"));
    const std::vector<uint8_t> first = client.peekArrived();
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first.size(), 8u + 13u) << "the whole answer came at once";
    expectAnswered(20s);
}

TEST_F(StandinHostileTest, TrickleStopsWhenTheClientHangsUp)
{
    start(HostileMode::TrickleAfterLogin, 60s);
    login();
    ASSERT_TRUE(sendBatch(u"PRINT 'x';"));
    client.close();
    EXPECT_TRUE(events.waitUntil([&] { return server->openConnections() == 0; }));
}

// The command line and the test fixture's helper reach the same modes.
TEST(StandinHostileProcessTest, FixtureStartsASilentServer)
{
    StandinProcess process;
    process.addLogin(QStringLiteral("sa"), QStringLiteral("pw"));
    process.setHostile(StandinProcess::Hostile::SilentAfterBatch, 2);
    QString error;
    ASSERT_TRUE(process.start(&error)) << error.toStdString();
    RawTdsClient client;
    ASSERT_TRUE(client.connect(process.port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    std::vector<uint8_t> reply;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(client.sendMessage(0x01, RawTdsClient::batchPayload(u"PRINT 'x';")));
        ASSERT_TRUE(client.readMessage(reply));
    }
    ASSERT_TRUE(client.sendMessage(0x01, RawTdsClient::batchPayload(u"PRINT 'x';")));
    EXPECT_TRUE(process.waitForLog(QStringLiteral("stops answering (silent-after-batch)")));
    EXPECT_FALSE(client.readMessage(reply, kNoAnswerWait));
    EXPECT_TRUE(client.isOpenAndQuiet());
}

// A server out of descriptors waits for one instead of spinning, and serves again once
// clients have gone.
TEST(StandinResourceTest, AcceptWaitsForDescriptorsAndRecovers)
{
    StandinProcess process;
    process.addLogin(QStringLiteral("sa"), QStringLiteral("pw"));
    process.setDescriptorLimit(12);
    QString error;
    ASSERT_TRUE(process.start(&error)) << error.toStdString();
    {
        std::vector<std::unique_ptr<RawTdsClient>> crowd;
        for (int i = 0; i < 16; ++i) {
            crowd.push_back(std::make_unique<RawTdsClient>());
            ASSERT_TRUE(crowd.back()->connect(process.port())); // queued by the kernel
        }
        EXPECT_TRUE(process.waitForLog(QStringLiteral("cannot accept: Too many open files")))
            << process.log().toStdString();
    }
    // The crowd has hung up; once the server has closed every one of its connections, the
    // descriptors it needs for a login (socket, database, journal files) are free again.
    for (int i = 1; i <= 16; ++i)
        ASSERT_TRUE(process.waitForLog(QStringLiteral("connection %1 closed:").arg(i)))
            << process.log().toStdString();
    RawTdsClient client;
    ASSERT_TRUE(client.connect(process.port()));
    ASSERT_FALSE(client.login("sa", "pw").empty()) << process.log().toStdString();
    ASSERT_TRUE(process.waitForLog(QStringLiteral("connection 17 logged in"))) // not 4060
        << process.log().toStdString();
    ASSERT_TRUE(client.sendMessage(0x01, RawTdsClient::batchPayload(u"PRINT 'x';")));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(client.readMessage(reply, 10s));
    const auto tokens = RawTdsClient::parseSimpleTokens(reply);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0].text, u"x");
}

} // namespace
