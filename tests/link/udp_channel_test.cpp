/*
 * Drives a UDP link to a panel through real loopback sockets, and through datagrams handed
 * straight to the channel where the sender's address and port must be chosen freely. The fixture
 * holds an event loop, the channel and a socket playing the panel. A test starts the channel, lets
 * a peer send to its bound port, then polls the loop; the channel's handler copies the datagram it
 * kept into a list the test compares. Nothing is read until the loop is polled, so each send is
 * followed by a dispatch. The address-choice tests check plain functions and need no panel socket.
 */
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

#include "platform/system/datagram_socket.h"
#include "platform/system/host_address.h"
#include "platform/headless/headless_backend.h"

using namespace model;
using namespace panel_link;

namespace {

using Bytes = std::vector<uint8_t>;

// 10 is 0x0A and sits in the lowest byte, 190 is 0xBE and sits in the highest, which gives
// 0xBE00000A.
TEST(Ipv4Text, PackedFormHasTheFirstOctetLowest) {
    EXPECT_EQ(PackIpv4({10, 0, 0, 190}), 0xBE00000Au);
    EXPECT_EQ(UnpackIpv4(0xBE00000Au), (Ipv4Octets{10, 0, 0, 190}));
}

// A plain UDP socket bound to a chosen loopback address, playing the panel.
class Peer {
  public:
    explicit Peer(const char* address) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port stays 0 and bind picks a free one; port() finds out which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            // ok() reports a failed bind through this value, and the destructor then has nothing
            // to close.
            fd_ = -1;
        }
    }
    ~Peer() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    uint16_t port() const {
        // The system chose the port at bind time, so it has to be asked for it; the answer comes
        // in network byte order.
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
        // Waits up to two seconds. A timeout and an empty datagram both come back as an empty
        // vector, so a test must expect at least one byte to tell them apart.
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
        // Replaces the system's look-up, so the tests don't depend on the host's network.
        // localAnswer_ is read at each call, which lets a test change the answer between two
        // starts.
        channel_.lookUpLocalAddress = [this](const Ipv4Octets& panel, uint16_t port) {
            lookedUp_.push_back({panel, port});
            return localAnswer_;
        };
        // Copies the bytes at every announcement, because the channel keeps just the latest
        // datagram while seen_ has to show the whole sequence.
        channel_.onDatagram = [this] {
            ++announced_;
            const auto d = channel_.ReceivedDatagram();
            seen_.emplace_back(d.begin(), d.end());
        };
    }

    // Without a destination port, the link goes to panel_: only its port is the panel's.
    UdpStartResult Start(const std::string& source = "0",
                         const std::optional<std::string>& destination = std::nullopt,
                         const std::string& device = "127.0.0.1") {
        return channel_.Start(source, destination.value_or(std::to_string(panel_.port())), device,
                              loop_);
    }

    // Dispatches socket notifications until one datagram has been read by the channel.
    bool Dispatch() {
        // Gives up after 40 empty polls. True means a socket notification ran, not that the
        // datagram was accepted: tests of dropped datagrams rely on this to know that the channel
        // has really looked at one.
        for (int i = 0; i < 40; ++i) {
            if (loop_.PollSockets(50) > 0) return true;
        }
        return false;
    }

    // Declared before the channel and so destroyed after it, since the channel stops its watch on
    // this loop when it goes.
    platform::HeadlessEventLoop loop_;
    UdpChannel channel_;
    Peer panel_{"127.0.0.1"};
    // What the replaced look-up returns; nullopt plays a PC for which no address was found.
    std::optional<std::string> localAnswer_ = "192.168.1.23";
    // What the PC's address was asked toward: the panel and the destination port.
    std::vector<std::pair<Ipv4Octets, uint16_t>> lookedUp_;
    int announced_ = 0;
    std::vector<Bytes> seen_;
};

TEST_F(UdpChannelTest, StartSucceedsAndKeepsWhatWasTyped) {
    // The padded octets are read as decimal, so 010 is 10 and not octal 8. The text is kept with
    // its zeros, while the packed address comes from the numbers.
    const UdpStartResult result = Start("0", "5000", "010.000.000.190");
    ASSERT_TRUE(result.started) << result.message;
    EXPECT_TRUE(result.message.empty());
    const UdpLinkState& s = channel_.State();
    EXPECT_TRUE(s.udpTransport);
    EXPECT_TRUE(s.udpStarted);
    // Source port 0 asks for any free port, so the port actually bound has to be read back.
    EXPECT_NE(channel_.BoundPort(), 0);
    EXPECT_EQ(s.destinationPort, 5000u);
    EXPECT_EQ(s.deviceAddress, PackIpv4({10, 0, 0, 190}));
    EXPECT_EQ(s.deviceAddressText, "010.000.000.190");
    EXPECT_EQ(s.localAddressText, "192.168.1.23");
    EXPECT_EQ(s.localAddress, (Ipv4Octets{192, 168, 1, 23}));
}

// A line read already (the address as octets, the ports as numbers) starts the same link,
// its address written out plainly where no typed text came with it.
TEST_F(UdpChannelTest, ALineReadAlreadyStartsTheLinkWithoutTexts) {
    // Neither the source port nor the device text is set here: the port falls back to 0, and the
    // text is made from the octets.
    UdpLine line;
    line.device = {10, 0, 0, 190};
    line.destinationPort = 5000;
    const UdpStartResult result = channel_.Start(line, loop_);
    ASSERT_TRUE(result.started) << result.message;
    const UdpLinkState& s = channel_.State();
    EXPECT_EQ(s.destinationPort, 5000u);
    EXPECT_EQ(s.deviceAddress, PackIpv4({10, 0, 0, 190}));
    EXPECT_EQ(s.deviceAddressText, "10.0.0.190");
    EXPECT_NE(channel_.BoundPort(), 0) << "source port 0: any free one";

    // The parser gives either a line or a message. The typed text travels along inside the line,
    // which is why a start from typed entries can keep its padding.
    const auto typed = ParseUdpLine("0", "4017", "010.000.000.190");
    ASSERT_TRUE(std::holds_alternative<UdpLine>(typed));
    EXPECT_EQ(std::get<UdpLine>(typed).device, (Ipv4Octets{10, 0, 0, 190}));
    EXPECT_EQ(std::get<UdpLine>(typed).deviceText, "010.000.000.190");
    EXPECT_EQ(std::get<UdpLine>(typed).destinationPort, 4017);
    // 70000 doesn't fit in 16 bits, so the message is the alternative held. Had a line come back
    // instead, std::get would throw and the test would fail.
    EXPECT_EQ(std::get<std::string>(ParseUdpLine("0", "70000", "10.0.0.1")),
              kDestinationPortMessage);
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
        // No row starts the link, so both flags must still have their initial value after each
        // one.
        EXPECT_FALSE(channel_.State().udpStarted);
        EXPECT_FALSE(channel_.State().udpTransport);
        EXPECT_EQ(channel_.BoundPort(), 0);
    }
    // The PC's address is looked for only once the entries are known to be good.
    EXPECT_TRUE(lookedUp_.empty());
    EXPECT_TRUE(channel_.State().localAddressText.empty());
}

TEST_F(UdpChannelTest, SourcePortHeldByAnotherSocketIsReported) {
    // Bound to the wildcard address, the holder occupies its port on every local IPv4 address, so
    // the channel's own bind must collide with it.
    Peer holder("0.0.0.0");
    ASSERT_TRUE(holder.ok());
    const UdpStartResult result = Start(std::to_string(holder.port()));
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, std::string(kSourcePortBusyMessage) + "\n" + kSourcePortZeroHint);
    EXPECT_FALSE(channel_.State().udpStarted);
    EXPECT_FALSE(channel_.State().udpTransport);
}

TEST_F(UdpChannelTest, OwnAddressIsLookedForTowardThePanel) {
    // The look-up gets the parsed octets and the destination port rather than the typed text, and
    // is asked once per start.
    ASSERT_TRUE(Start("0", "4660", "010.0.0.190").started);
    ASSERT_EQ(lookedUp_.size(), 1u);
    EXPECT_EQ(lookedUp_[0].first, (Ipv4Octets{10, 0, 0, 190}));
    EXPECT_EQ(lookedUp_[0].second, 4660);
}

// Without an address of its own the envelope would name nobody the panel can answer.
TEST_F(UdpChannelTest, StartWithoutAnOwnAddressIsRefusedAndChangesNothing) {
    // Starts a good link first, so that the refused starts below have something they could damage.
    ASSERT_TRUE(Start().started);
    const uint16_t port = channel_.BoundPort();
    // No answer at all, a text that is no address, an octet above 255 and an empty text. The
    // entries typed with them are valid, so only the own address can cause the refusal.
    const std::optional<std::string> found[] = {std::nullopt, "not-an-address", "10.0.0.256", ""};
    for (const std::optional<std::string>& f : found) {
        localAnswer_ = f;
        const UdpStartResult result = Start("0", "6000", "10.0.0.7");
        const std::string label = f.value_or("(none)");
        EXPECT_FALSE(result.started) << label;
        EXPECT_EQ(result.message, kLocalAddressMessage) << label;
        const UdpLinkState& s = channel_.State();
        EXPECT_TRUE(s.udpStarted) << label;
        EXPECT_EQ(s.localAddressText, "192.168.1.23") << label;
        EXPECT_EQ(s.localAddress, (Ipv4Octets{192, 168, 1, 23})) << label;
        EXPECT_EQ(s.destinationPort, panel_.port()) << label;
        EXPECT_EQ(s.deviceAddress, PackIpv4({127, 0, 0, 1})) << label;
        EXPECT_EQ(channel_.BoundPort(), port) << label;
    }

    // From a link never started, too: neither flag is set.
    UdpChannel fresh;
    fresh.lookUpLocalAddress = [](const Ipv4Octets&, uint16_t) {
        return std::optional<std::string>();
    };
    const UdpStartResult result = fresh.Start("0", "5000", "127.0.0.1", loop_);
    EXPECT_EQ(result.message, kLocalAddressMessage);
    EXPECT_FALSE(fresh.State().udpStarted);
    EXPECT_FALSE(fresh.State().udpTransport);
    EXPECT_EQ(fresh.BoundPort(), 0);
}

TEST(LocalAddressChoice, RouteFirstThenTheHostNameWithoutLoopback) {
    using Texts = std::vector<std::string>;
    struct Case {
        const char* what;
        std::optional<std::string> routed;
        Texts hostName;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {"route wins", "192.168.1.23", {"10.0.0.5"}, "192.168.1.23"},
        {"route to a panel on loopback", "127.0.0.1", {"10.0.0.5"}, "127.0.0.1"},
        {"no route", std::nullopt, {"127.0.1.1", "10.0.0.5"}, "10.0.0.5"},
        {"unbound route", "0.0.0.0", {"10.0.0.5"}, "10.0.0.5"},
        {"route not an address", "eth0", {"10.0.0.5"}, "10.0.0.5"},
        {"unusable names passed over",
         std::nullopt,
         {"127.0.0.1", "bad", "0.0.0.0", "127.255.255.255", "128.0.0.1", "10.0.0.5"},
         "128.0.0.1"},
        {"only loopback", std::nullopt, {"127.0.1.1", "127.0.0.1"}, std::nullopt},
        {"nothing", std::nullopt, {}, std::nullopt},
        {"written out plainly", "010.000.000.005", {}, "10.0.0.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseLocalAddress(c.routed, c.hostName), c.chosen) << c.what;
    }
}

TEST(LocalAddressChoice, LoopbackIsTheWhole127Network) {
    struct Case {
        Ipv4Octets address;
        bool loopback;
    };
    const Case cases[] = {
        {{127, 0, 0, 1}, true},        {{127, 0, 1, 1}, true},  {{127, 255, 255, 255}, true},
        {{126, 255, 255, 255}, false}, {{128, 0, 0, 1}, false}, {{10, 127, 0, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLoopbackIpv4(c.address), c.loopback) << FormatIpv4(c.address);
    }
}

// The system's own route: a panel on loopback is reached from loopback, whatever the
// host name says.
TEST(LocalAddressChoice, RouteTowardLoopbackIsLoopback) {
    EXPECT_EQ(platform::LocalAddressToward("127.0.0.1", 5000), "127.0.0.1");
    EXPECT_EQ(LookUpLocalAddress({127, 0, 0, 1}, 5000), "127.0.0.1");
    // A target that can't be read as an address gives no answer instead of a guess.
    EXPECT_EQ(platform::LocalAddressToward("not-an-address", 5000), std::nullopt);

    platform::HeadlessEventLoop loop;  // outlives the channel, which unwatches on it
    UdpChannel channel;                // the default look-up
    ASSERT_TRUE(channel.Start("0", "5000", "127.0.0.1", loop).started);
    EXPECT_EQ(channel.State().localAddressText, "127.0.0.1");
    EXPECT_EQ(channel.State().localAddress, (Ipv4Octets{127, 0, 0, 1}));
}

// Which datagrams are taken, in every order of arrival, on the panel's own address: only
// those from the destination port. Another program on the panel's host, sending before
// or after the panel's first answer, or a panel that answers from a port of its own, is
// never taken: nothing tells one from the other.
TEST(UdpAnswerPort, OnlyTheDestinationPortInAnyOrder) {
    constexpr uint16_t kDestination = 5000;
    constexpr uint16_t kOther = 6001;
    constexpr uint16_t kStranger = 7002;
    struct Case {
        const char* what;
        std::vector<uint16_t> ports;
    };
    const Case cases[] = {
        {"the panel alone", {kDestination, kDestination}},
        {"a stranger before the panel's first answer", {kStranger, kDestination, kStranger}},
        {"a stranger after the panel's first answer", {kDestination, kStranger, kDestination}},
        {"strangers only", {kStranger, kOther, kStranger}},
        {"a panel answering from a port of its own", {kOther, kOther}},
        {"its own port first, then the destination port", {kOther, kDestination, kOther}},
    };
    platform::HeadlessEventLoop loop;
    for (const Case& c : cases) {
        // A new channel for each case, so nothing an earlier sender did can affect which datagrams
        // are taken next.
        UdpChannel channel;
        // A fixed own address lets the start succeed on a host that has no route to 10.0.0.190.
        channel.lookUpLocalAddress = [](const Ipv4Octets&, uint16_t) {
            return std::optional<std::string>("10.0.0.1");
        };
        int announced = 0;
        channel.onDatagram = [&] { ++announced; };
        ASSERT_TRUE(channel.Start("0", std::to_string(kDestination), "10.0.0.190", loop).started);
        for (size_t i = 0; i < c.ports.size(); ++i) {
            const bool taken = c.ports[i] == kDestination;
            const std::string at = std::string(c.what) + ", datagram " + std::to_string(i);
            const int before = announced;
            // Each datagram carries its own byte, 0xA0, 0xA1 and so on, so the kept byte shows
            // which one was taken.
            const uint8_t byte = static_cast<uint8_t>(0xA0 + i);
            // Without this, a refused datagram would leave the previous one's byte in place and
            // the check for an empty buffer below would fail.
            channel.ClearReceived();
            EXPECT_EQ(channel.TakeDatagram("10.0.0.190", c.ports[i],
                                           std::span<const uint8_t>(&byte, 1)),
                      taken)
                << at;
            // The count is compared right after the call, so the handler has to run inside
            // TakeDatagram and not at a later poll.
            EXPECT_EQ(announced, before + (taken ? 1 : 0)) << at;
            const auto kept = channel.ReceivedDatagram();
            EXPECT_EQ(Bytes(kept.begin(), kept.end()), taken ? Bytes{byte} : Bytes{}) << at;
        }
    }
}

TEST(UdpAnswerPort, AnotherAddressIsDroppedWhateverItsPort) {
    platform::HeadlessEventLoop loop;
    UdpChannel channel;
    channel.lookUpLocalAddress = [](const Ipv4Octets&, uint16_t) {
        return std::optional<std::string>("10.0.0.1");
    };
    ASSERT_TRUE(channel.Start("0", "5000", "10.0.0.190", loop).started);
    const uint8_t byte = 0xEA;
    const std::span<const uint8_t> bytes(&byte, 1);
    // The right port doesn't make up for a wrong address, and an empty sender address matches
    // nothing.
    EXPECT_FALSE(channel.TakeDatagram("10.0.0.191", 5000, bytes));
    EXPECT_FALSE(channel.TakeDatagram("10.0.0.191", 6000, bytes));
    EXPECT_FALSE(channel.TakeDatagram("", 5000, bytes));
    EXPECT_TRUE(channel.ReceivedDatagram().empty());
}

// The same over the wire: the panel's answers from its port get through, another
// program on the panel's host never does, whether it sends first or later.
TEST_F(UdpChannelTest, AnswersFromThePanelsPortOnlyOverLoopback) {
    Peer panel("127.0.0.1");
    Peer stranger("127.0.0.1");
    ASSERT_TRUE(panel.ok() && stranger.ok());
    ASSERT_TRUE(Start("0", std::to_string(panel.port())).started);

    // The stranger shares the panel's address and differs only by its port, so the port check
    // alone has to drop it.
    stranger.SendTo(channel_.BoundPort(), {0x01});
    ASSERT_TRUE(Dispatch()) << "the stranger's datagram was never read";
    panel.SendTo(channel_.BoundPort(), {0x02});
    ASSERT_TRUE(Dispatch());
    stranger.SendTo(channel_.BoundPort(), {0x03});
    ASSERT_TRUE(Dispatch());
    panel.SendTo(channel_.BoundPort(), {0x04});
    ASSERT_TRUE(Dispatch());
    EXPECT_EQ(seen_, (std::vector<Bytes>{{0x02}, {0x04}}));
}

TEST_F(UdpChannelTest, DatagramFromAnotherAddressIsDropped) {
    ASSERT_TRUE(Start().started);
    // This peer differs from the panel by its address, which is what the channel must notice.
    Peer stranger("127.0.0.2");
    ASSERT_TRUE(stranger.ok()) << "needs 127.0.0.2 to be a loopback address";
    Peer& panel = panel_;

    panel.SendTo(channel_.BoundPort(), {0xAA});
    ASSERT_TRUE(Dispatch());
    stranger.SendTo(channel_.BoundPort(), Bytes(20, 0x55));
    ASSERT_TRUE(Dispatch()) << "the stranger's datagram was never read";

    EXPECT_EQ(announced_, 1);
    // The 20 dropped bytes must neither replace nor clear the datagram taken before them.
    const auto kept = channel_.ReceivedDatagram();
    EXPECT_EQ(Bytes(kept.begin(), kept.end()), Bytes{0xAA});
}

// The run reads the answer from behind the envelope; a short datagram must not leave
// bytes of an earlier, longer one for it to find.
TEST_F(UdpChannelTest, ShortDatagramLeavesNoStaleBytes) {
    ASSERT_TRUE(Start().started);
    Peer& panel = panel_;
    panel.SendTo(channel_.BoundPort(), Bytes(40, 0xEA));
    ASSERT_TRUE(Dispatch());
    panel.SendTo(channel_.BoundPort(), Bytes(9, 0x11));
    ASSERT_TRUE(Dispatch());

    const UdpLinkState& s = channel_.State();
    EXPECT_EQ(s.receivedLength, 9u);
    // The envelope takes 8 bytes, so a datagram of 9 has an answer of 1 byte.
    EXPECT_EQ(AnswerInDatagram(channel_.ReceivedDatagram()).size(), 1u);
    // Bytes 9 to 39 held 0xEA from the first datagram; they must be zero now, not merely lie
    // beyond the received length.
    EXPECT_TRUE(std::all_of(s.receiveBuffer.begin() + 9, s.receiveBuffer.end(),
                            [](uint8_t b) { return b == 0; }));

    channel_.ClearReceived();
    EXPECT_TRUE(channel_.ReceivedDatagram().empty());
    // The state is held by reference, so it shows the cleared buffer without being fetched again.
    EXPECT_EQ(s.receiveBuffer[0], 0);
}

TEST_F(UdpChannelTest, LongDatagramIsCutTo254Bytes) {
    ASSERT_TRUE(Start().started);
    Peer& panel = panel_;
    Bytes big(300);
    // Counts 0 to 255 and then wraps to 0, so each of the first 256 bytes equals its own index.
    std::iota(big.begin(), big.end(), uint8_t{0});
    panel.SendTo(channel_.BoundPort(), big);
    ASSERT_TRUE(Dispatch());
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0], Bytes(big.begin(), big.begin() + 254));
    // Byte 254 of the datagram is 0xFE, so a zero here proves that the cut came before it.
    EXPECT_EQ(channel_.State().receiveBuffer[254], 0);
}

TEST_F(UdpChannelTest, SendGoesToThePanelAddressAndDestinationPort) {
    Peer panel("127.0.0.1");
    ASSERT_TRUE(Start("0", std::to_string(panel.port()), "127.000.000.001").started);
    const Bytes datagram = {0x7F, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 13, 0x7C, 0x42};
    // Returns the number of bytes sent; the peer then has to receive them exactly as given, with
    // nothing added or removed.
    EXPECT_EQ(channel_.SendToPanel(datagram), static_cast<int>(datagram.size()));
    EXPECT_EQ(panel.Receive(), datagram);
}

TEST_F(UdpChannelTest, CloseFreesThePortAndAStartOpensItAgain) {
    ASSERT_TRUE(Start().started);
    const uint16_t port = channel_.BoundPort();
    channel_.Close();
    EXPECT_FALSE(channel_.State().udpStarted);
    // Close clears only the started flag. The transport flag stays set, unlike on a channel that
    // was never started, where both are false.
    EXPECT_TRUE(channel_.State().udpTransport);
    EXPECT_EQ(channel_.BoundPort(), 0);
    // Sending on a closed link reports -1.
    EXPECT_EQ(channel_.SendToPanel(Bytes{1}), -1);

    // Asking for the very port just released would end in the busy message if Close had kept the
    // socket.
    ASSERT_TRUE(Start(std::to_string(port)).started);
    EXPECT_EQ(channel_.BoundPort(), port);
    Peer& panel = panel_;
    panel.SendTo(port, {0x42});
    ASSERT_TRUE(Dispatch());
    EXPECT_EQ(announced_, 1);
}

// The installer may change the panel or the ports and start again after a run.
TEST_F(UdpChannelTest, StartingAgainReplacesTheSocketAndThePanel) {
    Peer firstPanel("127.0.0.1");
    Peer secondPanel("127.0.0.2");
    ASSERT_TRUE(secondPanel.ok()) << "needs 127.0.0.2 to be a loopback address";
    ASSERT_TRUE(Start("0", std::to_string(firstPanel.port()), "127.0.0.1").started);
    const uint16_t oldPort = channel_.BoundPort();
    firstPanel.SendTo(oldPort, {0x01});
    ASSERT_TRUE(Dispatch());

    ASSERT_TRUE(Start("0", std::to_string(secondPanel.port()), "127.0.0.2").started);
    const uint16_t newPort = channel_.BoundPort();
    // Were both ports the same, the check below that the old port is dead would prove nothing.
    ASSERT_NE(newPort, oldPort);
    const UdpLinkState& s = channel_.State();
    EXPECT_TRUE(s.udpStarted);
    EXPECT_EQ(s.deviceAddress, PackIpv4({127, 0, 0, 2}));
    EXPECT_EQ(s.destinationPort, secondPanel.port());
    // A start also empties the receive buffer, so an answer from the earlier panel can't be read
    // as one from the new panel.
    EXPECT_TRUE(channel_.ReceivedDatagram().empty()) << "the old panel's answer was kept";
    ASSERT_EQ(lookedUp_.size(), 2u);
    EXPECT_EQ(lookedUp_[1].first, (Ipv4Octets{127, 0, 0, 2}));

    // Nothing sent to the old port reaches the link any more.
    firstPanel.SendTo(oldPort, {0x02});
    // Zero means that no watched socket had anything to read, so the datagram wasn't even looked
    // at and dropped.
    EXPECT_EQ(loop_.PollSockets(100), 0);
    secondPanel.SendTo(newPort, {0x03});
    ASSERT_TRUE(Dispatch());
    EXPECT_EQ(seen_, (std::vector<Bytes>{{0x01}, {0x03}}));

    const Bytes frame = {0x7F, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 13, 0x7C, 0x42};
    EXPECT_EQ(channel_.SendToPanel(frame), static_cast<int>(frame.size()));
    EXPECT_EQ(secondPanel.Receive(), frame);
}

TEST_F(UdpChannelTest, StartingAgainOnTheSameSourcePortWorks) {
    ASSERT_TRUE(Start().started);
    const uint16_t port = channel_.BoundPort();
    // The port is held by the channel's own earlier socket. The start has to get past that,
    // although a port held by a different socket is refused.
    ASSERT_TRUE(Start(std::to_string(port)).started) << "the old socket still held the port";
    EXPECT_EQ(channel_.BoundPort(), port);
    Peer& panel = panel_;
    panel.SendTo(port, {0x42});
    ASSERT_TRUE(Dispatch());
    EXPECT_EQ(seen_, (std::vector<Bytes>{{0x42}}));
}

// A second start with a typing error must not leave the running link half changed.
TEST_F(UdpChannelTest, StartingAgainThatStopsAtAMessageKeepsTheLinkAsItWas) {
    Peer panel("127.0.0.1");
    ASSERT_TRUE(Start("0", std::to_string(panel.port()), "127.0.0.1").started);
    const uint16_t port = channel_.BoundPort();

    // One start fails at the address after a valid new port, the other at the port itself. Storing
    // entries as they are checked would let the first one leave 6000 behind.
    EXPECT_EQ(Start("0", "6000", "10.0.0.256").message, kDeviceAddressMessage);
    EXPECT_EQ(Start("0", "70000", "10.0.0.1").message, kDestinationPortMessage);
    const UdpLinkState& s = channel_.State();
    EXPECT_TRUE(s.udpStarted);
    EXPECT_EQ(s.destinationPort, panel.port());
    EXPECT_EQ(s.deviceAddress, PackIpv4({127, 0, 0, 1}));
    EXPECT_EQ(channel_.BoundPort(), port);

    const Bytes frame = {1, 2, 3};
    // The link must still work in both directions, not just report its old values.
    EXPECT_EQ(channel_.SendToPanel(frame), 3);
    EXPECT_EQ(panel.Receive(), frame);
    panel.SendTo(port, {0x42});
    ASSERT_TRUE(Dispatch());
    EXPECT_EQ(seen_, (std::vector<Bytes>{{0x42}}));
}

// A failing run closes the link from inside the datagram's own notification.
TEST_F(UdpChannelTest, LinkMayBeClosedFromTheDatagramHandler) {
    ASSERT_TRUE(Start().started);
    // Takes the place of the fixture's handler, so seen_ and announced_ stay untouched here. The
    // channel must be able to return from its own notification after its socket is gone.
    channel_.onDatagram = [this] { channel_.Close(); };
    Peer& panel = panel_;
    panel.SendTo(channel_.BoundPort(), {0x01, 0x02});
    ASSERT_TRUE(Dispatch());
    EXPECT_FALSE(channel_.State().udpStarted);
    // Closing doesn't wipe the last datagram: its length can still be read afterwards.
    EXPECT_EQ(channel_.State().receivedLength, 2u);
}

}  // namespace
