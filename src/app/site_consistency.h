#pragma once
// A site's consistency findings, as the window and `check` both gather them: the image's
// own, and the other sites whose record names the site's panel. The other sites looked at
// are those the caller names (the window's recent sites), the sites below the roots it
// gives (`check`: the site's parent folder, or --among ROOT), and the site the panel
// index names for the panel.

#include <string>
#include <vector>

#include "documents/consistency.h"
#include "model/site.h"

namespace app {

struct SiteCheck {
    bool imageRead = false;  // false: no findings could be made; problem says why
    std::string problem;
    std::vector<documents::Finding> findings;
};

SiteCheck CheckSite(const model::Site& site, const std::vector<std::string>& otherSites,
                    const std::vector<std::string>& roots, const std::string& panelIndexFolder);

}  // namespace app
