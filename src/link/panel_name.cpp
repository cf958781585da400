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

}  // namespace panel_link
