/*
 * Turns a panel's recorded name back into line settings, picking the parser by the name's prefix.
 * A name that fails to parse leaves the line at None, and only a UDP panel goes on to search the
 * record's writes for a source port.
 */
#include "download/site_panel.h"

#include "download/panel_record.h"
#include "link/panel_name.h"
#include "model/text_rules.h"

namespace download {

namespace {

using panel_link::kSerialPanelPrefix;
using panel_link::kUdpPanelPrefix;

// A text shorter than the prefix compares unequal, since substr clamps the length.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "A.B.C.D:port": the port after the last colon, within what a socket can bind.
SitePanel ParseUdp(std::string_view rest) {
    SitePanel panel;
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return panel;
    const auto octets = model::ParseIpv4Text(rest.substr(0, colon));
    const uint32_t port = model::ParsePortText(rest.substr(colon + 1));
    if (!octets || port >= model::kPortTextError) return panel;
    // Set only after both parts parsed, so a failure never returns a half-filled panel.
    panel.line = PanelLine::Udp;
    panel.address = model::FormatIpv4(*octets);
    panel.destinationPort = static_cast<uint16_t>(port);
    return panel;
}

}  // namespace

SitePanel ParsePanelName(std::string_view name) {
    if (StartsWith(name, kUdpPanelPrefix)) return ParseUdp(name.substr(kUdpPanelPrefix.size()));
    SitePanel panel;
    if (StartsWith(name, kSerialPanelPrefix) && name.size() > kSerialPanelPrefix.size()) {
        panel.line = PanelLine::Serial;
        panel.device = std::string(name.substr(kSerialPanelPrefix.size()));
    }
    return panel;
}

SitePanel SitePanelOf(const PanelRecord& record) {
    SitePanel panel = ParsePanelName(record.Panel());
    if (panel.line != PanelLine::Udp) return panel;
    const auto& writes = record.Writes();
    for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
        // Skips writes over another link or without a port: from the back, ports 0 then 4000 on
        // this link give 4000.
        if (w->link == record.Panel() && w->sourcePort != 0) {
            panel.sourcePort = w->sourcePort;
            break;
        }
    }
    return panel;
}

}  // namespace download
