// The stand-in against clients that misbehave, in-process on a free port: whatever a
// client sends, only its own connection ends, and every thread, socket and SQLite handle
// of that connection is released.
#include "rawtdsclient.h"
#include "serverevents.h"
#include "standin/standinserver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Counts the entries under /proc/self/fd, the process's open descriptors on Linux. The iterator
// holds a descriptor of its own while it runs, but it does so in every call, so a count taken
// before a test and one taken after still compare.
int openDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Lists each descriptor as "number->target" for a failure message. read_symlink takes an
// error_code, so an entry that vanishes between listing and reading yields an empty target instead
// of throwing; the iterator's own descriptor can vanish this way.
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

// Each test gets a fresh server on a temporary data directory, with the single login sa/pw. Its
// log goes to events, so tests can wait on log lines or on conditions.
class StandinWireTest : public ::testing::Test {
protected:
    // Short enough that a client stuck before its login is let go well within the
    // clients' own 5-second waits.
    void SetUp() override { restart(1s); }

    void restart(std::chrono::milliseconds loginIdleTimeout, bool journal = false)
    {
        ASSERT_TRUE(dir.isValid());
        // The previous server is destroyed before its replacement is built, so two servers never
        // use the data directory or the journal at the same time.
        server.reset();
        standin::ServerOptions options;
        options.dataDir = dir.path().toStdString();
        // The journal is written only when a test asks for it; journaledAttentions() reads it
        // back.
        if (journal)
            options.journalFile = journalPath().toStdString();
        options.logins.push_back({"sa", "pw", "master"});
        options.loginIdleTimeout = loginIdleTimeout;
        options.log = events.sink();
        server = std::make_unique<standin::StandinServer>(options);
        server->start();
    }

    bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 5s)
    {
        return events.waitUntil(condition, timeout);
    }

    // A well-behaved client still gets in and runs a batch.
    void expectServerStillServes()
    {
        RawTdsClient client;
        ASSERT_TRUE(client.connect(server->port()));
        const auto tokens = client.login("sa", "pw");
        ASSERT_FALSE(tokens.empty());
        // The login reply must end in a DONE token (0xFD) whose 0x02 error bit is clear.
        EXPECT_EQ(tokens.back().type, 0xFD);
        EXPECT_EQ(tokens.back().doneStatus & 0x02, 0);
        // IF NOT EXISTS keeps the batch harmless when it runs again against the same data
        // directory.
        ASSERT_TRUE(client.sendMessage(
            0x01, RawTdsClient::batchPayload(u"CREATE TABLE IF NOT EXISTS t(a);")));
        std::vector<uint8_t> reply;
        ASSERT_TRUE(client.readMessage(reply));
        const auto done = RawTdsClient::parseSimpleTokens(reply);
        // A batch that returns no rows is answered with exactly one token: a DONE with status 0.
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].doneStatus, 0);
    }

    QString journalPath() const { return dir.filePath(QStringLiteral("journal.jsonl")); }

    // The journal's lines for the attentions the server answered.
    QList<QJsonObject> journaledAttentions() const
    {
        QList<QJsonObject> attentions;
        QFile file(journalPath());
        // A missing journal gives an empty list rather than failing here, so the caller's size
        // check is what reports it.
        if (!file.open(QIODevice::ReadOnly))
            return attentions;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            // Lines that do not parse, such as the empty piece after the last '\n', become empty
            // objects and are dropped by the check below.
            const QJsonObject line = QJsonDocument::fromJson(raw).object();
            if (line.contains(QLatin1String("attention")))
                attentions << line;
        }
        return attentions;
    }

    // Members are destroyed in reverse order, so server goes first, before the events its log
    // writes to and before the directory holding its data.
    QTemporaryDir dir;
    ServerEvents events;
    std::unique_ptr<standin::StandinServer> server;
};

struct BadInput {
    // Becomes the suffix of the generated test name.
    const char *name;
    std::vector<uint8_t> bytes;
};

class StandinBadInputTest : public StandinWireTest,
                            public ::testing::WithParamInterface<BadInput> {};

// Builds one packet with an 8-byte header: type, status, big-endian length in bytes 2–3 and packet
// number 1 in byte 6. declaredLength is written as given, whatever the body's size, so a header
// can lie. For example, packet(0x12, 1, 4, {}) is 8 bytes long but claims 4, less than its own
// header.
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
    // The header's length is honest here: the payload plus the 8 header bytes. Status 1 marks the
    // message's last packet.
    return packet(0x10, 1, payload.size() + 8, payload);
}

std::vector<uint8_t> loginWithBadOffset()
{
    // The packet length stays honest, so the only wrong value is the offset inside the LOGIN7.
    // Read low byte first, it becomes 0xFFF0.
    std::vector<uint8_t> payload = RawTdsClient::login7Payload("sa", "pw", "", false);
    payload[40] = 0xF0; // user name offset far beyond the message
    payload[41] = 0xFF;
    return loginMessage(payload);
}

std::vector<uint8_t> loginDeclaringMore()
{
    std::vector<uint8_t> payload = RawTdsClient::login7Payload("sa", "pw", "", false);
    // Only the LOGIN7's own length is raised here, while the packet header stays honest. The cast
    // wraps within the byte and carries nothing into byte 1.
    payload[0] = static_cast<uint8_t>(payload[0] + 40);
    return loginMessage(payload);
}

std::vector<uint8_t> truncatedLogin()
{
    // The packet header promises the whole LOGIN7; only part of it ever arrives.
    const std::vector<uint8_t> payload = RawTdsClient::login7Payload("sa", "pw", "", false);
    std::vector<uint8_t> bytes = loginMessage(payload);
    // Halving a 100-byte message, for example, sends 50 bytes while the header still claims 100.
    // Nothing malformed arrives, so only the login timeout can end the connection.
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// The lambda turns each case's name into its test's name. In PacketLargerThanNegotiated the 8000
// bytes are declared honestly (7992 plus the header) but exceed the 4096 negotiated.
// PreloginWithoutTerminator declares 13 bytes: 8 header bytes plus a 5-byte body with one option
// and no 0xFF terminator. In PreloginOptionOutside, offset 0x20 (32) points beyond a 6-byte body.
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
    // Counted before the bad client connects, so its socket and the server's side of it must both
    // be gone by the end.
    const int descriptorsBefore = openDescriptorCount();
    const std::string before = openDescriptors();
    RawTdsClient bad;
    ASSERT_TRUE(bad.connect(server->port()));
    // The bytes go out exactly as given, with no framing added.
    ASSERT_TRUE(bad.sendRaw(GetParam().bytes));
    // Malformed input ends the connection at once; truncated input when the client has
    // not logged in in time.
    EXPECT_TRUE(bad.waitForClose());
    // Closes this end as well, so the test's own socket does not keep the count up.
    bad.close();
    EXPECT_TRUE(waitUntil([&] { return server->openConnections() == 0; }));
    expectServerStillServes();
    // Checked again, because the connection of the well-behaved client must be released too.
    EXPECT_TRUE(waitUntil([&] { return server->openConnections() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return openDescriptorCount() <= descriptorsBefore; }))
        << openDescriptors() << "before:\n"
        << before;
}

TEST_F(StandinWireTest, IntegratedLoginIsRefused)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    // An integrated-authentication login with empty names, which the server must refuse with error
    // 18452 and then hang up.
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
    // The exact order of the login reply: ENVCHANGE, INFO, three more ENVCHANGEs, LOGINACK, then
    // DONE.
    EXPECT_EQ(types, (std::vector<uint8_t>{0xE3, 0xAB, 0xE3, 0xE3, 0xE3, 0xAD, 0xFD}));
    RawTdsClient wrongCase;
    ASSERT_TRUE(wrongCase.connect(server->port()));
    const auto refused = wrongCase.login("sa", "PW");
    ASSERT_FALSE(refused.empty());
    // The refusal for the wrong-case password carries error 18456, not an acknowledgement.
    EXPECT_EQ(refused[0].number, 18456);
}

TEST_F(StandinWireTest, PacketLargerThanNegotiatedAfterLoginEndsTheConnection)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    // At two bytes per UTF-16 unit, the text alone is over 20000 bytes, far more than one
    // 4096-byte packet.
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
        // A batch packet with status 0, meaning more packets follow, and length 0x1000 = 4096.
        // resize fills its body with 'x', and the second half never comes.
        std::vector<uint8_t> first = {0x01, 0x00, 0x10, 0x00, 0, 0, 1, 0};
        first.resize(4096, 'x');
        ASSERT_TRUE(client.sendRaw(first));
    }
    {
        // Gone while the server waits on its behalf.
        RawTdsClient client;
        ASSERT_TRUE(client.connect(server->port()));
        ASSERT_FALSE(client.login("sa", "pw").empty());
        ASSERT_TRUE(client.sendMessage(
            0x01, RawTdsClient::batchPayload(u"PRINT 'waiting'; WAITFOR DELAY '00:01:00';")));
        ASSERT_FALSE(client.peekArrived().empty()); // the message sent before the wait
    }
    // The 3-second bound is much shorter than the minute-long WAITFOR. The server must therefore
    // notice the vanished client during the wait, not after it.
    EXPECT_TRUE(waitUntil([&] { return server->openConnections() == 0; }, 3s));
    EXPECT_TRUE(waitUntil([&] { return openDescriptorCount() <= descriptorsBefore; }));
    expectServerStillServes();
}

TEST_F(StandinWireTest, AttentionAfterTheBatchEndedIsAcknowledged)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    // A bare attention packet: type 0x06, status 1, length 8, header only, sent while no batch
    // runs.
    ASSERT_TRUE(client.sendRaw({0x06, 0x01, 0x00, 0x08, 0, 0, 1, 0}));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(client.readMessage(reply));
    const auto tokens = RawTdsClient::parseSimpleTokens(reply);
    ASSERT_EQ(tokens.size(), 1u);
    // The single DONE carries only the 0x20 bit, which acknowledges the attention.
    EXPECT_EQ(tokens[0].doneStatus, 0x20);
}

TEST_F(StandinWireTest, AttentionStopsWaitforAndIsAcknowledged)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    ASSERT_TRUE(client.sendMessage(
        0x01, RawTdsClient::batchPayload(u"PRINT 'a'; WAITFOR DELAY '00:00:30'; PRINT 'b';")));
    // 'a' is sent as the wait begins; the answer then comes long before the 30 seconds.
    ASSERT_FALSE(client.peekArrived().empty());
    ASSERT_TRUE(client.sendRaw({0x06, 0x01, 0x00, 0x08, 0, 0, 1, 0}));
    std::vector<uint8_t> reply;
    // The 10-second bound is far below the 30-second wait, so the reply must come from the cancel.
    ASSERT_TRUE(client.readMessage(reply, 10s));
    const auto tokens = RawTdsClient::parseSimpleTokens(reply);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().type, 0xFD);
    EXPECT_EQ(tokens.back().doneStatus & 0x20, 0x20);
    // No 'b' means the statement after the wait never ran.
    for (const auto &token : tokens)
        EXPECT_NE(token.text, u"b");
}

TEST_F(StandinWireTest, StopEndsBusyConnectionsPromptly)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    ASSERT_TRUE(client.sendMessage(
        0x01, RawTdsClient::batchPayload(u"PRINT 'waiting'; WAITFOR DELAY '00:01:00';")));
    ASSERT_FALSE(client.peekArrived().empty()); // the wait has begun
    RawTdsClient idle;
    ASSERT_TRUE(idle.connect(server->port()));
    // Waiting until both connections are counted makes sure the idle one was accepted before
    // stop() begins.
    ASSERT_TRUE(waitUntil([&] { return server->openConnections() == 2; }));
    // Both clients see their connection end long before the minute's wait would.
    auto stopping = std::async(std::launch::async, [&] { server->stop(); });
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(idle.waitForClose());
    // get() waits for stop() to return and rethrows anything it threw.
    stopping.get();
    EXPECT_EQ(server->openConnections(), 0);
}

} // namespace

namespace {

TEST_F(StandinWireTest, MessagesBeforeTheLoginAreCappedSmall)
{
    // 20 packets of a PRELOGIN that never ends: 80 KB, more than any real login needs.
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    // This local vector hides the packet() helper inside this test.
    std::vector<uint8_t> packet(4096, 0);
    packet[0] = 0x12;
    // Type PRELOGIN, status 0 and length 0x1000 = 4096, so every packet is full and none ends the
    // message. Twenty of them make 81920 bytes, past the 65536 named in the log line.
    packet[2] = 0x10;
    // The loop ends early once a send fails, which happens after the server hangs up.
    for (int i = 0; i < 20 && client.sendRaw(packet); ++i) {
    }
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(events.waitForLine("message larger than 65536 bytes"));
    // After the login, a message of that size is an ordinary batch.
    RawTdsClient loggedIn;
    ASSERT_TRUE(loggedIn.connect(server->port()));
    ASSERT_FALSE(loggedIn.login("sa", "pw").empty());
    ASSERT_TRUE(loggedIn.sendMessage(
        0x01, RawTdsClient::batchPayload(u"PRINT 'ok'; -- " + std::u16string(60000, u'x'))));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(loggedIn.readMessage(reply));
    const auto tokens = RawTdsClient::parseSimpleTokens(reply);
    // The PRINT's message token, then the DONE.
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, u"ok");
}

TEST_F(StandinWireTest, ConnectionsThatDoNotLogInAreClosed)
{
    // A 200 ms login bound, so the silent clients are let go quickly.
    restart(200ms);
    RawTdsClient silent;
    ASSERT_TRUE(silent.connect(server->port()));
    RawTdsClient halfHeader; // stops in the middle of its first packet
    ASSERT_TRUE(halfHeader.connect(server->port()));
    // Three bytes, fewer than the 8 of a packet header.
    ASSERT_TRUE(halfHeader.sendRaw({0x12, 0x01, 0x00}));
    EXPECT_TRUE(silent.waitForClose());
    EXPECT_TRUE(halfHeader.waitForClose());
    EXPECT_TRUE(events.waitForLine("closed: the client did not log in in time"));
    // A client that has logged in may take its time: the server waits longer than the
    // login bound on its behalf, and the connection goes on.
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    // The 400 ms wait is twice the 200 ms login bound.
    ASSERT_TRUE(client.sendMessage(
        0x01, RawTdsClient::batchPayload(u"WAITFOR DELAY '00:00:00.400'; PRINT 'x';")));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(client.readMessage(reply));
    ASSERT_TRUE(client.sendMessage(0x01, RawTdsClient::batchPayload(u"PRINT 'y';")));
    // reply is reused, so the checks below see only the answer to PRINT 'y'.
    ASSERT_TRUE(client.readMessage(reply));
    const auto tokens = RawTdsClient::parseSimpleTokens(reply);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0].text, u"y");
}

// Every attention answered is journaled with where it found the connection: idle, or
// inside a statement (with the statements of the batch that had ended before it).
TEST_F(StandinWireTest, AnsweredAttentionsAreJournaled)
{
    restart(1s, true);
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    std::vector<uint8_t> reply;
    // An attention while no batch runs becomes the first journal entry, "after the batch", with no
    // line.
    ASSERT_TRUE(client.sendRaw({0x06, 0x01, 0x00, 0x08, 0, 0, 1, 0}));
    ASSERT_TRUE(client.readMessage(reply));
    ASSERT_TRUE(client.sendMessage(
        0x01,
        RawTdsClient::batchPayload(u"PRINT 'a';\r\nWAITFOR DELAY '00:00:30';\r\nPRINT 'b';")));
    ASSERT_FALSE(client.peekArrived().empty()); // 'a', sent as the wait begins
    ASSERT_TRUE(client.sendRaw({0x06, 0x01, 0x00, 0x08, 0, 0, 1, 0}));
    ASSERT_TRUE(client.readMessage(reply, 10s));

    // Read only after both attentions have been answered.
    const QList<QJsonObject> attentions = journaledAttentions();
    ASSERT_EQ(attentions.size(), 2);
    EXPECT_EQ(attentions[0].value(QStringLiteral("attention")).toString(),
              QStringLiteral("after the batch"));
    EXPECT_FALSE(attentions[0].contains(QStringLiteral("line")));
    EXPECT_EQ(attentions[1].value(QStringLiteral("attention")).toString(),
              QStringLiteral("within a statement"));
    EXPECT_EQ(attentions[1].value(QStringLiteral("line")).toInt(), 2);
    EXPECT_EQ(attentions[1].value(QStringLiteral("statementsEnded")).toInt(), 1);
    EXPECT_EQ(attentions[1].value(QStringLiteral("login")).toString(), QStringLiteral("sa"));
}

TEST_F(StandinWireTest, RowsOfAnEndlessQueryAreSentAsProduced)
{
    RawTdsClient client;
    ASSERT_TRUE(client.connect(server->port()));
    ASSERT_FALSE(client.login("sa", "pw").empty());
    // The recursive CTE never ends, so rows can reach the client only if they are sent while the
    // statement runs.
    ASSERT_TRUE(client.sendMessage(
        0x01, RawTdsClient::batchPayload(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                         u"SELECT x + 1 FROM c) SELECT x FROM c;")));
    // Rows arrive although the statement never ends; a cancel then stops it.
    ASSERT_FALSE(client.peekArrived().empty());
    ASSERT_TRUE(client.sendRaw({0x06, 0x01, 0x00, 0x08, 0, 0, 1, 0}));
    std::vector<uint8_t> reply;
    // A generous bound, since rows already queued may arrive before the cancel's answer.
    ASSERT_TRUE(client.readMessage(reply, 30s));
    ASSERT_GE(reply.size(), 13u);
    // The reply ends in a 13-byte DONE token: type (1), status (2), current command (2) and row
    // count (8). The type is therefore 13 bytes from the end, and the status's low byte, holding
    // the 0x20 attention bit, comes right after it.
    EXPECT_EQ(reply[reply.size() - 13], 0xFD);
    EXPECT_EQ(reply[reply.size() - 12] & 0x20, 0x20);
    expectServerStillServes();
}

} // namespace
