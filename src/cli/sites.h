#pragma once
// The office commands: every site below a folder as a table ("sites"), and several sites
// written into their panels at once ("write --changed --sites").

#include <string>
#include <vector>

#include "cli/options.h"
#include "office/site_table.h"

namespace cli {

// The table in the format asked for: text (aligned columns), csv (UTF-8, a heading row)
// or json (an array of objects, one a site).
std::string SitesTable(const std::vector<office::SiteStatus>& sites, const std::string& root,
                       Format format);
// Prints the table of the sites below root; exit status 1 when any site needs looking at
// (changes its panel lacks, a last write that did not end well, a part that could not be
// read), otherwise 0.
// search: only the sites one of whose cells holds it (customer, folder, panel …).
int RunSites(const std::string& root, Format format, const std::string& search = {});

// The sites that folders name: a folder that is a site, or every site below it.
std::vector<std::string> SitesOf(const std::vector<std::string>& folders);
// Writes each site's changes into its panel, at most parallel at once; a line per site as
// it ends and a table at the end. Exit status 0 only when every site completed.
int RunBatchWrite(const std::vector<std::string>& folders, size_t parallel);

}  // namespace cli
