// The stand-in against clients that misbehave, in-process on a free port: whatever a
// client sends, only its own connection ends, and every thread, socket and SQLite handle
// of that connection is released.
#include "rawtdsclient.h"
#include "standin/standinserver.h"

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

int openDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

std::string openDescriptors()
{
    std::string out;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        out += entry.path().filename().string() + "->" +
               std::filesystem::read_symlink(entry.path(), ec).string() + "\n";
    }
    return out;
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class StandinWireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        standin::ServerOptions options;
        options.dataDir = dir.path().toStdString();
        options.logins.push_back({"sa", "pw", "master"});
        server = std::make_unique<standin::StandinServer>(options);
        server->start();
    }

    // A well-behaved client still gets in and runs a batch.
    void expectServerStillServes()
    {
        RawTdsClient client;
        ASSERT_TRUE(client.connect(server->port()));
        const auto tokens = client.login("sa", "pw");
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().type, 0xFD);
        EXPECT_EQ(tokens.back().doneStatus & 0x02, 0);
        ASSERT_TRUE(client.sendMessage(
            0x01, RawTdsClient::batchPayload(u"CREATE TABLE IF NOT EXISTS t(a);")));
        std::vector<uint8_t> reply;
        ASSERT_TRUE(client.readMessage(reply));
        const auto done = RawTdsClient::parseSimpleTokens(reply);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].doneStatus, 0);
    }

    QTemporaryDir dir;
    std::unique_ptr<standin::StandinServer> server;
};

struct BadInput {
    const char *name;
    std::vector<uint8_t> bytes;
};

class StandinBadInputTest : public StandinWireTest,
                            public ::testing::WithParamInterface<BadInput> {};

std::vector<uint8_t> packet(uint8_t type, uint8_t status, size_t declaredLength,
                            const std::vector<uint8_t> &body)
{
    std::vector<uint8_t> out(8 + body.size(), 0);
    out[0] = type;
    out[1] = status;
    out[2] = uint8_t(declaredLength >> 8);
    out[3] = uint8_t(declaredLength);
    out[6] = 1;
    std::copy(body.begin(), body.end(), out.begin() + 8);
    return out;
}

std::vector<uint8_t> loginMessage(const std::vector<uint8_t> &payload)
{
    return packet(0x10, 1, payload.size() + 8, payload);
}

std::vector<uint8_t> loginWithBadOffset()
{
    std::vector<uint8_t> payload = RawTdsClient::login7Payload("sa", "pw", "", false);
    payload[40] = 0xF0; // user name offset far beyond the message
    payload[41] = 0xFF;
    return loginMessage(payload);
}

std::vector<uint8_t> loginDeclaringMore()
{
    std::vector<uint8_t> payload = RawTdsClient::login7Payload("sa", "pw", "", false);
    payload[0] = static_cast<uint8_t>(payload[0] + 40);
    return loginMessage(payload);
}

std::vector<uint8_t> truncatedLogin()
{
    // The packet header promises the whole LOGIN7; only part of it ever arrives.
    const std::vector<uint8_t> payload = RawTdsClient::login7Payload("sa", "pw", "", false);
    std::vector<uint8_t> bytes = loginMessage(payload);
    bytes.resize(bytes.size() / 2);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StandinBadInputTest,
    ::testing::Values(
        BadInput{"Garbage",
                 {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0xFF, 0x13, 0x37, 0x42, 0x42, 0x42, 0x42}},
        BadInput{"HttpRequest",
                 {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n',
                  '\r', '\n'}},
        BadInput{"HeaderOnly", {0x12, 0x01, 0x00}},
        BadInput{"LengthBelowHeader", packet(0x12, 1, 4, {})},
        BadInput{"PacketLargerThanNegotiated",
                 packet(0x12, 1, 8000, std::vector<uint8_t>(7992, 0))},
        BadInput{"PreloginWithoutTerminator", packet(0x12, 1, 13, {0x00, 0x00, 0x05, 0x00, 0x06})},
        BadInput{"PreloginOptionOutside",
                 packet(0x12, 1, 14, {0x00, 0x00, 0x20, 0x00, 0x06, 0xFF})},
        BadInput{"BatchBeforeLogin", packet(0x01, 1, 12, {4, 0, 0, 0})},
        BadInput{"TruncatedLogin", truncatedLogin()},
        BadInput{"LoginShorterThanFixedPart", loginMessage(std::vector<uint8_t>(40, 0))},
        BadInput{"LoginFieldOutsideMessage", loginWithBadOffset()},
        BadInput{"LoginDeclaringMoreThanSent", loginDeclaringMore()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_P(StandinBadInputTest, EndsThatConnectionOnlyAndReleasesIt)
{
    const int descriptorsBefore = openDescriptorCount();
    const std::string before = openDescriptors();
    RawTdsClient bad;
    ASSERT_TRUE(bad.connect(server->port()));
    ASSERT_TRUE(bad.sendRaw(GetParam().bytes));
    // Truncated input: the client gives up and goes away; anything else: the server hangs up.
    bad.waitForClose(300ms);
    bad.close();
    EXPECT_TRUE(waitUntil([&] { return server->openConnections() == 0; }));
    expectServerStillServes();
    EXPECT_TRUE(waitUntil([&] { return server->openConnections() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return openDescriptorCount() <= descriptorsBefore; }))
        << openDescriptors() << "before:\n"
        << before;
}

TEST_F(StandinWireTest, IntegratedLoginIsRefused)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    const auto tokens = client.login("", "", "", true);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0].type, 0xAA);
    EXPECT_EQ(tokens[0].number, 18452);
    EXPECT_EQ(tokens[0].text, u"Login failed. The login is from an untrusted domain and cannot be "
                              u"used with Integrated authentication.");
    EXPECT_TRUE(client.waitForClose());
}

TEST_F(StandinWireTest, LoginWithCorrectPasswordIsAcknowledged)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    const auto tokens = client.login("SA", "pw"); // login names ignore case, passwords do not
    std::vector<uint8_t> types;
    for (const auto &token : tokens)
        types.push_back(token.type);
    EXPECT_EQ(types, (std::vector<uint8_t>{0xE3, 0xAB, 0xE3, 0xE3, 0xE3, 0xAD, 0xFD}));
    RawTdsClient wrongCase;
    ASSERT_TRUE(wrongCase.connect(server->port()));
    const auto refused = wrongCase.login("sa", "PW");
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused[0].number, 18456);
}

TEST_F(StandinWireTest, PacketLargerThanNegotiatedAfterLoginEndsTheConnection)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    const std::vector<uint8_t> text = RawTdsClient::batchPayload(std::u16string(10000, u'x'));
    // The server may hang up before the whole message is out; that is the point.
    client.sendMessage(0x01, text, 16000); // negotiated 4096
    EXPECT_TRUE(client.waitForClose());
    expectServerStillServes();
}

TEST_F(StandinWireTest, ClientVanishingMidBatchReleasesTheConnection)
{
    const int descriptorsBefore = openDescriptorCount();
    {
        // Half a multi-packet batch, then gone.
        RawTdsClient client;
        ASSERT_TRUE(client.connect(server->port()));
        ASSERT_FALSE(client.login("sa", "pw").empty());
        std::vector<uint8_t> first = {0x01, 0x00, 0x10, 0x00, 0, 0, 1, 0};
        first.resize(4096, 'x');
        ASSERT_TRUE(client.sendRaw(first));
    }
    {
        // Gone while the server waits on its behalf.
        RawTdsClient client;
        ASSERT_TRUE(client.connect(server->port()));
        ASSERT_FALSE(client.login("sa", "pw").empty());
        ASSERT_TRUE(
            client.sendMessage(0x01, RawTdsClient::batchPayload(u"WAITFOR DELAY '00:01:00';")));
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(waitUntil([&] { return server->openConnections() == 0; }, 3s));
    EXPECT_TRUE(waitUntil([&] { return openDescriptorCount() <= descriptorsBefore; }));
    expectServerStillServes();
}

TEST_F(StandinWireTest, AttentionAfterTheBatchEndedIsAcknowledged)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    ASSERT_TRUE(client.sendRaw({0x06, 0x01, 0x00, 0x08, 0, 0, 1, 0}));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(client.readMessage(reply));
    const auto tokens = RawTdsClient::parseSimpleTokens(reply);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].doneStatus, 0x20);
}

TEST_F(StandinWireTest, AttentionStopsWaitforAndIsAcknowledged)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    ASSERT_TRUE(client.sendMessage(
        0x01, RawTdsClient::batchPayload(u"PRINT 'a'; WAITFOR DELAY '00:00:30'; PRINT 'b';")));
    std::this_thread::sleep_for(100ms);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.sendRaw({0x06, 0x01, 0x00, 0x08, 0, 0, 1, 0}));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(client.readMessage(reply));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    const auto tokens = RawTdsClient::parseSimpleTokens(reply);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().type, 0xFD);
    EXPECT_EQ(tokens.back().doneStatus & 0x20, 0x20);
    for (const auto &token : tokens)
        EXPECT_NE(token.text, u"b");
}

TEST_F(StandinWireTest, StopEndsBusyConnectionsPromptly)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    ASSERT_TRUE(client.sendMessage(0x01, RawTdsClient::batchPayload(u"WAITFOR DELAY '00:01:00';")));
    RawTdsClient idle;
    ASSERT_TRUE(idle.connect(server->port()));
    std::this_thread::sleep_for(50ms);
    const auto start = std::chrono::steady_clock::now();
    server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(server->openConnections(), 0);
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(idle.waitForClose());
}

} // namespace
