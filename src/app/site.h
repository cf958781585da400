#pragma once
// Sites: one panel, one folder, holding its image, its voice file and the files beside
// the image that belong to it (PanelCfgV20.*). The window works on the site as a value
// (model::Site), whose files it names; the working directory is only where start-up
// finds its default site.

#include <string>
#include <vector>

namespace app {

// The folder the tool works in now, as an absolute path.
std::string CurrentSite();
bool HoldsImage(const std::string& folder);

// Which folder start-up opens: cwd when it holds an image; otherwise the most recent
// site that is still a folder (a launcher starts the program in the home folder, where
// no image lives); otherwise cwd, where start-up creates the factory image.
std::string ChooseStartSite(const std::string& cwd, const std::vector<std::string>& recent);

// The window title for a site: the program's caption and the site folder's name.
std::string SiteCaption(const std::string& caption, const std::string& folder);

// The site's own files in folder: the image, the voice file and every PanelCfgV20.*
// file but the panel records, as bare names, when present. The trace
// (PanelCfgV20-trace.txt) is not among them either: it tells of the writes of this
// site, which a copy never made.
std::vector<std::string> SiteFiles(const std::string& folder);

// Copies SiteFiles(from) into the folder to (created when missing), each file whole or
// not at all. Returns the name of the first file that could not be copied, or empty
// when all were.
std::string CopySiteFiles(const std::string& from, const std::string& to);

// Start-up only: makes folder the working directory, where the window then finds its
// default site. False when it cannot be entered.
bool EnterSite(const std::string& folder);

}  // namespace app
