#pragma once
// The panel a site was written to, as the settings of a line that reaches it again. The
// panel record names its panel as the line named it ("udp 10.0.0.190:4017", "serial
// /dev/ttyUSB0"); whoever opens a site (the main window, a view of many sites, a batch of
// writes) turns that name back into transport settings here, so that the name's format is
// read in one place.

#include <cstdint>
#include <string>
#include <string_view>

namespace download {

class PanelRecord;

enum class PanelLine { None, Udp, Serial };

struct SitePanel {
    PanelLine line = PanelLine::None;
    // Udp: the panel's IPv4 address as plain dotted text, and its UDP port.
    std::string address;
    uint16_t destinationPort = 0;
    // Udp: the PC's own port the last write to the panel went out from; 0 when the record
    // does not say (a name alone never does, nor a record written before it was kept).
    uint16_t sourcePort = 0;
    // Serial: the device the panel was written through. It names a port of the PC that
    // wrote it, not the panel, so a window on another PC keeps its own.
    std::string device;

    bool Known() const { return line != PanelLine::None; }
};

// The transport settings of a panel name; line None for anything that is not one (an
// empty name, another line, a malformed address or port).
SitePanel ParsePanelName(std::string_view name);

// The panel the record describes, with the source port of its latest write that kept one;
// line None for a record that names no panel.
SitePanel SitePanelOf(const PanelRecord& record);

}  // namespace download
