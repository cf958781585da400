/*
 * Runs the headless event loop with timers on a clock the tests move themselves, and with datagram
 * sockets over the loopback address. A timer is known by its owner's address and a number, and
 * repeats until it is killed or replaced. Handlers and OnReceive run from inside the calls that
 * drive the loop, so a test sets things up, drives the loop, then reads what was logged.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/system/datagram_socket.h"
#include "platform/headless/headless_backend.h"

using namespace platform;

namespace {

TEST(HeadlessEventLoop, FiresDueTimersInTimeOrderAtTheirDueTime) {
    HeadlessEventLoop loop;
    int a = 0, b = 0;
    std::vector<std::pair<char, int64_t>> log;
    // Both timers use number 1; the differing owners keep them apart.
    loop.SetTimer(&a, 1, 200, [&] { log.push_back({'a', loop.NowMs()}); });
    loop.SetTimer(&b, 1, 150, [&] { log.push_back({'b', loop.NowMs()}); });
    loop.Advance(450);
    // The timer due exactly at the end of the span, 3 x 150 = 450, still fires, and each handler
    // sees its own due time on the clock, not 450.
    std::vector<std::pair<char, int64_t>> expected = {
        {'b', 150}, {'a', 200}, {'b', 300}, {'a', 400}, {'b', 450}};
    EXPECT_EQ(expected, log);
    EXPECT_EQ(450, loop.NowMs());
}

TEST(HeadlessEventLoop, AHandlerMayReplaceOrKillItsOwnTimer) {
    HeadlessEventLoop loop;
    int owner = 0;
    std::vector<int64_t> at;
    // The handler is replaced while it is running. The new period counts from that moment: 300 +
    // 150 = 450.
    loop.SetTimer(&owner, 1, 300, [&] {
        at.push_back(loop.NowMs());
        if (at.size() == 1)
            loop.SetTimer(&owner, 1, 150, [&] {
                at.push_back(loop.NowMs());
                loop.KillTimer(&owner, 1);
            });
    });
    loop.Advance(2000);
    EXPECT_EQ((std::vector<int64_t>{300, 450}), at);
    EXPECT_EQ(0u, loop.TimerCount());
    EXPECT_FALSE(loop.FireNextTimer());
}

TEST(HeadlessEventLoop, ReportsPeriodsForAssertions) {
    HeadlessEventLoop loop;
    int owner = 0;
    loop.SetTimer(&owner, 1, 500, [] {});
    EXPECT_EQ(500u, loop.TimerPeriod(&owner, 1));
    EXPECT_EQ(500, loop.TimerDue(&owner, 1));
    EXPECT_FALSE(loop.TimerPeriod(&owner, 2).has_value());
}

class Receiver : public DatagramSocket {
  public:
    std::vector<std::string> got;

  protected:
    void OnReceive() override {
        char buf[64];
        std::string from;
        uint16_t port = 0;
        // The buffer is not terminated, so the text is built from the returned length. Zero is an
        // empty datagram and is logged; only a negative result is dropped.
        int n = ReceiveFrom(buf, sizeof buf, from, port);
        if (n >= 0) got.push_back(from + ":" + std::string(buf, n));
    }
};

TEST(HeadlessEventLoop, DeliversDatagramsToTheSocketOnTheLoop) {
    HeadlessEventLoop loop;
    Receiver rx;
    // Port 0 lets the system pick a free port, read back below.
    ASSERT_TRUE(rx.Create(0, loop));
    uint16_t port = rx.LocalPort();
    ASSERT_NE(0, port);

    DatagramSocket tx;
    ASSERT_TRUE(tx.Create(0, loop));
    EXPECT_EQ(5, tx.SendTo("hello", 5, port, "127.0.0.1"));
    EXPECT_EQ(-1, tx.SendTo("x", 1, port, "not an address"));

    EXPECT_TRUE(loop.RunUntil([&] { return !rx.got.empty(); }, 1000));
    EXPECT_EQ((std::vector<std::string>{"127.0.0.1:hello"}), rx.got);

    // A bound port cannot be taken a second time.
    Receiver clash;
    EXPECT_FALSE(clash.Create(port, loop));
    rx.Close();
    EXPECT_TRUE(clash.Create(port, loop)) << "closing frees the port";
}

TEST(HeadlessEventLoop, RunUntilWithInjectedClockJumpsToTimers) {
    HeadlessEventLoop loop;
    int owner = 0, ticks = 0;
    loop.SetTimer(&owner, 1, 1000, [&] { ++ticks; });
    EXPECT_TRUE(loop.RunUntil([&] { return ticks == 3; }, 10'000, 0));
    EXPECT_EQ(3000, loop.NowMs());
    // The limit counts from the current 3000, so it ends at 5500: the timers at 4000 and 5000
    // bring the ticks from 3 to 5.
    EXPECT_FALSE(loop.RunUntil([&] { return ticks == 100; }, 2'500, 0));
    EXPECT_EQ(5, ticks);
}

}  // namespace
