// What the stand-in allows a logged-in client: the bytes of batches held at once by all
// connections are capped, and a client that stops in the middle of a message is let go.
#include "rawtdsclient.h"
#include "serverevents.h"
#include "standin/standinserver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class StandinLimitsTest : public ::testing::Test {
protected:
    void start(size_t batchBytes, std::chrono::milliseconds messageIdle)
    {
        ASSERT_TRUE(dir.isValid());
        standin::ServerOptions options;
        options.dataDir = dir.path().toStdString();
        options.logins.push_back({"sa", "pw", "master"});
        options.batchBytesInFlight = batchBytes;
        options.messageIdleTimeout = messageIdle;
        options.log = events.sink();
        server = std::make_unique<standin::StandinServer>(options);
        server->start();
    }

    void connectAndLogin(RawTdsClient &client)
    {
        ASSERT_TRUE(client.connect(server->port()));
        ASSERT_FALSE(client.login("sa", "pw").empty());
    }

    static std::vector<uint8_t> printBatch(size_t padding)
    {
        return RawTdsClient::batchPayload(u"PRINT 'x'; --" + std::u16string(padding, u'p'));
    }

    QTemporaryDir dir;
    ServerEvents events;
    std::unique_ptr<standin::StandinServer> server;
};

TEST_F(StandinLimitsTest, BatchPastTheSharedCapEndsItsConnectionAndFreesNothingOfOthers)
{
    start(64 * 1024, 30s);
    RawTdsClient greedy;
    connectAndLogin(greedy);
    ASSERT_TRUE(greedy.sendMessage(0x01, printBatch(40 * 1024))); // 80 KB of UTF-16
    EXPECT_TRUE(events.waitForLine("closed: protocol error: the batches in flight on all "
                                   "connections would pass 65536 bytes"));
    EXPECT_TRUE(greedy.waitForClose());

    // What the refused batch had taken was given back: a batch near the cap still runs.
    RawTdsClient modest;
    connectAndLogin(modest);
    ASSERT_TRUE(modest.sendMessage(0x01, printBatch(25 * 1024)));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(modest.readMessage(reply));
    const auto tokens = RawTdsClient::parseSimpleTokens(reply);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0].text, u"x");
    // And again on the same connection: the first batch's bytes were given back too.
    ASSERT_TRUE(modest.sendMessage(0x01, printBatch(25 * 1024)));
    ASSERT_TRUE(modest.readMessage(reply));
}

TEST_F(StandinLimitsTest, ClientStoppingInTheMiddleOfAMessageIsLetGo)
{
    start(1024 * 1024, 300ms);
    RawTdsClient client;
    connectAndLogin(client);
    // A packet header announcing 100 bytes, then only 10 of them.
    std::vector<uint8_t> packet = {0x01, 0x01, 0x00, 108, 0, 0, 1, 0};
    packet.resize(packet.size() + 10, 0);
    ASSERT_TRUE(client.sendRaw(packet));
    EXPECT_TRUE(events.waitForLine("closed: the client left a message unfinished for 300 ms"));
    EXPECT_TRUE(client.waitForClose());
}

} // namespace
