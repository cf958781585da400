#include "app/site.h"

#include "download/download_group.h"
#include "download/panel_record.h"
#include "model/config_image.h"
#include "platform/system/folders.h"
#include "platform/system/process.h"

using namespace model;
using namespace download;

namespace app {

namespace folders = platform::folders;

namespace {
// Sidecar files share the image's stem: PanelCfgV20.pel and whatever else the tool keeps
// for the same panel.
constexpr std::string_view kSiteFileStem = "PanelCfgV20.";
}  // namespace

std::string CurrentSite() { return folders::Normalized(platform::process::CurrentDirectory()); }

bool HoldsImage(const std::string& folder) {
    return folders::FileSize(folders::Join(folder, kImageFileName)).has_value();
}

std::string ChooseStartSite(const std::string& cwd, const std::vector<std::string>& recent) {
    if (HoldsImage(cwd)) return cwd;
    for (const std::string& site : recent) {
        if (folders::IsDirectory(site)) return site;
    }
    return cwd;
}

std::string SiteCaption(const std::string& caption, const std::string& folder) {
    std::string name = folders::BaseName(folder);
    if (name.empty()) name = folder;  // the root of a drive or of the system
    return caption + " - " + name;
}

std::vector<std::string> SiteFiles(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& name : folders::FileNames(folder)) {
        if (name == kVoiceFileName || name.compare(0, kSiteFileStem.size(), kSiteFileStem) == 0) {
            // A half-made image or record left by a crash is not part of the site.
            if (name.find(".new-") != std::string::npos) continue;
            // What a panel holds belongs to the site that wrote it: a copy is a new site,
            // bound to no panel until it is written, so no record (nor one kept under a
            // panel's name) goes with it.
            if (name.ends_with(kRecordExtension)) continue;
            out.push_back(name);
        }
    }
    return out;
}

std::string CopySiteFiles(const std::string& from, const std::string& to) {
    if (!folders::CreateDirectories(to)) return kImageFileName;
    for (const std::string& name : SiteFiles(from)) {
        if (!folders::CopyFileAtomically(folders::Join(from, name), folders::Join(to, name))) {
            return name;
        }
    }
    return {};
}

bool EnterSite(const std::string& folder) { return platform::process::ChangeDirectory(folder); }

}  // namespace app
