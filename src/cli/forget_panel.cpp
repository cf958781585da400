#include "cli/forget_panel.h"

#include <cstdio>

#include "app/record_actions.h"
#include "download/panel_record.h"
#include "link/panel_name.h"
#include "link/serial_port.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/text_rules.h"
#include "platform/system/console.h"
#include "platform/system/direct_file.h"

namespace cli {

// The names a run's line gives its panel (the UDP and serial transports' PanelName).
std::string PanelOfOptions(const Options& o) {
    using panel_link::SerialPanelName;
    if (o.com) return SerialPanelName(panel_link::SerialPort::DeviceName(*o.com));
    if (o.portDevice) return SerialPanelName(*o.portDevice);
    // The UDP name is built from address and port together, so with either missing the result is
    // empty and RunForgetPanel falls back to the site's record.
    if (!o.deviceIp || !o.destinationPort) return {};
    return panel_link::UdpPanelName(*o.deviceIp, model::ParsePortText(*o.destinationPort));
}

namespace {

// A write that runs in the site holds its record for the whole run: a record that cannot
// be changed then is no fault of the disk, and is said so.
bool SiteHeld(const model::Site& site) {
    platform::DirectFile record;
    return !record.Open(site.Record(), platform::DirectFile::Mode::Update) &&
           record.InUse();
}

}  // namespace

int RunForgetPanel(const model::Site& site, const Options& o) {
    app::RecordActions records;
    records.Keeper().imagePath = site.Image();
    std::string panel = PanelOfOptions(o);
    if (panel.empty()) panel = records.SitePanelName();
    if (panel.empty()) return Fail(app::kNoRecordMessage);
    const download::ForgetResult result = records.ForgetPanel(panel);
    if (result == download::ForgetResult::Failed && SiteHeld(site)) {
        return Fail(model::ImageStatusMessage(model::ImageStatus::InUse));
    }
    const std::string said = app::ForgetPanelMessage(panel, result);
    if (result != download::ForgetResult::Forgotten) return Fail(said);
    platform::console::Print(platform::console::Stream::Out, "%s\n", said.c_str());
    return kExitOk;
}

}  // namespace cli
