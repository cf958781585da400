#include "office/panel_index.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "download/panel_record.h"
#include "model/config_image.h"
#include "platform/system/folders.h"

namespace folders = platform::folders;

namespace office {

namespace {

constexpr const char* kIndexFolderName = "panels";
constexpr const char* kEntryExtension = ".site";
// A panel's name and a folder, with their keys: anything larger is not an entry of ours.
constexpr size_t kMaxEntryBytes = 8 * 1024;
constexpr std::string_view kPanelKey = "panel=";
constexpr std::string_view kSiteKey = "site=";

// Names that a line of the entry file can hold back unchanged.
bool FitsOnALine(std::string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char ch) {
        return ch == '\n' || ch == '\r' || ch == '\0';
    });
}

std::string_view ValueOf(std::string_view text, std::string_view key) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.substr(0, key.size()) == key) return line.substr(key.size());
        start = end + 1;
    }
    return {};
}

// What the sentence and the question share.
std::string PanelOfSite(const std::string& panel, const std::string& otherSite) {
    return "本次将写入的主机 " + panel + " 是站点 " + otherSite + " 的主机";
}

std::string Lead(OtherSiteCase why, const std::string& otherSite) {
    if (why == OtherSiteCase::NeverWritten) return "此站点尚未写入过主机。";
    return "站点 " + otherSite + " 也记录着这台主机。";
}

}  // namespace

std::string PanelIndexFolder() {
    const std::string config = folders::UserConfigDir();
    if (config.empty()) return {};
    return folders::Join(folders::Join(config, "panelcfg"), kIndexFolderName);
}

std::string PanelIndexBeside(const std::string& settingsPath) {
    if (settingsPath.empty()) return {};
    const size_t slash = settingsPath.find_last_of("/\\");
    if (slash == std::string::npos) return kIndexFolderName;
    return folders::Join(settingsPath.substr(0, slash), kIndexFolderName);
}

// The panel's name made safe for a file name on every system; two names that come out
// alike are told apart by the name kept inside the file.
std::string PanelIndex::FileOf(const std::string& panel) const {
    std::string slug;
    for (char c : panel) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                           (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
        slug += plain ? c : '_';
    }
    return folders::Join(folder_, slug + kEntryExtension);
}

std::string PanelIndex::SiteOf(const panel_link::PanelId& id) const {
    const std::string& panel = id.Text();
    if (folder_.empty() || !FitsOnALine(panel)) return {};
    const auto text = folders::ReadSmallFile(FileOf(panel), kMaxEntryBytes);
    if (!text || ValueOf(*text, kPanelKey) != panel) return {};
    const std::string site(ValueOf(*text, kSiteKey));
    // A site that has gone since cannot be written by mistake any more.
    if (site.empty() || !folders::IsDirectory(site)) return {};
    return site;
}

bool PanelIndex::Note(const panel_link::PanelId& id, const std::string& site) const {
    const std::string& panel = id.Text();
    if (folder_.empty() || !FitsOnALine(panel) || !FitsOnALine(site)) return false;
    if (!folders::CreateDirectories(folder_)) return false;
    const std::string text = std::string(kPanelKey) + panel + "\n" + std::string(kSiteKey) +
                             folders::Normalized(site) + "\n";
    return folders::WriteFileAtomically(FileOf(panel), text);
}

namespace {

// When the site's record last saw a write into panel start; none when its record does not
// name panel.
std::optional<int64_t> LastWriteInto(const std::string& folder, const std::string& panel) {
    download::PanelRecord record;
    const std::string image = folders::Join(folder, model::kImageFileName);
    if (!record.Load(download::PanelRecord::PathBeside(image)) || record.Panel() != panel) {
        return std::nullopt;
    }
    const auto& writes = record.Writes();
    for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
        if (w->link == panel) return w->startMs;
    }
    return INT64_MIN;
}

}  // namespace

std::vector<std::string> SitesRecordingPanel(const std::vector<std::string>& candidates,
                                             const panel_link::PanelId& id,
                                             const std::string& site) {
    const std::string& panel = id.Text();
    std::vector<std::string> found;
    const std::string self = folders::Normalized(site);
    const std::optional<int64_t> own = LastWriteInto(self, panel);
    for (const std::string& candidate : candidates) {
        const std::string folder = folders::Normalized(candidate);
        if (folder.empty() || folder == self) continue;
        if (std::find(found.begin(), found.end(), folder) != found.end()) continue;
        const std::optional<int64_t> theirs = LastWriteInto(folder, panel);
        // A record whose last write into the panel came before this site's is stale: the
        // panel took this site's write after it. A copy's record is as old as its own.
        if (theirs && (!own || *theirs >= *own)) found.push_back(folder);
    }
    return found;
}

std::string OtherSiteOfPanel(const PanelIndex& index, const panel_link::PanelId& panel,
                             const std::string& site, const std::vector<std::string>& candidates) {
    if (panel.Empty()) return {};
    const std::string self = folders::Normalized(site);
    if (std::string indexed = index.SiteOf(panel); !indexed.empty() && indexed != self) {
        return indexed;
    }
    const std::vector<std::string> found = SitesRecordingPanel(candidates, panel, site);
    return found.empty() ? std::string() : found.front();
}

std::string OtherSiteSentence(OtherSiteCase why, const panel_link::PanelId& panel,
                              const std::string& otherSite) {
    return Lead(why, otherSite) + PanelOfSite(panel.Text(), otherSite) + "。";
}

std::string OtherSiteQuestion(OtherSiteCase why, const panel_link::PanelId& panel,
                              const std::string& otherSite) {
    return Lead(why, otherSite) + PanelOfSite(panel.Text(), otherSite) + "，" + kWriteQuestion;
}

}  // namespace office
