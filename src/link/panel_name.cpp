#include "link/panel_name.h"

#include "model/text_rules.h"

namespace panel_link {

std::string UdpPanelName(std::string_view addressText, uint32_t port) {
    const auto octets = model::ParseIpv4Text(addressText);
    const std::string address = octets ? model::FormatIpv4(*octets) : std::string(addressText);
    return std::string(kUdpPanelPrefix) + address + ":" + std::to_string(port);
}

std::string SerialPanelName(std::string_view device, const std::string& byIdFolder) {
    if (device.empty()) return std::string(kSerialPanelPrefix);
    return std::string(kSerialPanelPrefix) +
           platform::StableSerialDevice(std::string(device), byIdFolder);
}

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

PanelId PanelId::Parse(std::string_view text) {
    PanelId id;
    id.text_ = std::string(text);
    if (StartsWith(text, kUdpPanelPrefix)) {
        // "A.B.C.D:port": the port after the last colon, within what a socket can bind.
        const std::string_view rest = text.substr(kUdpPanelPrefix.size());
        const size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) return id;
        const auto octets = model::ParseIpv4Text(rest.substr(0, colon));
        const uint32_t port = model::ParsePortText(rest.substr(colon + 1));
        if (!octets || port >= model::kPortTextError) return id;
        id.line_ = Line::Udp;
        id.address_ = model::FormatIpv4(*octets);
        id.port_ = static_cast<uint16_t>(port);
    } else if (StartsWith(text, kSerialPanelPrefix) && text.size() > kSerialPanelPrefix.size()) {
        id.line_ = Line::Serial;
        id.device_ = std::string(text.substr(kSerialPanelPrefix.size()));
    }
    return id;
}

PanelId PanelId::Udp(std::string_view addressText, uint32_t port) {
    return Parse(UdpPanelName(addressText, port));
}

PanelId PanelId::Serial(std::string_view device, const std::string& byIdFolder) {
    return Parse(SerialPanelName(device, byIdFolder));
}

}  // namespace panel_link
