// The UDP receive path with whatever bytes a sender puts in a datagram, followed by what
// the run does with an answer: look behind the envelope, classify the code, echo two
// bytes in a reply frame and wrap it. Which datagrams are taken is checked against the
// answer-port rule: the panel's address and destination port only.
//
// Input: one control byte, then the datagram.
//   bit 7: unused;
//   bit 0 set: the datagram really travels over loopback to the channel's socket: bits
//              1 and 2 give the sender, 0 the panel from the destination port, 1 the
//              panel from another port, 2 or 3 another address (127.0.0.2);
//   bit 0 clear: it is handed to the receive path directly, with a sender address text
//              taken from the input when bit 1 is set (its length in bits 2 to 6), and
//              then one byte choosing the sender's port: below 0x40 the destination
//              port, below 0x80 the panel's other port, else 40000 plus its value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fuzz_support.h"
#include "link/download_frame.h"
#include "link/udp_channel.h"
#include "platform/headless/headless_backend.h"

using namespace model;
using namespace panel_link;

namespace {

constexpr const char* kPanel = "127.0.0.1";

int BoundSender(const char* address) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) __builtin_trap();
    return fd;
}

uint16_t PortOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) __builtin_trap();
    return ntohs(a.sin_port);
}

struct Rig {
    platform::HeadlessEventLoop loop;
    UdpChannel channel;
    int fromPanel = BoundSender(kPanel);  // its port is the destination port
    int fromPanelOther = BoundSender(kPanel);
    int fromStranger = BoundSender("127.0.0.2");
    int announced = 0;

    Rig() {
        channel.lookUpLocalAddress = [](const Ipv4Octets&, uint16_t) {
            return std::optional<std::string>("192.168.1.23");
        };
        channel.onDatagram = [this] { OnAnswer(); };
        if (!channel.Start("0", std::to_string(PortOf(fromPanel)), kPanel, loop).started) {
            __builtin_trap();
        }
    }
    ~Rig() {
        ::close(fromPanel);
        ::close(fromPanelOther);
        ::close(fromStranger);
    }

    // The answer-port rule as written down: whether a datagram from the panel's address
    // (or not) at port is to be taken.
    bool ExpectTaken(bool panelAddress, uint16_t port) const {
        return panelAddress && port == channel.State().destinationPort;
    }

    // What the run does with a datagram it is handed.
    void OnAnswer() {
        ++announced;
        const auto datagram = channel.ReceivedDatagram();
        FUZZ_CHECK(datagram.size() <= kMaxReceiveLength);
        const auto& buffer = channel.State().receiveBuffer;
        FUZZ_CHECK(std::all_of(buffer.begin() + static_cast<long>(datagram.size()), buffer.end(),
                               [](uint8_t b) { return b == 0; }));
        const auto answer = AnswerInDatagram(datagram);
        if (answer.size() >= kMinAnswerLength &&
            ClassifyAnswer(answer[kAnswerCodeOffset]) != AnswerKind::Accepted) {
            const auto reply = BuildReplyFrame(answer[0], answer[1]);
            FUZZ_CHECK(WrapForUdp(reply, channel.State().localAddress).size() == 13);
        }
        channel.ClearReceived();
    }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

// The datagram as the channel should keep it: cut to what the receive takes.
std::vector<uint8_t> Kept(std::span<const uint8_t> bytes) {
    return {bytes.begin(),
            bytes.begin() + static_cast<long>(std::min(bytes.size(), kMaxReceiveLength))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Rig& rig = TheRig();
    const uint8_t control = data[0];
    std::span<const uint8_t> rest(data + 1, size - 1);
    const int before = rig.announced;

    std::vector<uint8_t> seen;
    rig.channel.onDatagram = [&] {
        const auto d = rig.channel.ReceivedDatagram();
        seen.assign(d.begin(), d.end());
        rig.OnAnswer();
    };

    if (control & 1) {
        const unsigned who = (control >> 1) & 3;
        const bool stranger = who >= 2;
        const int fd = who == 0 ? rig.fromPanel : who == 1 ? rig.fromPanelOther : rig.fromStranger;
        const size_t length = std::min<size_t>(rest.size(), 1024);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(rig.channel.BoundPort());
        ::inet_pton(AF_INET, kPanel, &to.sin_addr);
        if (::sendto(fd, rest.data(), length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
            static_cast<ssize_t>(length)) {
            return 0;
        }
        const bool expected = rig.ExpectTaken(!stranger, PortOf(fd));
        int dispatched = 0;
        for (int i = 0; i < 100 && dispatched == 0; ++i) dispatched = rig.loop.PollSockets(10);
        FUZZ_CHECK(dispatched == 1);
        FUZZ_CHECK(rig.announced == before + (expected ? 1 : 0));
        if (expected) FUZZ_CHECK(seen == Kept(rest.first(length)));
        return 0;
    }

    std::string sender = kPanel;
    if (control & 2) {
        const size_t n = std::min<size_t>((control >> 2) & 0x1F, rest.size());
        sender.assign(reinterpret_cast<const char*>(rest.data()), n);
        rest = rest.subspan(n);
    }
    uint16_t port = static_cast<uint16_t>(rig.channel.State().destinationPort);
    if (!rest.empty()) {
        const uint8_t choice = rest[0];
        rest = rest.subspan(1);
        if (choice >= 0x80) {
            port = static_cast<uint16_t>(40000 + choice);
        } else if (choice >= 0x40) {
            port = PortOf(rig.fromPanelOther);
        }
    }
    const auto parsed = ParseIpv4Text(sender);
    const bool fromPanel = parsed && PackIpv4(*parsed) == rig.channel.State().deviceAddress;
    const bool expected = rig.ExpectTaken(fromPanel, port);
    const bool taken = rig.channel.TakeDatagram(sender, port, rest);
    FUZZ_CHECK(taken == expected);
    FUZZ_CHECK(rig.announced == before + (taken ? 1 : 0));
    if (taken) FUZZ_CHECK(seen == Kept(rest));
    return 0;
}
