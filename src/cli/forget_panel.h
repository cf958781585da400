#pragma once
// forget-panel: the site's record of a panel forgets the panel's memory (a panel reset or
// replaced), so that the next write of only what changed sends everything.

#include <string>

#include "cli/options.h"
#include "model/site.h"

namespace cli {

// The panel the transport options name, as its line names it ("udp 10.0.0.190:4017",
// "serial /dev/ttyUSB0"); empty when they name none.
std::string PanelOfOptions(const Options& o);

// 0 when forgotten, 1 when there is no such record or it cannot be written.
int RunForgetPanel(const model::Site& site, const Options& o);

}  // namespace cli
