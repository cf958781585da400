#pragma once
// check: the site's consistency findings, as the window's 配置检查 lists them, printed as
// text or JSON. What is checked is the application's (app/site_consistency.h); here is
// only where the other sites are looked for, where the list goes and the exit status.

#include <string>
#include <vector>

#include "cli/options.h"
#include "model/site.h"

namespace cli {

// 0 when nothing was found, 1 when something was or the image could not be read. Other
// sites naming the panel are looked for below each of roots, or below the site's parent
// folder when none is given, and as the panel index in panelIndexFolder names them.
int RunCheck(const model::Site& site, Format format, const std::vector<std::string>& roots,
             const std::string& panelIndexFolder);

}  // namespace cli
