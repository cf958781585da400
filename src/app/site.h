#pragma once
// Sites: one panel, one folder, holding its image, its voice file and the files beside
// the image that belong to it (PanelCfgV20.*). The window works on the site as a value
// (model::Site), whose files it names; the working directory is only where start-up
// finds its default site.

#include <string>
#include <vector>

#include "model/factory_defaults.h"

namespace app {

// The folder the tool works in now, as an absolute path.
std::string CurrentSite();
bool HoldsImage(const std::string& folder);

// Where start-up may look and what it must never make a site of.
struct StartPlaces {
    std::string cwd;
    std::vector<std::string> recent;  // the most recent first
    // The running program's folder: an installed one is the system's or read-only, and
    // an unzipped one goes with the next version's folder.
    std::string programFolder;
    // The first site's folder, made when start-up finds no other: the documents
    // folder's panelcfg (FirstSiteFolder()).
    std::string firstSite;
};

// A site start-up may make its factory image in: a folder that can be written and is
// not the program's own.
bool MayBecomeSite(const std::string& folder, const std::string& programFolder);

// Which folder start-up opens: cwd when it holds an image; otherwise the most recent
// site that is still a folder holding an image or able to take one (a launcher starts
// the program in the home folder or its own, where no image lives); otherwise
// firstSite. Start-up never chooses a folder it would have to make an image in when
// it cannot write there or it is the program's own.
std::string ChooseStartSite(const StartPlaces& places);

// The documents folder's panelcfg, where the first site is made; empty when the system
// names no documents folder.
std::string FirstSiteFolder();
// What the window says when start-up made the first site there.
std::string FirstSiteMessage(const std::string& folder);
// What it says when that folder cannot be made.
std::string FirstSiteFailedMessage(const std::string& folder);

// The site a path given to the window names: a folder is the site itself, the image
// PanelCfgV20.pel or the panel record beside it the folder they are in. Empty when
// the path can name no site (missing, another file).
std::string SiteOfPath(const std::string& path);
// What the window says of such a path before it opens as it would without it.
std::string NotASiteMessage(const std::string& path);
// What opening a site says when its image could not be made. An image that another
// program (often a second copy of this tool) holds is named as such: "cannot create" would
// send the installer looking for a disk fault.
std::string StartupImageMessage(model::ImageStatus status, const std::string& image);
// The question before a folder with other files but no image becomes a site.
std::string NewSiteQuestion(const std::string& folder);

// A site folder this user may not write (its permissions, a read-only share or medium),
// or whose image he may not write: the window opens it to look at, and says so first.
bool SiteFolderWritable(const std::string& folder);
inline constexpr const char* kReadOnlyFolderMessage =
    "此站点文件夹只读（没有写入权限）：可以查看，但不能保存修改。";
std::string ReadOnlyFolderNote(const std::string& folder);

// The window title for a site: the program's caption, the site folder's name and the
// customer of its card when it names one.
std::string SiteCaption(const std::string& caption, const std::string& folder,
                        const std::string& customer = {});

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
