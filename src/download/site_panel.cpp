/*
 * Parses a panel's name into line settings, then, for a UDP panel, fills in the source port from
 * the record's writes.
 */
#include "download/site_panel.h"

#include "download/panel_record.h"
#include "link/panel_name.h"

namespace download {

SitePanel ParsePanelName(std::string_view name) {
    const panel_link::PanelId id = panel_link::PanelId::Parse(name);
    SitePanel panel;
    switch (id.LineKind()) {
        case panel_link::PanelId::Line::Udp:
            panel.line = PanelLine::Udp;
            panel.address = id.Address();
            panel.destinationPort = id.Port();
            break;
        case panel_link::PanelId::Line::Serial:
            panel.line = PanelLine::Serial;
            panel.device = id.Device();
            break;
        // Every field keeps its default, so Known() is false.
        case panel_link::PanelId::Line::None:
            break;
    }
    return panel;
}

SitePanel SitePanelOf(const PanelRecord& record) {
    SitePanel panel = ParsePanelName(record.Panel());
    if (panel.line != PanelLine::Udp) return panel;
    const auto& writes = record.Writes();
    // Walks from the back and stops at the first match: source ports 5000, 6000, 0 on this link
    // give 6000. Writes over another link are passed over.
    for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
        if (w->link == record.Panel() && w->sourcePort != 0) {
            panel.sourcePort = w->sourcePort;
            break;
        }
    }
    return panel;
}

}  // namespace download
