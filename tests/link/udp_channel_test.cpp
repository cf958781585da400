#include "link/udp_channel.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/headless/headless_backend.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(PortText, OneToFiveDigitsGiveTheirValueAnythingElse65535) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    const Case cases[] = {
        {"0", 0},         {"65534", 65534}, {"00080", 80},     {"99999", 99999},
        {"65535", 65535}, {"", 65535},      {"100000", 65535}, {"12a", 65535},
        {" 1", 65535},    {"+1", 65535},    {"-1", 65535},     {"1.0", 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(ParsePortText(c.text), c.value) << c.text;
}

TEST(Ipv4Text, FourDecimalPartsOfAtMost255) {
    struct Case {
        const char* text;
        std::optional<Ipv4Octets> octets;
    };
    const Case cases[] = {
        {"10.0.0.190", Ipv4Octets{10, 0, 0, 190}},
        {"010.000.000.190", Ipv4Octets{10, 0, 0, 190}},  // decimal, never octal
        {"255.255.255.255", Ipv4Octets{255, 255, 255, 255}},
        {"0.0.0.0", Ipv4Octets{0, 0, 0, 0}},
        {"00192.168.1.1", Ipv4Octets{192, 168, 1, 1}},
        {"10.0.0.256", std::nullopt},
        {"10.0.0", std::nullopt},
        {"10.0.0.1.2", std::nullopt},
        {"10..0.190", std::nullopt},
        {"10.0.0.1x", std::nullopt},
        {"10.0.0.", std::nullopt},
        {".10.0.0", std::nullopt},
        {"000010.0.0.1", std::nullopt},
        {"", std::nullopt},
        {" 10.0.0.1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseIpv4Text(c.text), c.octets) << c.text;
}

TEST(Ipv4Text, PackedFormHasTheFirstOctetLowest) {
    EXPECT_EQ(PackIpv4({10, 0, 0, 190}), 0xBE00000Au);
    EXPECT_EQ(UnpackIpv4(0xBE00000Au), (Ipv4Octets{10, 0, 0, 190}));
    EXPECT_EQ(FormatIpv4({10, 0, 0, 190}), "10.0.0.190");
}

// A plain UDP socket bound to a chosen loopback address, playing the panel.
class Peer {
  public:
    explicit Peer(const char* address) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Peer() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    uint16_t port() const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    void SendTo(uint16_t port, const Bytes& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        ASSERT_EQ(::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                           sizeof to),
                  static_cast<ssize_t>(bytes.size()));
    }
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

class UdpChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        channel_.lookUpLocalAddress = [this] { return localAnswer_; };
        channel_.onDatagram = [this] {
            ++announced_;
            const auto d = channel_.ReceivedDatagram();
            seen_.emplace_back(d.begin(), d.end());
        };
    }

    UdpStartResult Start(const std::string& source = "0", const std::string& destination = "5000",
                         const std::string& device = "127.0.0.1") {
        return channel_.Start(source, destination, device, loop_);
    }

    // Dispatches socket notifications until one datagram has been read by the channel.
    bool Dispatch() {
        for (int i = 0; i < 40; ++i) {
            if (loop_.PollSockets(50) > 0) return true;
        }
        return false;
    }

    platform::HeadlessEventLoop loop_;
    UdpChannel channel_;
    std::optional<std::string> localAnswer_ = "192.168.1.23";
    int announced_ = 0;
    std::vector<Bytes> seen_;
};

TEST_F(UdpChannelTest, StartSucceedsAndKeepsWhatWasTyped) {
    const UdpStartResult result = Start("0", "5000", "010.000.000.190");
    ASSERT_TRUE(result.started) << result.message;
    EXPECT_TRUE(result.message.empty());
    const UdpLinkState& s = channel_.State();
    EXPECT_TRUE(s.udpTransport);
    EXPECT_TRUE(s.udpStarted);
    EXPECT_NE(channel_.BoundPort(), 0);
    EXPECT_EQ(s.destinationPort, 5000u);
    EXPECT_EQ(s.deviceAddress, PackIpv4({10, 0, 0, 190}));
    EXPECT_EQ(s.deviceAddressText, "010.000.000.190");
    EXPECT_EQ(s.localAddressText, "192.168.1.23");
    EXPECT_EQ(s.localAddress, (Ipv4Octets{192, 168, 1, 23}));
}

TEST_F(UdpChannelTest, EachBadEntryStopsTheStartWithItsMessage) {
    struct Case {
        const char* source;
        const char* destination;
        const char* device;
        const char* message;
    };
    const Case cases[] = {
        {"", "5000", "127.0.0.1", kSourcePortMessage},
        {"65535", "5000", "127.0.0.1", kSourcePortMessage},
        {"65536", "5000", "127.0.0.1", kSourcePortMessage},  // no such UDP port
        {"99999", "5000", "127.0.0.1", kSourcePortMessage},
        {"50x", "5000", "127.0.0.1", kSourcePortMessage},
        {"", "", "", kSourcePortMessage},  // the source port is looked at first
        {"0", "", "127.0.0.1", kDestinationPortMessage},
        {"0", "65535", "127.0.0.1", kDestinationPortMessage},
        {"0", "70000", "127.0.0.1", kDestinationPortMessage},
        {"0", "123456", "", kDestinationPortMessage},
        {"0", "65534", "10.0.0.256", kDeviceAddressMessage},
        {"0", "0", "10.0.0", kDeviceAddressMessage},
        {"0", "5000", "10..0.190", kDeviceAddressMessage},
        {"0", "5000", "", kDeviceAddressMessage},
    };
    for (const Case& c : cases) {
        const UdpStartResult result = Start(c.source, c.destination, c.device);
        EXPECT_FALSE(result.started);
        EXPECT_EQ(result.message, c.message) << "source \"" << c.source << "\" destination \""
                                             << c.destination << "\" device \"" << c.device << "\"";
        EXPECT_FALSE(channel_.State().udpStarted);
        EXPECT_FALSE(channel_.State().udpTransport);
        EXPECT_EQ(channel_.BoundPort(), 0);
    }
}

TEST_F(UdpChannelTest, SourcePortHeldByAnotherSocketIsReported) {
    Peer holder("0.0.0.0");
    ASSERT_TRUE(holder.ok());
    const UdpStartResult result = Start(std::to_string(holder.port()));
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, kSourcePortBusyMessage);
    EXPECT_FALSE(channel_.State().udpStarted);
    EXPECT_FALSE(channel_.State().udpTransport);
}

TEST_F(UdpChannelTest, OwnAddressIsKeptWhenItCannotBeFoundOrRead) {
    EXPECT_EQ(Start("", "", "").message, kSourcePortMessage);  // found even so
    EXPECT_EQ(channel_.State().localAddress, (Ipv4Octets{192, 168, 1, 23}));

    localAnswer_ = std::nullopt;
    Start("", "", "");
    EXPECT_EQ(channel_.State().localAddressText, "192.168.1.23");
    EXPECT_EQ(channel_.State().localAddress, (Ipv4Octets{192, 168, 1, 23}));

    localAnswer_ = "not-an-address";
    Start("", "", "");
    EXPECT_EQ(channel_.State().localAddressText, "not-an-address");
    EXPECT_EQ(channel_.State().localAddress, (Ipv4Octets{192, 168, 1, 23}));
}

TEST_F(UdpChannelTest, DatagramFromThePanelIsTakenWhateverItsPort) {
    ASSERT_TRUE(Start().started);
    Peer first("127.0.0.1");
    Peer second("127.0.0.1");
    ASSERT_NE(first.port(), second.port());

    first.SendTo(channel_.BoundPort(), {0xC0, 0xA8, 1, 23, 0, 0, 0, 0, 0xFF, 0xFF, 13, 0xEA, 0});
    ASSERT_TRUE(Dispatch());
    second.SendTo(channel_.BoundPort(), {1, 2, 3});
    ASSERT_TRUE(Dispatch());

    EXPECT_EQ(announced_, 2);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0], (Bytes{0xC0, 0xA8, 1, 23, 0, 0, 0, 0, 0xFF, 0xFF, 13, 0xEA, 0}));
    EXPECT_EQ(seen_[1], (Bytes{1, 2, 3}));
}

TEST_F(UdpChannelTest, DatagramFromAnotherAddressIsDropped) {
    ASSERT_TRUE(Start().started);
    Peer stranger("127.0.0.2");
    ASSERT_TRUE(stranger.ok()) << "needs 127.0.0.2 to be a loopback address";
    Peer panel("127.0.0.1");

    panel.SendTo(channel_.BoundPort(), {0xAA});
    ASSERT_TRUE(Dispatch());
    stranger.SendTo(channel_.BoundPort(), Bytes(20, 0x55));
    ASSERT_TRUE(Dispatch()) << "the stranger's datagram was never read";

    EXPECT_EQ(announced_, 1);
    const auto kept = channel_.ReceivedDatagram();
    EXPECT_EQ(Bytes(kept.begin(), kept.end()), Bytes{0xAA});
}

// The run reads the answer from behind the envelope; a short datagram must not leave
// bytes of an earlier, longer one for it to find.
TEST_F(UdpChannelTest, ShortDatagramLeavesNoStaleBytes) {
    ASSERT_TRUE(Start().started);
    Peer panel("127.0.0.1");
    panel.SendTo(channel_.BoundPort(), Bytes(40, 0xEA));
    ASSERT_TRUE(Dispatch());
    panel.SendTo(channel_.BoundPort(), Bytes(9, 0x11));
    ASSERT_TRUE(Dispatch());

    const UdpLinkState& s = channel_.State();
    EXPECT_EQ(s.receivedLength, 9u);
    EXPECT_EQ(AnswerInDatagram(channel_.ReceivedDatagram()).size(), 1u);
    EXPECT_TRUE(std::all_of(s.receiveBuffer.begin() + 9, s.receiveBuffer.end(),
                            [](uint8_t b) { return b == 0; }));

    channel_.ClearReceived();
    EXPECT_TRUE(channel_.ReceivedDatagram().empty());
    EXPECT_EQ(s.receiveBuffer[0], 0);
}

TEST_F(UdpChannelTest, LongDatagramIsCutTo254Bytes) {
    ASSERT_TRUE(Start().started);
    Peer panel("127.0.0.1");
    Bytes big(300);
    std::iota(big.begin(), big.end(), uint8_t{0});
    panel.SendTo(channel_.BoundPort(), big);
    ASSERT_TRUE(Dispatch());
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0], Bytes(big.begin(), big.begin() + 254));
    EXPECT_EQ(channel_.State().receiveBuffer[254], 0);
}

TEST_F(UdpChannelTest, SendGoesToThePanelAddressAndDestinationPort) {
    Peer panel("127.0.0.1");
    ASSERT_TRUE(Start("0", std::to_string(panel.port()), "127.000.000.001").started);
    const Bytes datagram = {0x7F, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 13, 0x7C, 0x42};
    EXPECT_EQ(channel_.SendToPanel(datagram), static_cast<int>(datagram.size()));
    EXPECT_EQ(panel.Receive(), datagram);
}

TEST_F(UdpChannelTest, CloseFreesThePortAndAStartOpensItAgain) {
    ASSERT_TRUE(Start().started);
    const uint16_t port = channel_.BoundPort();
    channel_.Close();
    EXPECT_FALSE(channel_.State().udpStarted);
    EXPECT_TRUE(channel_.State().udpTransport);
    EXPECT_EQ(channel_.BoundPort(), 0);
    EXPECT_EQ(channel_.SendToPanel(Bytes{1}), -1);

    ASSERT_TRUE(Start(std::to_string(port)).started);
    EXPECT_EQ(channel_.BoundPort(), port);
    Peer panel("127.0.0.1");
    panel.SendTo(port, {0x42});
    ASSERT_TRUE(Dispatch());
    EXPECT_EQ(announced_, 1);
}

// A failing run closes the link from inside the datagram's own notification.
TEST_F(UdpChannelTest, LinkMayBeClosedFromTheDatagramHandler) {
    ASSERT_TRUE(Start().started);
    channel_.onDatagram = [this] { channel_.Close(); };
    Peer panel("127.0.0.1");
    panel.SendTo(channel_.BoundPort(), {0x01, 0x02});
    ASSERT_TRUE(Dispatch());
    EXPECT_FALSE(channel_.State().udpStarted);
    EXPECT_EQ(channel_.State().receivedLength, 2u);
}

}  // namespace
