#include "link/udp_channel.h"

#include <algorithm>

#include "platform/system/datagram_socket.h"
#include "platform/system/host_address.h"
#include "platform/system/event_loop.h"

namespace panel_link {

uint32_t PackIpv4(const model::Ipv4Octets& octets) {
    return static_cast<uint32_t>(octets[0]) | static_cast<uint32_t>(octets[1]) << 8 |
           static_cast<uint32_t>(octets[2]) << 16 | static_cast<uint32_t>(octets[3]) << 24;
}

model::Ipv4Octets UnpackIpv4(uint32_t packed) {
    return {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
            static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
}

bool IsLoopbackIpv4(const model::Ipv4Octets& octets) { return octets[0] == 127; }

std::optional<std::string> ChooseLocalAddress(const std::optional<std::string>& routed,
                                              const std::vector<std::string>& hostNameAddresses) {
    constexpr model::Ipv4Octets kAnyAddress{0, 0, 0, 0};
    if (routed) {
        const std::optional<model::Ipv4Octets> octets = model::ParseIpv4Text(*routed);
        if (octets && *octets != kAnyAddress) return model::FormatIpv4(*octets);
    }
    for (const std::string& text : hostNameAddresses) {
        const std::optional<model::Ipv4Octets> octets = model::ParseIpv4Text(text);
        if (octets && *octets != kAnyAddress && !IsLoopbackIpv4(*octets)) {
            return model::FormatIpv4(*octets);
        }
    }
    return std::nullopt;
}

std::optional<std::string> LookUpLocalAddress(const model::Ipv4Octets& panel, uint16_t port) {
    return ChooseLocalAddress(platform::LocalAddressToward(model::FormatIpv4(panel), port),
                              platform::HostNameIpv4Addresses());
}

void PanelDatagramSocket::OnReceive() {
    std::array<uint8_t, kMaxReceiveLength> bytes;
    std::string sender;
    uint16_t senderPort = 0;
    const int n = ReceiveFrom(bytes.data(), bytes.size(), sender, senderPort);
    if (n < 0) return;
    // Nothing of this socket may be touched after this call: the run it steps can close
    // the link.
    channel_.TakeDatagram(sender, senderPort,
                          std::span<const uint8_t>(bytes).first(static_cast<size_t>(n)));
}

std::variant<UdpLine, std::string> ParseUdpLine(std::string_view sourcePortText,
                                                std::string_view destinationPortText,
                                                std::string_view deviceAddressText) {
    const uint32_t sourcePort = model::ParsePortText(sourcePortText);
    if (sourcePort >= model::kPortTextError) return std::string(kSourcePortMessage);
    const uint32_t destinationPort = model::ParsePortText(destinationPortText);
    if (destinationPort >= model::kPortTextError) return std::string(kDestinationPortMessage);
    const std::optional<model::Ipv4Octets> device = model::ParseIpv4Text(deviceAddressText);
    if (!device) return std::string(kDeviceAddressMessage);
    UdpLine line;
    line.device = *device;
    line.deviceText = std::string(deviceAddressText);
    line.destinationPort = static_cast<uint16_t>(destinationPort);
    line.sourcePort = static_cast<uint16_t>(sourcePort);
    return line;
}

UdpStartResult UdpChannel::Start(std::string_view sourcePortText,
                                 std::string_view destinationPortText,
                                 std::string_view deviceAddressText, platform::EventLoop& loop) {
    auto line = ParseUdpLine(sourcePortText, destinationPortText, deviceAddressText);
    if (auto* refusal = std::get_if<std::string>(&line)) return {false, *refusal};
    return Start(std::get<UdpLine>(line), loop);
}

UdpStartResult UdpChannel::Start(const UdpLine& line, platform::EventLoop& loop) {
    // Everything is checked before anything is kept, so that a restart which stops at a
    // message leaves a started link sending where it did.
    const std::optional<model::Ipv4Octets> device = line.device;
    const uint32_t sourcePort = line.sourcePort;
    const uint32_t destinationPort = line.destinationPort;

    // The panel reads the envelope's address as the PC's: a wrong one (the loopback
    // address a host name often gives) would leave it answering nobody, so without a
    // usable address there is no start.
    std::optional<std::string> localText;
    if (lookUpLocalAddress) {
        localText = lookUpLocalAddress(*device, static_cast<uint16_t>(destinationPort));
    }
    const std::optional<model::Ipv4Octets> local =
        localText ? model::ParseIpv4Text(*localText) : std::optional<model::Ipv4Octets>();
    if (!local) return {false, kLocalAddressMessage};

    if (!socket_.Create(static_cast<uint16_t>(sourcePort), loop)) {
        // Creating replaces any socket already open, so after a failure none is.
        state_.udpStarted = false;
        return {false, std::string(kSourcePortBusyMessage) + "\n" + kSourcePortZeroHint};
    }
    state_.localAddressText = *localText;
    state_.localAddress = *local;
    state_.sourcePort = sourcePort;
    state_.destinationPort = destinationPort;
    state_.deviceAddress = PackIpv4(*device);
    state_.deviceAddressText =
        line.deviceText.empty() ? model::FormatIpv4(line.device) : line.deviceText;
    ClearReceived();
    state_.udpTransport = true;
    state_.udpStarted = true;
    return {true, {}};
}

void UdpChannel::Close() {
    socket_.Close();
    state_.udpStarted = false;
}

int UdpChannel::SendToPanel(std::span<const uint8_t> bytes) {
    return socket_.SendTo(bytes.data(), bytes.size(), static_cast<uint16_t>(state_.destinationPort),
                          model::FormatIpv4(UnpackIpv4(state_.deviceAddress)));
}

bool UdpChannel::TakeDatagram(std::string_view senderAddress, uint16_t senderPort,
                              std::span<const uint8_t> bytes) {
    const std::optional<model::Ipv4Octets> sender = model::ParseIpv4Text(senderAddress);
    if (!sender || PackIpv4(*sender) != state_.deviceAddress) return false;
    if (senderPort != state_.destinationPort) return false;
    const size_t length = std::min(bytes.size(), kMaxReceiveLength);
    std::copy_n(bytes.begin(), length, state_.receiveBuffer.begin());
    std::fill(state_.receiveBuffer.begin() + static_cast<std::ptrdiff_t>(length),
              state_.receiveBuffer.end(), uint8_t{0});
    state_.receivedLength = length;
    if (onDatagram) onDatagram();
    return true;
}

void UdpChannel::ClearReceived() {
    state_.receiveBuffer.fill(0);
    state_.receivedLength = 0;
}

}  // namespace panel_link
