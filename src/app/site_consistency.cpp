#include "app/site_consistency.h"

#include <algorithm>
#include <optional>

#include "documents/diff.h"
#include "model/text_rules.h"
#include "office/panel_index.h"
#include "office/site_table.h"
#include "platform/system/folders.h"
#include "platform/system/path.h"

namespace app {

namespace {

void AddOnce(std::vector<std::string>& folders, const std::string& folder) {
    if (folder.empty()) return;
    const std::string normal = platform::folders::Normalized(folder);
    if (std::find(folders.begin(), folders.end(), normal) == folders.end()) {
        folders.push_back(normal);
    }
}

}  // namespace

SiteCheck CheckSite(const model::Site& site, const std::vector<std::string>& otherSites,
                    const std::vector<std::string>& roots, const std::string& panelIndexFolder) {
    SiteCheck check;
    const std::optional<std::vector<uint8_t>> image = documents::ReadImageOrSite(site.Image());
    if (!image) {
        check.problem = "无法读取配置文件: " + platform::SystemPath(site.Image()).Shown();
        return check;
    }
    check.imageRead = true;
    check.findings = documents::CheckImage(documents::ImageView(*image));

    const std::string folder = platform::folders::Normalized(site.Folder());
    const std::string panel = office::ReadSite(site.Folder()).panel;
    if (panel.empty()) return check;
    std::vector<std::string> others;
    for (const std::string& f : otherSites) AddOnce(others, f);
    for (const std::string& root : roots) {
        for (const std::string& f : office::FindSites(root)) AddOnce(others, f);
    }
    AddOnce(others, office::PanelIndex(panelIndexFolder).SiteOf(panel_link::PanelId::Parse(panel)));
    std::vector<documents::SitePanelClaim> claims;
    for (const std::string& other : others) {
        if (other == folder) continue;
        claims.push_back({platform::SystemPath(other).Shown(), office::ReadSite(other).panel});
    }
    const std::vector<documents::Finding> shared =
        documents::CheckSharedPanel(platform::SystemPath(folder).Shown(), panel, claims);
    check.findings.insert(check.findings.end(), shared.begin(), shared.end());
    return check;
}

}  // namespace app
