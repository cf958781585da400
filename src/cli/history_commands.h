#pragma once
// The site's history and card on the command line: history, restore N --yes, label N TEXT
// and site-info. What they show and keep is the documents library's (site_versions.*).

#include <string>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "model/site.h"

namespace cli {

// What a change that replaced the image says of the one before (0: none was kept).
std::string KeptVersionLine(int version);

// Prints the history, newest first; 1 when it cannot be read.
int RunHistory(const model::Site& site, Format format);
// 0 when version is the site's image and card again, 1 otherwise.
int RunRestore(const model::Site& site, int version);
int RunLabel(const model::Site& site, int version, const std::string& label);
// Sets the fields given (one version for them all), then prints the card.
int RunSiteInfo(const model::Site& site, const std::vector<std::pair<std::string, std::string>>& sets,
                Format format);

}  // namespace cli
