// The two transports of a run over real lines: the serial one over a pseudo-terminal, the
// UDP one over a loopback socket playing the panel.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/download_frame.h"
#include "link/scoped_env.h"
#include "link/serial_port.h"
#include "link/serial_transport.h"
#include "link/udp_channel.h"
#include "link/udp_transport.h"
#include "platform/headless/headless_backend.h"
#include "platform/system/serial_holder.h"
#include "support/named_child.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;

namespace {

using Bytes = std::vector<uint8_t>;

TEST(TransportRules, EachLineSaysHowTheRunTreatsItsAnswers) {
    SerialPort port;
    UdpChannel channel;
    SerialTransport serial(port, {});
    UdpTransport udp(channel);
    struct Case {
        const char* name;
        const Transport& transport;
        size_t minAnswer;
        bool tickTakes;
        bool sendSetsTimeout;
    };
    const Case cases[] = {
        // Two echoed bytes, length, code and checksum; a datagram only needs the code.
        {"serial", serial, 5, true, true},
        {"udp", udp, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.transport.MinAnswerLength(), c.minAnswer);
        EXPECT_EQ(c.transport.TickMayTakeAnswer(), c.tickTakes);
        EXPECT_EQ(c.transport.AnswerDrivenSendSetsTimeout(), c.sendSetsTimeout);
    }
}

// --- serial ---------------------------------------------------------------------------------

class SerialTransportTest : public ::testing::Test {
  protected:
    // Must agree with the PANEL_COM5 variable set in SetUp, which leads this number to the
    // pseudo-terminal.
    static constexpr int kPort = 5;

    void SetUp() override {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
            GTEST_SKIP() << "No pseudo-terminal can be opened here.";
        }
        slaveName_ = name;
        env_ = std::make_unique<ScopedEnv>("PANEL_COM5", std::string(name));
    }
    void TearDown() override {
        if (made_) made_->Close();
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    // The panel answers; returns once the bytes wait on the port's side.
    void PanelWrites(const Bytes& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int waiting = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (::ioctl(slave_, FIONREAD, &waiting) == 0 &&
                waiting >= static_cast<int>(bytes.size())) {
                return;
            }
            pollfd p{slave_, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        FAIL() << "only " << waiting << " of " << bytes.size() << " bytes arrived";
    }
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

    std::string SlaveName() const { return slaveName_; }

    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    std::unique_ptr<ScopedEnv> env_;
    platform::HeadlessEventLoop loop_;  // outlives the port, which unwatches on it
    SerialPort port_;
    std::optional<SerialTransport> made_;

    // The transport of a line with these settings, as the window makes one for a run.
    SerialTransport& Make(SerialTransport::Line line) {
        if (made_) made_->Close();
        made_.emplace(port_, std::move(line));
        return *made_;
    }
    static SerialTransport::Line On(std::string device) {
        SerialTransport::Line line;
        line.device = std::move(device);
        return line;
    }
    // The transport of COM n's line.
    SerialTransport& Port(int n) { return Make(On(SerialPort::DeviceName(n))); }
};

TEST_F(SerialTransportTest, APortWithoutDeviceIsRefusedWithThePortMessage) {
    ScopedEnv missing("PANEL_COM6", "/nonexistent/panel-tty");
    EXPECT_EQ(Port(6).Open(),
              "串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序\n"
              "串口设备不存在: /nonexistent/panel-tty");
    EXPECT_FALSE(port_.IsOpen());
}

// The line opens the device it was made with, whatever COM n would name: the window's
// port box names devices beyond COM1 to COM8 that only it knows.
TEST_F(SerialTransportTest, TheLineOpensTheDeviceItWasMadeWith) {
    EXPECT_EQ(Make(On("/nonexistent/port-5")).Open(),
              std::string(SerialTransport::kOpenFailedMessage) +
                  "\n串口设备不存在: /nonexistent/port-5")
        << "PANEL_COM5 is the environment's answer, not the line's";
    SerialTransport& line = Make(On(SlaveName()));
    ASSERT_EQ(line.Open(), "");
    line.Send(Bytes{0x5A});
    EXPECT_EQ(PanelReads(1), Bytes{0x5A});
}

// The panel a run records is the adapter's, not the number it came under: pulled out and
// plugged in again as another ttyUSB (another pseudo-terminal here), the same stable name
// leads to it, so the record and an unfinished write are still its own.
TEST_F(SerialTransportTest, AdapterBackUnderAnotherDeviceNamesTheSamePanel) {
    int otherMaster = -1, otherSlave = -1;
    char other[256] = {};
    ASSERT_EQ(::openpty(&otherMaster, &otherSlave, other, nullptr, nullptr), 0);
    testsupport::TempDir byId("serial-by-id");
    const std::string stable = byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const auto lineOf = [&](std::string device) {
        SerialTransport::Line line;
        line.device = std::move(device);
        line.stableNames = byId.Path().string();
        return line;
    };

    std::filesystem::create_symlink(SlaveName(), stable);
    SerialTransport& first = Make(lineOf(SlaveName()));
    ASSERT_EQ(first.Open(), "");
    EXPECT_EQ(first.PanelName().Text(), "serial " + stable);
    first.Close();

    std::filesystem::remove(stable);
    std::filesystem::create_symlink(other, stable);
    SerialTransport& second = Make(lineOf(other));
    ASSERT_EQ(second.Open(), "");
    EXPECT_EQ(second.PanelName().Text(), "serial " + stable);
    second.Close();

    std::filesystem::remove(stable);  // a line with no stable name is named by its device
    ASSERT_EQ(second.Open(), "");
    EXPECT_EQ(second.PanelName().Text(), std::string("serial ") + other);
    second.Close();
    ::close(otherSlave);
    ::close(otherMaster);
}

TEST_F(SerialTransportTest, LineHeldByAnotherProgramIsNamedInTheMessage) {
    const std::string pty = SlaveName();
    testsupport::NamedChild child("portholder", [&] {
        static platform::SerialDevice held;
        return held.Open(pty, 9600);
    });
    ASSERT_TRUE(child.Ready());
    EXPECT_EQ(Port(kPort).Open(), std::string(SerialTransport::kOpenFailedMessage) + "\n" +
                                          pty + " 正被 portholder（进程 " +
                                          std::to_string(child.Pid()) + "）占用");
    EXPECT_FALSE(port_.IsOpen());
    child.Release();
    EXPECT_EQ(Port(kPort).Open(), "");
}

TEST_F(SerialTransportTest, LockFileOfALiveProgramKeepsThePortShut) {
    testsupport::TempDir locks("serial-lock");
    port_.SetLookupRoots({"/proc", {locks.Path().string()}});
    testsupport::NamedChild child("cu", [] { return true; });
    ASSERT_TRUE(child.Ready());
    const std::string lock = locks / platform::LockFileName(SlaveName());
    std::FILE* f = std::fopen(lock.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%10d\n", static_cast<int>(child.Pid()));
    std::fclose(f);
    EXPECT_EQ(Port(kPort).Open(), std::string(SerialTransport::kOpenFailedMessage) + "\n" +
                                          SlaveName() + " 正被 cu（进程 " +
                                          std::to_string(child.Pid()) + "）占用");
    child.Release();  // the lock is stale now
    EXPECT_EQ(Port(kPort).Open(), "");
}

struct MessageCase {
    const char* what;
    platform::SerialOpenFailure failure;
    const char* secondLine;  // nullptr: the port message alone
};

TEST(SerialOpenFailureMessage, SaysWhatIsKnownBelowThePortMessage) {
    using E = platform::SerialOpenError;
    const MessageCase cases[] = {
        {"missing", {E::Missing, "/dev/ttyUSB0", std::nullopt}, "串口设备不存在: /dev/ttyUSB0"},
        {"no permission",
         {E::NoPermission, "/dev/ttyUSB0", std::nullopt},
         "没有权限打开 /dev/ttyUSB0：请把当前用户加入 dialout 组（sudo usermod -aG dialout "
         "$USER），然后重新登录"},
        {"held, holder known",
         {E::Busy, "/dev/ttyS0", platform::SerialHolder{812, "minicom"}},
         "/dev/ttyS0 正被 minicom（进程 812）占用"},
        {"held, command unreadable",
         {E::Busy, "/dev/ttyS0", platform::SerialHolder{812, ""}},
         "/dev/ttyS0 正被（进程 812）占用"},
        {"held, holder unknown", {E::Busy, "/dev/ttyS0", std::nullopt}, nullptr},
        {"no device named", {E::Missing, "", std::nullopt}, nullptr},
    };
    for (const MessageCase& c : cases) {
        std::string expected = SerialTransport::kOpenFailedMessage;
        if (c.secondLine) expected += std::string("\n") + c.secondLine;
        EXPECT_EQ(OpenFailureMessage(c.failure), expected) << c.what;
    }
}

TEST(SerialOpenFailureMessage, ADeviceThatIsNoSerialPortIsNotCalledHeldOrMissing) {
    const platform::SerialOpenFailure failure{platform::SerialOpenError::Unusable, "/dev/null",
                                              std::nullopt};
    EXPECT_EQ(OpenFailureMessage(failure), std::string(SerialTransport::kNotSerialMessage) +
                                               "\n/dev/null 不是串口设备，或不接受串口的设置");
}

TEST_F(SerialTransportTest, FramesGoOutAsTheyAreAndCloseFreesThePort) {
    ASSERT_EQ(Port(kPort).Open(), "");
    made_->BeginRun();
    const Bytes reply = {0x12, 0x34, 0x05, 0x7C, 0x3C};
    made_->Send(reply);
    EXPECT_EQ(PanelReads(reply.size()), reply);

    made_->Close();
    EXPECT_FALSE(port_.IsOpen());
    SerialPort other;
    EXPECT_TRUE(other.Open(kPort, SerialTransport::kBaud)) << "the port was given up";
}

TEST_F(SerialTransportTest, AnAnswerIsReadUpToFifteenBytesAndAFullReadDrainsWhatFollows) {
    const Bytes accept = {0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x11};
    auto followedBy = [&accept](size_t bytes) {
        Bytes b = accept;
        for (size_t i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(i + 1));
        return b;
    };
    struct Case {
        const char* name;
        Bytes arrived;
        Bytes taken;
        size_t left;  // still on the line after the answer was taken
    };
    const Case cases[] = {
        {"nothing", {}, {}, 0},
        {"fewer than an answer, read away", {0xFF, 0xFF, 0x06, 0xEA}, {}, 0},
        {"a whole answer", accept, accept, 0},
        {"noise with an accepting code", {0x01, 0x02, 0x03, 0xEA, 0x05, 0x06}, {}, 0},
        {"a wrong checksum", {0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x12}, {}, 0},
        {"a length the bytes do not reach", {0xFF, 0xFF, 0x09, 0xEA, 0x00, 0x11}, {}, 0},
        {"a length below an answer's", {0xFF, 0xFF, 0x04, 0xEA, 0x13}, {}, 0},
        {"an answer and bytes behind it, fourteen in all", followedBy(8), accept, 0},
        {"fifteen and a tail", followedBy(9 + 40), accept, 0},
        {"a tail longer than the drain", followedBy(9 + 250), accept, 50},
    };
    ASSERT_EQ(Port(kPort).Open(), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.arrived.empty()) PanelWrites(c.arrived);
        EXPECT_EQ(made_->TakeAnswer(), c.taken);
        uint8_t rest[512];
        EXPECT_EQ(port_.Read(rest, sizeof rest), static_cast<int>(c.left));
    }
}

TEST_F(SerialTransportTest, AWholeAnswerCallsOnAnswerOnTheGivenLoop) {
    int answers = 0;
    SerialTransport::Line line;
    line.device = SlaveName();
    line.answerLoop = &loop_;
    line.onAnswer = [&answers] { ++answers; };
    ASSERT_EQ(Make(std::move(line)).Open(), "");
    PanelWrites({0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x11});
    for (int i = 0; i < 40 && answers == 0; ++i) loop_.PollSockets(50);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(made_->TakeAnswer(), (Bytes{0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x11}));
}

// --- UDP ------------------------------------------------------------------------------------

// A plain UDP socket on loopback, playing the panel.
class Panel {
  public:
    Panel() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the system picks a free one at bind; port() asks for it later.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        // A failed socket call also ends up here, since bind refuses a descriptor of -1. Either
        // way fd_ is -1 afterwards, and the fixture skips on ok().
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Panel() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    uint16_t port() const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    // Waits up to two seconds for one datagram. A timeout or an error gives an empty result, which
    // the caller's comparison turns into a failure instead of a hang.
    Bytes Receive() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return {};
        uint8_t buffer[512];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? Bytes(buffer, buffer + n) : Bytes{};
    }

  private:
    int fd_ = -1;
};

class UdpTransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!panel_.ok()) GTEST_SKIP() << "No loopback UDP socket can be bound here.";
        // Replaces the lookup of the PC's own address with a fixed answer, so the envelope's bytes
        // don't depend on the machine running the test.
        channel_.lookUpLocalAddress = [](const Ipv4Octets&, uint16_t) {
            return std::optional<std::string>("192.168.1.23");
        };
    }
    void Start() {
        const UdpStartResult result =
            channel_.Start("0", std::to_string(panel_.port()), "127.0.0.1", loop_);
        ASSERT_TRUE(result.started) << result.message;
    }
    // A datagram from the panel's address, as the socket hands it to the channel.
    bool Arrives(uint16_t fromPort, const Bytes& datagram) {
        // Hands the datagram straight to the channel without a socket, so a test can choose the
        // sender's port freely. The result tells whether the channel accepted it.
        return channel_.TakeDatagram("127.0.0.1", fromPort, datagram);
    }

    // Declared before the channel that is started on it, so it is destroyed after it. The
    // transport comes last for the same reason.
    platform::HeadlessEventLoop loop_;
    Panel panel_;
    UdpChannel channel_;
    UdpTransport transport_{channel_};
};

TEST_F(UdpTransportTest, OnlyAStartedLinkOpensAndARunLeavesItStarted) {
    EXPECT_EQ(transport_.Open(), "请先按启动IP");
    Start();
    EXPECT_EQ(transport_.Open(), "");
    transport_.Close();
    EXPECT_TRUE(channel_.State().udpStarted);
    EXPECT_EQ(transport_.Open(), "") << "the next run goes over the same link";
}

TEST_F(UdpTransportTest, FramesTravelInTheEnvelopeWithThePcsAddress) {
    Start();
    const std::array<uint8_t, kReplyFrameLength> reply = BuildReplyFrame(0x12, 0x34);
    transport_.Send(reply);
    const Bytes got = panel_.Receive();
    EXPECT_EQ(got, WrapForUdp(reply, Ipv4Octets{192, 168, 1, 23}));
    // Checked fatally before the next line steps four bytes into the vector, which a shorter
    // datagram wouldn't allow.
    ASSERT_EQ(got.size(), kUdpEnvelopeLength + reply.size());
    // The expected value above comes from WrapForUdp itself, so the address bytes are also
    // compared with plain numbers.
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes{192, 168, 1, 23}));
}

TEST_F(UdpTransportTest, TheAnswerIsTheDatagramBehindTheEnvelopeAndIsTakenOnce) {
    struct Case {
        const char* name;
        Bytes datagram;
        Bytes answer;
    };
    // The first eight bytes are the envelope and are cut off, so 14 bytes give an answer of 6. An
    // answer short of the code is still handed over, leaving MinAnswerLength to the caller, and a
    // bare envelope looks the same as no answer.
    const Case cases[] = {
        {"a whole answer",
         {10, 0, 0, 190, 0, 0, 0, 0, 0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x16},
         {0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x16}},
        {"up to the code",
         {10, 0, 0, 190, 0, 0, 0, 0, 0xFF, 0xFF, 0x06, 0xEA},
         {0xFF, 0xFF, 0x06, 0xEA}},
        {"short of the code", {10, 0, 0, 190, 0, 0, 0, 0, 0xFF, 0xFF, 0x06}, {0xFF, 0xFF, 0x06}},
        {"the envelope alone", {10, 0, 0, 190, 0, 0, 0, 0}, {}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Arrives(panel_.port(), c.datagram));
        EXPECT_EQ(transport_.TakeAnswer(), c.answer);
        EXPECT_TRUE(transport_.TakeAnswer().empty()) << "taken once";
    }
}

TEST_F(UdpTransportTest, NoRunLearnsAnotherPortThanTheDestinationPort) {
    Start();
    const uint16_t other = static_cast<uint16_t>(panel_.port() + 1);
    const Bytes answer = {10, 0, 0, 190, 0, 0, 0, 0, 0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x16};
    for (int run = 0; run < 2; ++run) {
        transport_.BeginRun();
        EXPECT_FALSE(Arrives(other, answer)) << "run " << run;
        EXPECT_TRUE(transport_.TakeAnswer().empty());
        EXPECT_TRUE(Arrives(panel_.port(), answer));
        EXPECT_FALSE(Arrives(other, answer)) << "after the panel's answer, run " << run;
        EXPECT_EQ(transport_.TakeAnswer(), Bytes(answer.begin() + 8, answer.end()));
    }
}

}  // namespace
