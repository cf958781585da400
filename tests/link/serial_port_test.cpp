#include "link/serial_port.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "link/scoped_env.h"
#include "platform/headless/headless_backend.h"

using namespace panel_link;

namespace {

using Bytes = std::vector<uint8_t>;

// One pseudo-terminal: the port under test opens the slave through PANEL_COM<n>, the
// test plays the panel on the master. The slave is left with the terminal's default
// (cooked, echoing) settings, so only the port's own set-up can make the line raw.
class Pty {
  public:
    Pty() {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        slaveName_ = name;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        CloseMaster();
        if (slave_ >= 0) ::close(slave_);
    }
    // The panel's end goes away, as when an adapter is pulled out.
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    bool ok() const { return !slaveName_.empty(); }
    const std::string& slaveName() const { return slaveName_; }
    int slave() const { return slave_; }

    void PanelWrites(const Bytes& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Everything the port wrote that has reached the master within a short while.
    Bytes PanelReads(size_t expected) {
        Bytes got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (got.size() < expected && std::chrono::steady_clock::now() < until) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            uint8_t chunk[512];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n > 0) got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }
    Bytes PanelReadsNothing() {
        uint8_t chunk[64];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        return n > 0 ? Bytes(chunk, chunk + n) : Bytes{};
    }
    // The master's writes reach the slave's input queue asynchronously: wait until
    // count bytes are waiting there.
    bool WaitUntilWaiting(int count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until) {
            int waiting = 0;
            if (::ioctl(slave_, FIONREAD, &waiting) == 0 && waiting >= count) return true;
            pollfd p{slave_, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        return false;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
};

class SerialPortTest : public ::testing::Test {
  protected:
    static constexpr int kPort = 3;
    static constexpr int kOtherPort = 4;

    void SetUp() override {
        if (!pty_.ok() || !otherPty_.ok()) {
            GTEST_SKIP() << "No pseudo-terminal can be opened here, and these tests need two.";
        }
        env_ = std::make_unique<ScopedEnv>("PANEL_COM3", pty_.slaveName());
        otherEnv_ = std::make_unique<ScopedEnv>("PANEL_COM4", otherPty_.slaveName());
    }

    Pty pty_;
    Pty otherPty_;
    std::unique_ptr<ScopedEnv> env_;
    std::unique_ptr<ScopedEnv> otherEnv_;
    platform::HeadlessEventLoop loop_;  // outlives the port, which unwatches on it
    SerialPort port_;
};

TEST_F(SerialPortTest, OpenWhenOpenKeepsTheFirstPort) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    EXPECT_TRUE(port_.Open(kOtherPort, 9600));
    const Bytes frame = {0xFF, 0xFF, 0x10, 0x6A};
    EXPECT_EQ(port_.Write(frame.data(), static_cast<int>(frame.size())), 4);
    EXPECT_EQ(pty_.PanelReads(frame.size()), frame);
    EXPECT_TRUE(otherPty_.PanelReadsNothing().empty());
    // The second port was never taken.
    SerialPort other;
    EXPECT_TRUE(other.Open(kOtherPort, 9600));
}

TEST_F(SerialPortTest, ReadWithNothingWaitingReturnsZero) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    uint8_t buffer[15];
    EXPECT_EQ(port_.Read(buffer, sizeof buffer), 0);
}

TEST_F(SerialPortTest, ReadTakesAtMostTheLimitAndLeavesTheRestQueued) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    Bytes answer(20);
    std::iota(answer.begin(), answer.end(), uint8_t{1});
    pty_.PanelWrites(answer);
    ASSERT_TRUE(pty_.WaitUntilWaiting(20));

    uint8_t buffer[32] = {};
    ASSERT_EQ(port_.Read(buffer, 15), 15);
    EXPECT_EQ(Bytes(buffer, buffer + 15), Bytes(answer.begin(), answer.begin() + 15));
    ASSERT_EQ(port_.Read(buffer, 15), 5);
    EXPECT_EQ(Bytes(buffer, buffer + 5), Bytes(answer.begin() + 15, answer.end()));
    EXPECT_EQ(port_.Read(buffer, 15), 0);
}

// Frame data may hold any byte: none may be translated, swallowed as flow control or
// echoed, in either direction.
TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWays) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    Bytes all(256);
    std::iota(all.begin(), all.end(), uint8_t{0});

    EXPECT_EQ(port_.Write(all.data(), static_cast<int>(all.size())), 256);
    EXPECT_EQ(pty_.PanelReads(all.size()), all);

    pty_.PanelWrites(all);
    ASSERT_TRUE(pty_.WaitUntilWaiting(256));
    Bytes got(300);
    int n = 0;
    while (n < 256) {
        const int r = port_.Read(got.data() + n, 300 - n);
        ASSERT_GT(r, 0);
        n += r;
    }
    EXPECT_EQ(Bytes(got.begin(), got.begin() + n), all);
    EXPECT_TRUE(pty_.PanelReadsNothing().empty()) << "the port echoed what it received";
}

TEST_F(SerialPortTest, LineIsSetTo8N1AtTheGivenBaud) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty_.slave(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
}

TEST_F(SerialPortTest, ClosedPortDoesNothing) {
    uint8_t byte = 0x6A;
    EXPECT_EQ(port_.Write(&byte, 1), 0);
    EXPECT_EQ(port_.Read(&byte, 1), 0);
    EXPECT_TRUE(port_.Close());

    ASSERT_TRUE(port_.Open(kPort, 9600));
    EXPECT_TRUE(port_.Close());
    EXPECT_FALSE(port_.IsOpen());
    EXPECT_TRUE(port_.Close());
    EXPECT_EQ(port_.Write(&byte, 1), 0);
    EXPECT_TRUE(pty_.PanelReadsNothing().empty());
    pty_.PanelWrites({1, 2, 3});
    ASSERT_TRUE(pty_.WaitUntilWaiting(3));
    EXPECT_EQ(port_.Read(&byte, 1), 0);
}

TEST_F(SerialPortTest, FailedOpenLeavesItClosedAndALaterOpenTriesAgain) {
    env_->Set("/nonexistent/serial-device");
    EXPECT_FALSE(port_.Open(kPort, 9600));
    EXPECT_FALSE(port_.IsOpen());
    uint8_t byte = 0;
    EXPECT_EQ(port_.Write(&byte, 1), 0);

    env_->Set(pty_.slaveName());
    EXPECT_TRUE(port_.Open(kPort, 9600));
    EXPECT_TRUE(port_.IsOpen());
}

TEST_F(SerialPortTest, SecondOpenerFailsWhileTheFirstHoldsThePort) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    SerialPort second;
    EXPECT_FALSE(second.Open(kPort, 9600));

    // Another process fares no better.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SerialPort inChild;
        ::_exit(inChild.Open(kPort, 9600) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a second process opened a held port";

    // Once released, the device is free again, for this process and the first object.
    port_.Close();
    EXPECT_TRUE(second.Open(kPort, 9600));
    second.Close();
    EXPECT_TRUE(port_.Open(kPort, 9600));
}

TEST_F(SerialPortTest, OpenFailsForWhatIsNotASerialLine) {
    char path[] = "/tmp/serial-port-test-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    env_->Set(std::string(path));
    EXPECT_FALSE(port_.Open(kPort, 9600)) << "a plain file was taken for a port";
    ::unlink(path);

    env_->Set(pty_.slaveName());
    EXPECT_FALSE(port_.Open(kPort, 12345)) << "a baud rate the line cannot run at";
    EXPECT_FALSE(port_.Open(0, 9600));
    EXPECT_FALSE(port_.Open(-1, 9600));
    EXPECT_TRUE(port_.Open(kPort, 9600));
}

// The port announcing answers through the event loop, over a pseudo-terminal.
class SerialWatchTest : public SerialPortTest {
  protected:
    // Watches with a callee that counts and then does what then says.
    void Watch(std::function<void()> then = {}) {
        port_.WatchAnswers(&loop_, [this, then] {
            ++calls_;
            if (then) then();
        });
    }
    // Dispatches until at least one notification came and the line has gone quiet.
    bool TakeIn() {
        bool any = false;
        for (int i = 0; i < 100; ++i) {
            if (loop_.PollSockets(any ? 50 : 20) > 0) {
                any = true;
            } else if (any) {
                return true;
            }
        }
        return false;
    }
    // Nothing is dispatched within a short while.
    bool Quiet() { return loop_.PollSockets(100) == 0; }

    Bytes ReadUpTo(int limit) {
        Bytes got(static_cast<size_t>(limit));
        got.resize(static_cast<size_t>(port_.Read(got.data(), limit)));
        return got;
    }

    int calls_ = 0;
};

// An answer: two bytes, its length, a code, and filler up to the length (at least five).
Bytes Answer(uint8_t first, uint8_t length, uint8_t code = 0xEA) {
    Bytes a(std::max<size_t>(length, 5), 0x5A);
    a[0] = first;
    a[1] = static_cast<uint8_t>(first + 1);
    a[2] = length;
    a[3] = code;
    return a;
}

TEST_F(SerialWatchTest, AnswersInPiecesAreEachAnnouncedOnceAfterTheirLastByte) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    Watch();
    Bytes line = Answer(0x10, 8);
    const Bytes second = Answer(0x20, 5, 0xE0);
    line.insert(line.end(), second.begin(), second.end());

    struct Piece {
        size_t upTo;  // the line's bytes sent so far
        int calls;
    };
    // The piece up to 10 ends the first answer and begins the second.
    const Piece pieces[] = {{2, 0}, {5, 0}, {7, 0}, {10, 1}, {13, 2}};
    size_t from = 0;
    for (const Piece& p : pieces) {
        pty_.PanelWrites(Bytes(line.begin() + static_cast<long>(from),
                               line.begin() + static_cast<long>(p.upTo)));
        ASSERT_TRUE(TakeIn()) << "bytes up to " << p.upTo << " were never announced readable";
        EXPECT_EQ(calls_, p.calls) << "after " << p.upTo << " bytes";
        from = p.upTo;
    }
    EXPECT_EQ(ReadUpTo(32), line);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(calls_, 2);
}

TEST_F(SerialWatchTest, AnswersBackToBackAreAnnouncedOnceWhateverTheCalleeReads) {
    const Bytes first = Answer(0x01, 5);
    const Bytes second = Answer(0x03, 5, 0xE0);
    struct Case {
        const char* what;
        int limit;  // what the callee reads each time; 0 for nothing
        int calls;
        std::vector<Bytes> reads;
    };
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    const Case cases[] = {
        {"callee reads nothing", 0, 2, {}},
        {"callee reads one answer each time", 5, 2, {first, second}},
        {"callee reads 15 as the run does, taking both", 15, 1, {both}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(port_.Open(kPort, 9600));
        calls_ = 0;
        std::vector<Bytes> reads;
        Watch([&] {
            if (c.limit > 0) reads.push_back(ReadUpTo(c.limit));
        });
        pty_.PanelWrites(both);
        ASSERT_TRUE(TakeIn()) << c.what;
        EXPECT_EQ(calls_, c.calls) << c.what;
        EXPECT_EQ(reads, c.reads) << c.what;
        if (c.limit == 0) {
            EXPECT_EQ(ReadUpTo(32), both) << c.what;
        }
        EXPECT_TRUE(ReadUpTo(32).empty()) << c.what;
        port_.Close();
    }
}

// Longer than the run's first read: announced only once whole, so the run's read of 15
// and its drain behind it take all of it.
TEST_F(SerialWatchTest, TwentyByteAnswerIsAnnouncedOnlyWhenWhole) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    Bytes got;
    Watch([&] {
        got = ReadUpTo(15);
        const Bytes rest = ReadUpTo(200);
        got.insert(got.end(), rest.begin(), rest.end());
    });
    Bytes answer = Answer(0x30, 20);
    std::iota(answer.begin() + 4, answer.end(), uint8_t{0x40});

    pty_.PanelWrites(Bytes(answer.begin(), answer.begin() + 15));
    ASSERT_TRUE(TakeIn());
    EXPECT_EQ(calls_, 0) << "announced before its last five bytes";
    pty_.PanelWrites(Bytes(answer.begin() + 15, answer.end()));
    ASSERT_TRUE(TakeIn());
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(got, answer);
    EXPECT_TRUE(ReadUpTo(32).empty());
}

TEST_F(SerialWatchTest, BytesTakenInAreReadBeforeThoseStillWaitingOnTheLine) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    Watch();
    pty_.PanelWrites({1, 2, 3});
    ASSERT_TRUE(TakeIn());
    pty_.PanelWrites({4, 5, 6});
    ASSERT_TRUE(pty_.WaitUntilWaiting(3));  // not dispatched: still the driver's

    EXPECT_EQ(ReadUpTo(4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(ReadUpTo(15), (Bytes{5, 6}));
    EXPECT_EQ(calls_, 0);
}

TEST_F(SerialWatchTest, CloseEndsTheWatchAndOpenResumesIt) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    Watch();
    pty_.PanelWrites({1, 2, 3});
    ASSERT_TRUE(TakeIn());
    port_.Close();

    pty_.PanelWrites(Answer(0x01, 5));
    ASSERT_TRUE(pty_.WaitUntilWaiting(5));
    EXPECT_TRUE(Quiet()) << "a closed port is still watched";
    EXPECT_EQ(calls_, 0);

    ASSERT_EQ(::tcflush(pty_.slave(), TCIFLUSH), 0);
    ASSERT_TRUE(port_.Open(kPort, 9600));
    const Bytes answer = Answer(0x05, 5);
    pty_.PanelWrites(answer);
    ASSERT_TRUE(TakeIn()) << "the watch did not come back with the port";
    EXPECT_EQ(calls_, 1);
    // Bytes taken in before the close went with it.
    EXPECT_EQ(ReadUpTo(32), answer);
}

TEST_F(SerialWatchTest, PortThatIsNotOpenNeverCallsBack) {
    // Raw, so that what the panel writes is waiting at once and not held for a newline.
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty_.slave(), &tio), 0);
    ::cfmakeraw(&tio);
    ASSERT_EQ(::tcsetattr(pty_.slave(), TCSANOW, &tio), 0);
    Watch();
    env_->Set("/nonexistent/serial-device");
    EXPECT_FALSE(port_.Open(kPort, 9600));
    pty_.PanelWrites(Answer(0x01, 5));
    ASSERT_TRUE(pty_.WaitUntilWaiting(5));
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(calls_, 0);
    EXPECT_TRUE(ReadUpTo(15).empty());
}

// A failing run closes the port from inside the answer's own notification.
TEST_F(SerialWatchTest, CalleeMayCloseThePort) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    Watch([this] { port_.Close(); });
    Bytes both = Answer(0x01, 5);
    const Bytes second = Answer(0x03, 5);
    both.insert(both.end(), second.begin(), second.end());
    pty_.PanelWrites(both);
    ASSERT_TRUE(TakeIn());
    EXPECT_EQ(calls_, 1);
    EXPECT_FALSE(port_.IsOpen());
    EXPECT_TRUE(Quiet());
}

TEST_F(SerialWatchTest, WithoutALoopThePortReadsOnlyWhenAsked) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    Watch();
    port_.WatchAnswers(nullptr, {});
    const Bytes answer = Answer(0x01, 5);
    pty_.PanelWrites(answer);
    ASSERT_TRUE(pty_.WaitUntilWaiting(5));
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(calls_, 0);
    EXPECT_EQ(ReadUpTo(15), answer);
}

// A line that is gone stays readable for ever; watching it on would spin the loop.
TEST_F(SerialWatchTest, LineThatGoesAwayIsNoLongerWatched) {
    ASSERT_TRUE(port_.Open(kPort, 9600));
    Watch();
    pty_.CloseMaster();
    int dispatched = 0;
    for (int i = 0; i < 5; ++i) dispatched += loop_.PollSockets(20);
    EXPECT_LE(dispatched, 1) << "the loop kept being woken by a dead line";
    EXPECT_EQ(calls_, 0);
    EXPECT_TRUE(ReadUpTo(15).empty());
    EXPECT_TRUE(port_.Close());
}

}  // namespace
