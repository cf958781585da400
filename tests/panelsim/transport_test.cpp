// The simulated panel behind real transports: a UDP socket, a pseudo-terminal, and the
// panelsim program itself, talked to the way the configuration tool talks to a panel.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "panelsim/server.h"
#include "panelsim/wire_frames.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

// Drives simulated panels over a loopback UDP socket, a pseudo-terminal and a spawned program,
// then checks answer codes, timing and the resulting memory. Helper functions build the frames, a
// small client for each transport sends them and picks the code out of the answer, and the
// expected memory is assembled separately by replaying the same writes onto an erased image. The
// in-process fixtures need their options filled in before Serve, which creates the server and
// learns the port or device the client talks to. Tests that expect silence first wait for a server
// counter, so they know the frame was dealt with. The program tests read the dump file only after
// the child has exited.
extern char** environ;

namespace panelsim {
namespace {

using namespace std::chrono_literals;
using panelsim_test::Bytes;
using panelsim_test::DataFrame;
using panelsim_test::Erased;
using panelsim_test::ReplyFrame;
using panelsim_test::Wrap;

// Long enough never to fire on a loaded machine; only a broken panel waits it out.
constexpr int kAnswerTimeoutMs = 5000;
// How long silence is listened for once the panel has provably decided not to answer.
constexpr int kQuietMs = 100;

// False covers more than a timeout: a failed poll, or a hangup with nothing left to read, also
// gives false, so read loops built on this stop at once when the other end has gone.
bool Readable(int fd, int timeoutMs) {
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

class UdpClient {
  public:
    // The port stays zero from the value initialisation, so the system picks a free one and
    // several clients can exist side by side.
    UdpClient() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    ~UdpClient() { ::close(fd_); }

    // The port is in host byte order, as StartUdp returns it. A failed assertion here leaves only
    // Send; the caller carries on and notices through the missing answer.
    void Send(uint16_t port, const Bytes& datagram) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ASSERT_EQ(::sendto(fd_, datagram.data(), datagram.size(), 0,
                           reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(datagram.size()));
    }

    // The next datagram, which must come from the panel's port (any port for 0); nullopt
    // after timeoutMs. LastSenderPort() tells where it came from.
    std::optional<Bytes> Receive(uint16_t port, int timeoutMs = kAnswerTimeoutMs) {
        if (!Readable(fd_, timeoutMs)) return std::nullopt;
        // Answers are 14 bytes, so 512 leaves ample room for an oversized one to show its real
        // length to the size checks instead of being cut to fit.
        Bytes buffer(512);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) return std::nullopt;
        lastSenderPort_ = ntohs(from.sin_port);
        // Non-fatal checks are used because the fatal ones can only return from a void function. A
        // datagram from the wrong port is therefore still returned, with the test marked as
        // failed.
        if (port != 0) EXPECT_EQ(lastSenderPort_, port);
        EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }

    // Changes only when a datagram arrives, so after a timeout it still names the previous sender;
    // it is 0 until the first one.
    uint16_t LastSenderPort() const { return lastSenderPort_; }

    // Sends a frame in its envelope and returns the answer code (-1 for none).
    int Exchange(uint16_t port, const Bytes& frame) {
        // The envelope is 8 bytes and the answer behind it 6, which makes 14. The code is byte 3
        // of the answer, so it sits at 8 + 3 = 11 here.
        Send(port, Wrap(frame));
        auto answer = Receive(port);
        if (!answer) return -1;
        EXPECT_EQ(answer->size(), 14u);
        // Index 11 needs at least 12 bytes. The separate -2 keeps a cut-off answer distinguishable
        // from silence, and neither value can equal a real code, which is 0 to 255.
        if (answer->size() < 12) return -2;
        return (*answer)[11];
    }

  private:
    uint16_t lastSenderPort_ = 0;
    int fd_ = -1;
};

// The tool's end of the serial line: the pseudo-terminal's device, raw.
class SerialClient {
  public:
    explicit SerialClient(const std::string& path) {
        // O_NOCTTY keeps the device from becoming the test process's controlling terminal.
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // Raw mode is needed because frames are binary: by default the terminal layer would hold
        // input until a newline, echo it, and translate or act on certain byte values.
        termios settings{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(fd_, TCSANOW, &settings);
        }
    }
    ~SerialClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }

    // One byte at a time, as the tool writes.
    void Write(const Bytes& bytes) {
        for (uint8_t byte : bytes) ASSERT_EQ(::write(fd_, &byte, 1), 1);
    }

    // One six-byte answer; its code, or -1 when none came.
    int ReadAnswerCode(int timeoutMs = kAnswerTimeoutMs) {
        Bytes answer;
        // The timeout starts afresh for each read, so it limits the gap between pieces rather than
        // the whole answer.
        while (answer.size() < 6 && Readable(fd_, timeoutMs)) {
            uint8_t buffer[16];
            // Asks for no more than the rest of this answer. With two answers queued, reading the
            // full 16 bytes would swallow the start of the second and spoil the next call.
            const ssize_t n = ::read(fd_, buffer, 6 - answer.size());
            if (n <= 0) break;
            answer.insert(answer.end(), buffer, buffer + n);
        }
        if (answer.empty()) return -1;
        EXPECT_EQ(answer.size(), 6u);
        EXPECT_EQ(answer[0], 0xFF);
        EXPECT_EQ(answer[1], 0xFF);
        return answer.size() > 3 ? answer[3] : -2;
    }

    int Exchange(const Bytes& frame) {
        Write(frame);
        return ReadAnswerCode();
    }

  private:
    int fd_ = -1;
};

using Clock = std::chrono::steady_clock;

// Sends two frames 50 ms apart to a panel that delays its answers by 300 ms. The first frame
// is refused and the second accepted, so the codes tell the answers apart.
template <typename SendFrame, typename ReadCode>
void ExpectDelaysToOverlap(SendFrame send, ReadCode readCode) {
    // Each taken before its frame goes out: the panel cannot have seen the frame earlier.
    const auto firstSent = Clock::now();
    send(DataFrame(300, {1}, "WRONG!"));
    std::this_thread::sleep_for(50ms);
    const auto secondSent = Clock::now();
    send(DataFrame(400, {2}));
    // Answers must also keep the order of their frames: the refusal of the wrong access code comes
    // first, then the acceptance.
    EXPECT_EQ(readCode(), 0x58);
    const auto firstAnswered = Clock::now();
    EXPECT_EQ(readCode(), 0xEA);
    const auto secondAnswered = Clock::now();
    EXPECT_GE(firstAnswered - firstSent, 300ms);
    EXPECT_GE(secondAnswered - secondSent, 300ms);
    // Answers held back one after the other would come a whole delay apart.
    EXPECT_LT(secondAnswered - firstAnswered, 250ms);
}

// Nothing is bounds-checked: address plus data size must not exceed the size of memory.
void Place(Bytes& memory, uint32_t address, const Bytes& data) {
    std::copy(data.begin(), data.end(), memory.begin() + address);
}

struct Write {
    uint32_t address;
    Bytes data;
};

// Covers the first byte and the last two bytes of memory, and two blocks that touch: 128 bytes
// from 0x10000 end at 0x1007F, right before 0x10080. No two writes overlap, so the expected image
// does not depend on their order.
std::vector<Write> SampleWrites() {
    Bytes block(128);
    // The cast keeps the low eight bits: i = 85 gives 0 and i = 86 wraps to 253. No value repeats
    // within the 128 bytes, so a shifted or swapped byte shows up.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(255 - i * 3);
    return {
        {4000, {'P', 'W', '1', '2', '3', '4'}},
        {0x10000, block},
        {0x10080, {0xFF, 0xFF, 0x10, 0x6A, 0xFF}},  // looks like a frame start inside data
        {0, {0x00}},
        {kMemorySize - 2, {0xAB, 0xCD}},
    };
}

// Starts from the erased image, so a comparison with it also catches bytes changed outside the
// written ranges.
Bytes MemoryAfter(const std::vector<Write>& writes) {
    Bytes memory = Erased();
    for (const auto& w : writes) Place(memory, w.address, w.data);
    return memory;
}

// A panel serving UDP on a free loopback port, and the tool's socket.
class UdpServerTest : public ::testing::Test {
  protected:
    // Port 0 lets the system choose, which keeps parallel test runs from colliding. The same value
    // returned means the start failed, and error then says why.
    void Serve(SimOptions options = {}) {
        server_ = std::make_unique<PanelSimServer>(options);
        std::string error;
        port_ = server_->StartUdp("127.0.0.1", 0, &error);
        ASSERT_NE(port_, 0) << error;
    }

    std::unique_ptr<PanelSimServer> server_;
    uint16_t port_ = 0;
    UdpClient tool_;
};

TEST_F(UdpServerTest, HandBuiltFramesLandInMemoryExactly) {
    Serve();
    const auto writes = SampleWrites();
    for (const auto& w : writes) {
        tool_.Send(port_, Wrap(DataFrame(w.address, w.data)));
        auto answer = tool_.Receive(port_);
        ASSERT_TRUE(answer) << w.address;
        ASSERT_EQ(answer->size(), 14u);
        EXPECT_EQ(Bytes(answer->begin(), answer->begin() + 8), Bytes({127, 0, 0, 1, 0, 0, 0, 0}));
        EXPECT_EQ((*answer)[11], 0xEA);
    }
    EXPECT_EQ(server_->Memory(), MemoryAfter(writes));

    // A stop keeps the memory, and the panel can be started again on it.
    server_->Stop();
    std::string error;
    const uint16_t again = server_->StartUdp("127.0.0.1", 0, &error);
    ASSERT_NE(again, 0) << error;
    EXPECT_EQ(tool_.Exchange(again, DataFrame(1, {0x11})), 0xEA);
    Bytes expected = MemoryAfter(writes);
    // Address 1 was not among the sample writes, so the restarted panel must show the old contents
    // plus exactly this byte.
    expected[1] = 0x11;
    EXPECT_EQ(server_->Memory(), expected);
}

TEST(UdpServerStartTest, RefusesAddressesOffTheLoopbackAndASecondStart) {
    PanelSimServer server;
    // The list holds the all-interfaces address, a private one, the first address past 127.x.x.x,
    // an incomplete one and the IPv6 loopback, which is refused as well.
    for (const char* address : {"0.0.0.0", "192.168.1.5", "128.0.0.1", "127.0.0", "::1"}) {
        std::string error;
        EXPECT_EQ(server.StartUdp(address, 0, &error), 0) << address;
        EXPECT_NE(error.find("loopback"), std::string::npos) << address;
    }
    ASSERT_NE(server.StartUdp("127.0.0.1", 0), 0);
    std::string error;
    // A running server refuses another start, even with a valid address; a Stop in between is what
    // makes a restart possible.
    EXPECT_EQ(server.StartUdp("127.0.0.1", 0, &error), 0);
    EXPECT_FALSE(error.empty());
}

TEST_F(UdpServerTest, BusyAnswersUntilReplyFramesHaveAskedEnough) {
    SimOptions options;
    // With two busy answers, the data frame draws the first 0xF1 and leaves memory untouched, the
    // first reply frame draws the second, and the next reply frame gets 0xEA. Only then is the
    // data from the original frame in memory, without having been sent again.
    options.busyAnswers = 2;
    Serve(options);
    EXPECT_EQ(tool_.Exchange(port_, DataFrame(300, {1, 2, 3})), 0xF1);
    EXPECT_EQ(server_->Memory(), Erased());
    EXPECT_EQ(tool_.Exchange(port_, ReplyFrame()), 0xF1);
    EXPECT_EQ(tool_.Exchange(port_, ReplyFrame()), 0xEA);
    Bytes expected = Erased();
    Place(expected, 300, {1, 2, 3});
    EXPECT_EQ(server_->Memory(), expected);
    EXPECT_EQ(server_->GetCounters().busy, 2u);
}

TEST_F(UdpServerTest, AnswersFromAnotherPortStillTakeEffect) {
    SimOptions options;
    options.answerFromOtherPort = true;
    Serve(options);
    tool_.Send(port_, Wrap(DataFrame(300, {7})));
    // Port 0 turns off the sender check in Receive, which would otherwise fail this test on
    // purpose-made behaviour.
    const auto answer = tool_.Receive(0);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)[11], 0xEA);
    EXPECT_NE(tool_.LastSenderPort(), port_);
    EXPECT_NE(tool_.LastSenderPort(), 0);
    EXPECT_EQ(server_->Memory()[300], 7);
}

// The stranger answers from a port of its own, whether the panel answers or not, and only
// once someone has sent the panel something.
TEST_F(UdpServerTest, AStrangerAnswersFromAnotherPortOfThePanelsAddress) {
    SimOptions options;
    options.strangerEvery = 20ms;
    options.silentAfter = 0;
    Serve(options);
    EXPECT_FALSE(tool_.Receive(0, 100)) << "nobody to answer yet";
    tool_.Send(port_, Wrap(DataFrame(300, {7})));
    for (int i = 0; i < 3; ++i) {
        const auto answer = tool_.Receive(0);
        ASSERT_TRUE(answer) << i;
        ASSERT_GT(answer->size(), 11u);
        EXPECT_EQ((*answer)[11], 0xEA);
        EXPECT_NE(tool_.LastSenderPort(), port_);
    }
    EXPECT_GE(server_->GetCounters().strangerAnswers, 3u);
    EXPECT_EQ(server_->GetCounters().answers, 0u);
    EXPECT_EQ(server_->Memory()[300], 0xFF) << "the silent panel stored nothing";
}

TEST_F(UdpServerTest, DelayedAnswerComesNoSoonerThanTheDelay) {
    SimOptions options;
    options.answerDelay = 200ms;
    Serve(options);
    // Taken before the frame is sent, so the measured time can only be longer than the panel's own
    // delay, never shorter.
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(tool_.Exchange(port_, DataFrame(300, {1})), 0xEA);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 200ms);
}

TEST_F(UdpServerTest, DelaysOverlapInsteadOfQueueing) {
    SimOptions options;
    options.answerDelay = 300ms;
    Serve(options);
    ExpectDelaysToOverlap([&](const Bytes& frame) { tool_.Send(port_, Wrap(frame)); },
                          [&] {
                              auto answer = tool_.Receive(port_);
                              // The braces turn the byte into an int, so a missing or short answer
                              // can be reported as -1 without clashing with a code.
                              return answer && answer->size() > 11 ? int{(*answer)[11]} : -1;
                          });
}

TEST_F(UdpServerTest, LostFrameDrawsNoAnswerAndTheNextOneIsServed) {
    SimOptions options;
    // Every second frame is lost: the first is answered, the second vanishes, and its repeat is
    // the third and gets through.
    options.loseFramesEvery = 2;
    Serve(options);
    EXPECT_EQ(tool_.Exchange(port_, DataFrame(100, {1})), 0xEA);
    tool_.Send(port_, Wrap(DataFrame(200, {2})));
    // Seeing the counter first proves the frame arrived and was dropped, so a short listen is
    // enough to confirm the silence.
    ASSERT_TRUE(server_->WaitForCounters([](const Counters& c) { return c.framesLost == 1; }, 5s));
    EXPECT_FALSE(tool_.Receive(port_, kQuietMs));
    EXPECT_EQ(tool_.Exchange(port_, DataFrame(200, {2})), 0xEA);
    Bytes expected = Erased();
    expected[100] = 1;
    expected[200] = 2;
    EXPECT_EQ(server_->Memory(), expected);
}

TEST_F(UdpServerTest, StopDoesNotWaitOutAPendingDelay) {
    SimOptions options;
    options.answerDelay = 60000ms;
    Serve(options);
    tool_.Send(port_, Wrap(DataFrame(300, {1})));
    // The counter rises when the answer is decided, not when it is sent; otherwise this wait of 5
    // s could not succeed against a delay of 60 s.
    ASSERT_TRUE(server_->WaitForCounters([](const Counters& c) { return c.answers == 1; }, 5s));
    // A stop pipe that the delay ignored would hold this call for a minute.
    server_->Stop();
    EXPECT_EQ(server_->GetCounters().stored, 1u);
    // No waiting is needed, since Stop has returned and the held-back answer was dropped with it.
    // The data was stored all the same.
    EXPECT_FALSE(tool_.Receive(port_, 0));
}

// A clock the test moves, read by the panel's threads.
class TestClock {
  public:
    PanelSimServer::TimeSource Source() {
        return [this] { return SimClock::time_point(std::chrono::milliseconds(ms_.load())); };
    }
    void Set(int64_t ms) { ms_ = ms; }
    static SimClock::time_point At(int64_t ms) {
        return SimClock::time_point(std::chrono::milliseconds(ms));
    }

  private:
    std::atomic<int64_t> ms_{0};
};

// On an injected clock an answer leaves at its own instant, when the test says the clock
// has moved there, and not a moment before: NextDue names that instant, and ClockMoved
// returns only once what is due has gone, so that nothing having come is proof.
TEST_F(UdpServerTest, OnAnInjectedClockTheAnswerLeavesAtItsInstantAndNotBefore) {
    SimOptions options;
    options.answerDelay = 1000ms;
    TestClock clock;
    clock.Set(5000);
    server_ = std::make_unique<PanelSimServer>(options);
    server_->UseClock(clock.Source());
    std::string error;
    port_ = server_->StartUdp("127.0.0.1", 0, &error);
    ASSERT_NE(port_, 0) << error;
    EXPECT_FALSE(server_->NextDue()) << "nothing waits before a frame";

    tool_.Send(port_, Wrap(DataFrame(300, {1})));
    ASSERT_TRUE(server_->WaitForCounters([](const Counters& c) { return c.frames == 1; }, 5s));
    EXPECT_EQ(server_->NextDue(), TestClock::At(6000));
    clock.Set(5999);
    server_->ClockMoved();
    EXPECT_FALSE(tool_.Receive(port_, 0)) << "the answer left before its delay was over";
    EXPECT_EQ(server_->GetCounters().answersReleased, 0u);

    clock.Set(6000);
    server_->ClockMoved();
    EXPECT_EQ(server_->GetCounters().answersReleased, 1u);
    const auto answer = tool_.Receive(port_);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)[11], 0xEA);
    EXPECT_FALSE(server_->NextDue());
}

TEST_F(UdpServerTest, ACopiedAnswerComesTwiceFromThePanelsPort) {
    SimOptions options;
    options.duplicateEvery = 1;
    options.duplicateAfter = 50ms;
    TestClock clock;
    clock.Set(5000);
    server_ = std::make_unique<PanelSimServer>(options);
    server_->UseClock(clock.Source());
    std::string error;
    port_ = server_->StartUdp("127.0.0.1", 0, &error);
    ASSERT_NE(port_, 0) << error;

    tool_.Send(port_, Wrap(DataFrame(300, {7})));
    ASSERT_TRUE(server_->WaitForCounters([](const Counters& c) { return c.frames == 1; }, 5s));
    server_->ClockMoved();
    const auto first = tool_.Receive(port_);
    ASSERT_TRUE(first);
    // Never early: the copy is due its time after the frame arrived.
    EXPECT_EQ(server_->NextDue(), TestClock::At(5050));
    clock.Set(5049);
    server_->ClockMoved();
    EXPECT_FALSE(tool_.Receive(port_, 0)) << "the copy came before its time";
    clock.Set(5050);
    server_->ClockMoved();
    const auto copy = tool_.Receive(port_);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*first, *copy);
    EXPECT_EQ(server_->GetCounters().answers, 1u);
    EXPECT_EQ(server_->GetCounters().answersDuplicated, 1u);
}

// A panel on a fresh pseudo-terminal, and the tool's end of the line.
class PtyServerTest : public ::testing::Test {
  protected:
    void Serve(SimOptions options = {}) {
        server_ = std::make_unique<PanelSimServer>(options);
        std::string error;
        const std::string path = server_->StartPty(&error);
        // Finding the prefix at position 0 is a starts-with test; searching back from 0 keeps it
        // from matching further along.
        ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path << error;
        tool_ = std::make_unique<SerialClient>(path);
        ASSERT_TRUE(tool_->IsOpen());
    }

    std::unique_ptr<PanelSimServer> server_;
    // Held by pointer because the device path is known only once the server has started.
    std::unique_ptr<SerialClient> tool_;
};

// As over UDP; and on the line the answer waits at the tool's end once ClockMoved is back.
TEST_F(PtyServerTest, OnAnInjectedClockTheAnswerLeavesAtItsInstantAndNotBefore) {
    SimOptions options;
    options.answerDelay = 400ms;
    TestClock clock;
    server_ = std::make_unique<PanelSimServer>(options);
    server_->UseClock(clock.Source());
    std::string error;
    const std::string path = server_->StartPty(&error);
    ASSERT_FALSE(path.empty()) << error;
    tool_ = std::make_unique<SerialClient>(path);
    ASSERT_TRUE(tool_->IsOpen());

    tool_->Write(DataFrame(300, {1}));
    ASSERT_TRUE(server_->WaitForCounters([](const Counters& c) { return c.frames == 1; }, 5s));
    EXPECT_EQ(server_->NextDue(), TestClock::At(400));
    clock.Set(399);
    server_->ClockMoved();
    EXPECT_EQ(tool_->ReadAnswerCode(0), -1) << "the answer left before its delay was over";

    clock.Set(400);
    server_->ClockMoved();
    EXPECT_EQ(tool_->ReadAnswerCode(0), 0xEA);
    EXPECT_FALSE(server_->NextDue());
}

TEST_F(PtyServerTest, FramesWrittenByteByByteLandInMemoryExactly) {
    Serve();
    const auto writes = SampleWrites();
    for (const auto& w : writes) EXPECT_EQ(tool_->Exchange(DataFrame(w.address, w.data)), 0xEA);
    // The wrong access code must be refused and leave address 500 erased, which the comparison
    // below confirms.
    EXPECT_EQ(tool_->Exchange(DataFrame(500, {1}, "WRONG!")), 0x58);
    EXPECT_EQ(server_->Memory(), MemoryAfter(writes));
}

TEST_F(PtyServerTest, UnfinishedFrameIsForgottenAfterAPause) {
    Serve();
    const Bytes frame = DataFrame(700, {9, 8, 7});
    tool_->Write(Bytes(frame.begin(), frame.begin() + 10));
    // Waits until the panel has discarded all 10 bytes. If the full frame followed sooner, its
    // first bytes would be taken as the rest of the unfinished one.
    ASSERT_TRUE(
        server_->WaitForCounters([](const Counters& c) { return c.bytesSkipped == 10; }, 5s));
    EXPECT_EQ(tool_->Exchange(frame), 0xEA);
    Bytes expected = Erased();
    Place(expected, 700, {9, 8, 7});
    EXPECT_EQ(server_->Memory(), expected);
}

TEST_F(PtyServerTest, FallsSilentAfterItsFrames) {
    SimOptions options;
    // One frame is served normally; the next is counted as ignored, gets no answer and must not
    // reach memory.
    options.silentAfter = 1;
    Serve(options);
    EXPECT_EQ(tool_->Exchange(DataFrame(100, {1})), 0xEA);
    tool_->Write(DataFrame(200, {2}));
    ASSERT_TRUE(server_->WaitForCounters([](const Counters& c) { return c.ignored == 1; }, 5s));
    EXPECT_EQ(tool_->ReadAnswerCode(kQuietMs), -1);
    Bytes expected = Erased();
    expected[100] = 1;
    EXPECT_EQ(server_->Memory(), expected);
}

TEST_F(PtyServerTest, DelaysOverlapInsteadOfQueueing) {
    SimOptions options;
    options.answerDelay = 300ms;
    Serve(options);
    ExpectDelaysToOverlap([&](const Bytes& frame) { tool_->Write(frame); },
                          [&] { return tool_->ReadAnswerCode(); });
}

TEST_F(PtyServerTest, AnswerWaitsForFrameAndAnswerToCrossTheLine) {
    SimOptions options;
    options.baudRate = 9600;
    Serve(options);
    const Bytes frame = DataFrame(0x100, Bytes(128, 0x5A));
    ASSERT_EQ(frame.size(), 143u);
    // Everything but the last byte goes first, so the clock starts just before the frame can be
    // complete and the time spent writing the rest is not credited to the panel.
    tool_->Write(Bytes(frame.begin(), frame.end() - 1));
    const auto lastByteSent = Clock::now();
    tool_->Write({frame.back()});
    EXPECT_EQ(tool_->ReadAnswerCode(), 0xEA);
    const auto elapsed = Clock::now() - lastByteSent;
    // (143 + 6) bytes x 10 bits at 9600 bit/s.
    EXPECT_GE(elapsed, 155208us);
    // A loose upper limit that catches a delay wrong by a large factor without failing on a busy
    // machine.
    EXPECT_LT(elapsed, 3s);
}

TEST_F(PtyServerTest, AnswersToFramesSentTogetherQueueOnTheLine) {
    SimOptions options;
    options.baudRate = 1200;
    Serve(options);
    // Each frame is 16 bytes: 15 of framing, as in the 143-byte frame with 128 data bytes, plus
    // one of data.
    Bytes both = DataFrame(10, {1});
    const Bytes refused = DataFrame(20, {2}, "WRONG!");
    both.insert(both.end(), refused.begin(), refused.end());
    const auto sent = Clock::now();
    tool_->Write(both);
    EXPECT_EQ(tool_->ReadAnswerCode(), 0xEA);
    EXPECT_EQ(tool_->ReadAnswerCode(), 0x58);
    // The first answer is due (16 + 6) x 10 / 1200 s after its frame; the second starts only
    // when the first has ended, 6 x 10 / 1200 s later.
    EXPECT_GE(Clock::now() - sent, 183333us + 50000us);
}

// The panelsim program run as a script runs it: its first line, its signals, its files.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::access(PANELSIM_EXECUTABLE, X_OK) != 0) {
            GTEST_SKIP() << "needs the panelsim program built at " PANELSIM_EXECUTABLE;
        }
    }

    void TearDown() override {
        // The check matters: kill with -1 would signal every process the user may signal. A child
        // is still here only if the test ended before reaping it.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    // Starts the program with args; accessCode, when given, goes into the environment.
    void Start(const std::vector<std::string>& args, const char* accessCode = nullptr) {
        // A test may start the program several times, as the bad-argument test does, so the
        // previous pipe end is released first.
        if (out_ >= 0) ::close(out_);
        int fds[2];
        // Close-on-exec keeps both original descriptors out of the program; the copy made on its
        // standard output does not inherit the flag and stays open.
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<std::string> argStore = {PANELSIM_EXECUTABLE};
        // The list must be complete before pointers into its strings are taken, because growing
        // the vector could move them. The environment below follows the same order.
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore;
        for (char** e = environ; *e; ++e) {
            // Drops an access code inherited from the caller's shell, so without accessCode the
            // program runs with the variable unset. 18 is the length of the name including the
            // equals sign.
            if (std::strncmp(*e, "PANEL_ACCESS_CODE=", 18) != 0) envStore.push_back(*e);
        }
        if (accessCode) envStore.push_back(std::string("PANEL_ACCESS_CODE=") + accessCode);
        std::vector<char*> envp;
        for (auto& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int rc =
            ::posix_spawn(&pid_, PANELSIM_EXECUTABLE, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // With the write end closed on this side, the program's exit shows up as end of file, and
        // FirstLine stops instead of waiting out its timeout.
        out_ = fds[0];
        // Checked last, after the cleanup, because a failed assertion returns at once; posix_spawn
        // hands back the error number itself.
        ASSERT_EQ(rc, 0);
    }

    // Reads single characters so that nothing after the newline is consumed. The line comes back
    // without the newline, and cut short or empty if the program ends or stalls first.
    std::string FirstLine() {
        std::string line;
        char c;
        while (Readable(out_, kAnswerTimeoutMs) && ::read(out_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    // Signals the program and returns its exit status (-1 when it did not exit normally).
    int StopWith(int signal) {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Marks the child as reaped, so TearDown does not signal a process id the system may have
        // given to another process.
        pid_ = -1;
        // A program killed by the signal gives -1, so a status of 0 shows that it caught the
        // signal and ended in order.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits without a limit and does not read the output, so it suits only arguments that make the
    // program finish by itself with little to print.
    int ExitStatusOf(const std::vector<std::string>& args) {
        Start(args);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    testsupport::TempDir dir_{"panelsim"};
    pid_t pid_ = -1;
    int out_ = -1;
};

TEST_F(ProgramTest, UdpRunDumpsExactlyWhatTheFramesCarriedOnSigterm) {
    const std::string dump = dir_ / "memory.bin";
    const std::string log = dir_ / "frames.log";
    Start({"--udp", "127.0.0.1:0", "--dump", dump, "--log", log}, "ABC123");
    const std::string line = FirstLine();
    ASSERT_EQ(line.rfind("udp 127.0.0.1:", 0), 0u) << line;
    const int port = std::stoi(line.substr(14));
    ASSERT_GT(port, 0);

    UdpClient tool;
    const auto writes = SampleWrites();
    for (const auto& w : writes) {
        EXPECT_EQ(tool.Exchange(port, DataFrame(w.address, w.data, "ABC123")), 0xEA);
    }
    // The default code is not the one the environment set.
    EXPECT_EQ(tool.Exchange(port, DataFrame(50, {5}, "CFG300")), 0x58);

    // Returning only after the exit has been collected guarantees the program has finished with
    // the dump and the log before they are read.
    EXPECT_EQ(StopWith(SIGTERM), 0);
    EXPECT_EQ(testsupport::ReadBytes(dump), MemoryAfter(writes));
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_FALSE(lines.empty());
    // The first log line must show the datagram as received, envelope included: eight envelope
    // bytes, then the frame beginning with FF FF.
    EXPECT_EQ(lines.front().rfind("rx C0 A8 01 0A 00 00 00 00 FF FF 1D 6A", 0), 0u)
        << lines.front();
}

TEST_F(ProgramTest, PtyRunNamesItsDeviceAndDumpsOnSigint) {
    const std::string dump = dir_ / "memory.bin";
    Start({"--pty", "--accept-fc", "--dump", dump});
    const std::string line = FirstLine();
    ASSERT_EQ(line.rfind("pty /dev/pts/", 0), 0u) << line;
    {
        // Skips the four characters of "pty " to get the device path. The inner scope closes the
        // tool's end before the program is signalled.
        SerialClient tool(line.substr(4));
        ASSERT_TRUE(tool.IsOpen());
        // With --accept-fc an accepted frame is answered with 0xFC in place of 0xEA.
        EXPECT_EQ(tool.Exchange(DataFrame(0x3000, {0xFF, 0x00, 0xFF})), 0xFC);
    }
    EXPECT_EQ(StopWith(SIGINT), 0);
    Bytes expected = Erased();
    Place(expected, 0x3000, {0xFF, 0x00, 0xFF});
    EXPECT_EQ(testsupport::ReadBytes(dump), expected);
}

TEST_F(ProgramTest, BadArgumentsExitWithTwo) {
    // Refused in turn are an address off the loopback, a count that is not a number, and a baud
    // rate combined with UDP; asking for help counts as success.
    EXPECT_EQ(ExitStatusOf({"--udp", "10.1.2.3:4000"}), 2);
    EXPECT_EQ(ExitStatusOf({"--pty", "--drop-every", "many"}), 2);
    EXPECT_EQ(ExitStatusOf({"--udp", "127.0.0.1:0", "--baud", "9600"}), 2);
    EXPECT_EQ(ExitStatusOf({"--help"}), 0);
}

}  // namespace
}  // namespace panelsim
