// The UDP receive path with whatever bytes a sender puts in a datagram, followed by what
// the run does with an answer: look behind the envelope, classify the code, echo two
// bytes in a reply frame and wrap it.
//
// Input: one control byte, then the datagram.
//   bit 0 set: the datagram really travels over loopback to the channel's socket, from
//              the panel's address (127.0.0.1) or, with bit 1 set, from 127.0.0.2;
//   bit 0 clear: it is handed to the receive path directly, with a sender address text
//              taken from the input when bit 1 is set (its length in bits 2 to 6).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/download_frame.h"
#include "link/udp_channel.h"
#include "platform/headless/headless_backend.h"

#define FUZZ_CHECK(cond)               \
    do {                               \
        if (!(cond)) __builtin_trap(); \
    } while (0)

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

struct Rig {
    platform::HeadlessEventLoop loop;
    UdpChannel channel;
    int fromPanel = BoundSender(kPanel);
    int fromStranger = BoundSender("127.0.0.2");
    int announced = 0;

    Rig() {
        channel.lookUpLocalAddress = [] { return std::string("192.168.1.23"); };
        channel.onDatagram = [this] { OnAnswer(); };
        if (!channel.Start("0", "5000", kPanel, loop).started) __builtin_trap();
    }
    ~Rig() {
        ::close(fromPanel);
        ::close(fromStranger);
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
        const bool stranger = control & 2;
        const size_t length = std::min<size_t>(rest.size(), 1024);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(rig.channel.BoundPort());
        ::inet_pton(AF_INET, kPanel, &to.sin_addr);
        const int fd = stranger ? rig.fromStranger : rig.fromPanel;
        if (::sendto(fd, rest.data(), length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
            static_cast<ssize_t>(length)) {
            return 0;
        }
        int dispatched = 0;
        for (int i = 0; i < 100 && dispatched == 0; ++i) dispatched = rig.loop.PollSockets(10);
        FUZZ_CHECK(dispatched == 1);
        FUZZ_CHECK(rig.announced == before + (stranger ? 0 : 1));
        if (!stranger) FUZZ_CHECK(seen == Kept(rest.first(length)));
        return 0;
    }

    std::string sender = kPanel;
    if (control & 2) {
        const size_t n = std::min<size_t>((control >> 2) & 0x1F, rest.size());
        sender.assign(reinterpret_cast<const char*>(rest.data()), n);
        rest = rest.subspan(n);
    }
    const auto parsed = ParseIpv4Text(sender);
    const bool fromPanel = parsed && PackIpv4(*parsed) == rig.channel.State().deviceAddress;
    const bool taken = rig.channel.TakeDatagram(sender, rest);
    FUZZ_CHECK(taken == fromPanel);
    FUZZ_CHECK(rig.announced == before + (taken ? 1 : 0));
    if (taken) FUZZ_CHECK(seen == Kept(rest));
    return 0;
}
