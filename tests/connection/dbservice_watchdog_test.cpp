// The last-resort pieces behind the service's bounds: the watchdog that acts when a wait
// outlives its deadline, and the socket cut it performs.

#include "connection/tcpsockets.h"
#include "connection/watchdog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;
using Clock = db::Watchdog::Clock;

TEST(Watchdog, ActsOnceWhenTheEarliestDeadlinePasses)
{
    std::atomic<int> runs{0};
    std::promise<void> ran;
    db::Watchdog watchdog([&] {
        if (++runs == 1)
            ran.set_value();
    });
    watchdog.armBy(Clock::now() + 1h);
    watchdog.armBy(Clock::now());      // earlier: taken
    watchdog.armBy(Clock::now() + 2h); // later: ignored
    ASSERT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
    watchdog.armBy(Clock::now()); // a watchdog that has acted stays spent
    watchdog.disarm();
    EXPECT_TRUE(watchdog.fired());
    EXPECT_EQ(runs, 1);
}

TEST(Watchdog, CheckThatAsksToLookAgainIsCalledAgain)
{
    std::atomic<int> looks{0};
    std::promise<void> acted;
    db::Watchdog watchdog(db::Watchdog::Check([&]() -> std::optional<Clock::time_point> {
        if (++looks < 3)
            return Clock::now();
        acted.set_value();
        return std::nullopt;
    }));
    watchdog.armBy(Clock::now());
    ASSERT_EQ(acted.get_future().wait_for(10s), std::future_status::ready);
    watchdog.disarm();
    EXPECT_EQ(looks, 3);
    EXPECT_TRUE(watchdog.fired());
}

TEST(Watchdog, DisarmedInTimeNeverActs)
{
    std::atomic<int> runs{0};
    {
        db::Watchdog watchdog([&] { ++runs; });
        EXPECT_TRUE(watchdog.armBy(Clock::now() + 1h));
        watchdog.disarm(); // returns at once, not after the hour
        // Refused, not taken and raced: a deadline taken now would act on the watchdog's
        // thread a moment later, after any look at fired() here.
        EXPECT_FALSE(watchdog.armBy(Clock::now()));
        EXPECT_FALSE(watchdog.fired());
    }
    EXPECT_EQ(runs, 0);
}

// A connected pair on loopback: the client's descriptor and the server's.
struct LoopbackPair {
    LoopbackPair()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address);
        server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
    }
    ~LoopbackPair()
    {
        ::close(client);
        ::close(server);
    }
    LoopbackPair(const LoopbackPair &) = delete;
    LoopbackPair &operator=(const LoopbackPair &) = delete;

    int client = -1;
    int server = -1;
};

db::TcpSocket find(int fd)
{
    for (const db::TcpSocket &socket : db::connectedTcpSockets()) {
        if (socket.handle == fd)
            return socket;
    }
    return {};
}

TEST(TcpSockets, ACutConnectionEndsForThePeerToo)
{
    LoopbackPair pair;
    const db::TcpSocket client = find(pair.client);
    ASSERT_EQ(client.handle, pair.client);
    EXPECT_FALSE(client.local.isEmpty());
    EXPECT_FALSE(client.peer.isEmpty());
    ASSERT_TRUE(db::shutDownTcpSocket(client));
    char byte = 0;
    EXPECT_EQ(::recv(pair.server, &byte, 1, 0), 0); // end of stream, not a wait
}

TEST(TcpSockets, ADescriptorReusedByAnotherConnectionIsLeftAlone)
{
    LoopbackPair first;
    const db::TcpSocket old = find(first.client);
    ASSERT_EQ(old.handle, first.client);
    LoopbackPair second;
    // The first connection's descriptor now holds the second connection.
    ASSERT_EQ(::dup2(second.client, first.client), first.client);
    EXPECT_FALSE(db::shutDownTcpSocket(old));
    const char byte = 'x';
    ASSERT_EQ(::send(first.client, &byte, 1, 0), 1);
    char received = 0;
    EXPECT_EQ(::recv(second.server, &received, 1, 0), 1);
    EXPECT_EQ(received, 'x');
}

} // namespace
