#include "office/site_table.h"

#include <algorithm>
#include <tuple>

#include "download/frame_plan.h"
#include "download/group_names.h"
#include "download/record_keeper.h"
#include "link/trace_transport.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/site.h"
#include "model/site_card.h"
#include "model/site_history.h"
#include "platform/system/direct_file.h"
#include "platform/system/folders.h"
#include "platform/system/gbk.h"

using namespace download;
namespace folders = platform::folders;

namespace office {

namespace {

// Depth first, and a folder that holds an image is still searched further, so a site may lie
// inside another. With levelsLeft 1 the folder and its direct subfolders are looked at. The stop
// is at exactly 0, so the starting count must not be negative.
void Walk(const std::string& folder, int levelsLeft, std::vector<std::string>& found) {
    if (platform::FileExists(folders::Join(folder, model::kImageFileName))) {
        found.push_back(folder);
    }
    if (levelsLeft == 0) return;
    for (const std::string& name : folders::SubFolders(folder)) {
        Walk(folders::Join(folder, name), levelsLeft - 1, found);
    }
}

std::string JobText(const WriteEntry& w) {
    const std::string text = GroupsInWords(w.groups);
    return w.changedOnly ? text + "（只写已修改）" : text;
}

// The whole image, or nothing when it cannot be read; inUse tells a holder apart.
std::optional<std::vector<uint8_t>> ReadImage(const std::string& path, bool& inUse) {
    model::WholeImage whole = model::ReadWholeImage(path);
    inUse = whole.status == model::ImageStatus::InUse;
    if (whole.status != model::ImageStatus::Ok) return std::nullopt;
    return std::move(whole.bytes);
}

// Texts sort as a Chinese reader sorts them, by pinyin rather than by code point
// (三五六四 by code point): GBK orders its first level of hanzi by pinyin, and ASCII before
// every hanzi, so the GBK bytes are the key.
std::string CollationKey(const std::string& text) {
    return platform::GbkAvailable() ? platform::Utf8ToGbk(text) : text;
}

// Keeps an earlier problem in front of the new one, so a site with both an unreadable record and
// an unreadable image shows both.
std::string Joined(const std::string& a, const std::string& b) {
    return a.empty() ? b : a + "；" + b;
}

}  // namespace

std::vector<std::string> FindSites(const std::string& root, int maxDepth) {
    std::vector<std::string> found;
    const std::string start = folders::Normalized(root);
    // An empty or missing root gives an empty list, not an error.
    if (start.empty() || !folders::IsDirectory(start)) return found;
    Walk(start, maxDepth, found);
    std::sort(found.begin(), found.end());
    return found;
}

SiteStatus ReadSite(const std::string& folder) {
    SiteStatus site;
    site.folder = folder;
    const std::string imagePath = folders::Join(folder, model::kImageFileName);
    const std::string recordPath = PanelRecord::PathBeside(imagePath);
    PanelRecord record;
    const bool hasRecord = record.Load(recordPath);
    if (!hasRecord && platform::FileExists(recordPath)) {
        site.problem = "主机记录无法读取（文件损坏或无权读取）";
    }
    site.panel = record.Panel();
    if (hasRecord && !record.Writes().empty()) {
        const WriteEntry& last = record.Writes().back();
        site.lastWrite = LastWrite{last.startMs, last.endMs, JobText(last), last.outcome};
    }
    site.neverWritten = site.problem.empty() && !site.lastWrite;
    const auto image = ReadImage(imagePath, site.imageInUse);
    if (!image) {
        site.problem =
            Joined(site.problem, site.imageInUse ? model::kImageInUseWords : model::kImageUnreadableWords);
    } else if (site.problem.empty() && !site.neverWritten) {
        site.pendingFrames = FramesToSend(PlanFrames(AllParameterGroups()), *image, {}, record);
    }
    const model::Site here(folder);
    site.customer = model::ReadCard(here).Get(model::CardField::Customer);
    // Read as every reader of the table reads: a damaged history is said, never moved.
    const model::HistoryLoad history = model::PeekHistory(here);
    if (const model::HistoryVersion* newest = history.history.Newest()) {
        site.lastChangeMs = newest->timeMs;
        site.lastChangeBy = model::AuthorText(newest->author);
    }
    if (history.state == model::HistoryState::Damaged) site.problem = Joined(site.problem, "站点历史已损坏");
    site.templateMatch = MatchTemplate(folder);
    return site;
}

void MarkSharedPanels(std::vector<SiteStatus>& sites) {
    std::vector<const SiteStatus*> byFolder;
    for (const SiteStatus& site : sites) byFolder.push_back(&site);
    std::sort(byFolder.begin(), byFolder.end(),
              [](const SiteStatus* a, const SiteStatus* b) { return a->folder < b->folder; });
    for (SiteStatus& site : sites) {
        site.samePanelAs.clear();
        if (site.panel.empty()) continue;
        for (const SiteStatus* other : byFolder) {
            if (other != &site && other->panel == site.panel) {
                site.samePanelAs = other->folder;
                break;
            }
        }
    }
}

bool NeedsAttention(const SiteStatus& site) {
    if (!site.samePanelAs.empty()) return true;
    if (site.pendingFrames && *site.pendingFrames > 0) return true;
    if (site.neverWritten || !site.problem.empty()) return true;
    return site.lastWrite && site.lastWrite->outcome != WriteOutcome::Done;
}

const char* ColumnTitle(Column column) {
    switch (column) {
        case Column::Folder:
            return "站点";
        case Column::Panel:
            return "主机";
        case Column::SamePanel:
            return "同一主机的站点";
        case Column::LastWrite:
            return "上次写入";
        case Column::Job:
            return "写入内容";
        case Column::Outcome:
            return "结果";
        case Column::Pending:
            return "待写入帧数";
        case Column::InUse:
            return "占用";
        case Column::Problem:
            return "说明";
        case Column::Customer:
            return "用户名称";
        case Column::LastChange:
            return "最后修改";
        case Column::Template:
            return "模板";
        case Column::TemplateMatch:
            return "与模板";
    }
    return "";
}

const char* ColumnKey(Column column) {
    switch (column) {
        case Column::Folder:
            return "site";
        case Column::Panel:
            return "panel";
        case Column::SamePanel:
            return "same_panel_as";
        case Column::LastWrite:
            return "last_write";
        case Column::Job:
            return "job";
        case Column::Outcome:
            return "outcome";
        case Column::Pending:
            return "pending_frames";
        case Column::InUse:
            return "in_use";
        case Column::Problem:
            return "problem";
        case Column::Customer:
            return "customer";
        case Column::LastChange:
            return "last_change";
        case Column::Template:
            return "template";
        case Column::TemplateMatch:
            return "template_differences";
    }
    return "";
}

std::vector<std::string> SiteCells(const SiteStatus& site, const std::string& root) {
    // Sorting compares the cells with no root: the whole folder then, and no file system
    // call for each comparison.
    auto shown = [&root](const std::string& path) {
        if (root.empty() || path.empty()) return path;
        auto below = folders::RelativeBelow(path, root);
        return below ? std::move(*below) : path;
    };
    const auto& w = site.lastWrite;
    std::string pending;
    if (site.neverWritten) pending = kNeverWrittenText;
    if (site.pendingFrames) pending = std::to_string(*site.pendingFrames);
    std::string templates;
    std::string match;
    if (site.templateMatch) {
        for (const std::string& t : site.templateMatch->templates) {
            if (!templates.empty()) templates += "、";
            templates += t == kFactoryTemplate ? std::string(kFactoryTemplateText) : shown(t);
        }
        match = MatchText(*site.templateMatch);
    }
    return {shown(site.folder),
            site.panel,
            shown(site.samePanelAs),
            w ? WriteTimeText(w->startMs) : "",
            w ? w->job : "",
            w ? OutcomeText(w->outcome) : "",
            pending,
            site.imageInUse ? kInUseText : "",
            site.problem,
            site.customer,
            site.lastChangeMs > 0 ? WriteTimeText(site.lastChangeMs) + " " + site.lastChangeBy : "",
            templates,
            match};
}

bool SiteMatches(const SiteStatus& site, const std::string& root, const std::string& text) {
    if (text.empty()) return true;
    for (const std::string& cell : SiteCells(site, root)) {
        if (cell.find(text) != std::string::npos) return true;
    }
    return false;
}

bool SiteLess(const SiteStatus& a, const SiteStatus& b, Column column) {
    auto key = [column](const SiteStatus& s) {
        // Time and frame counts compare as numbers; every other column by its text.
        int64_t number = 0;
        if (column == Column::LastWrite) number = s.lastWrite ? s.lastWrite->startMs : -1;
        if (column == Column::LastChange) number = s.lastChangeMs > 0 ? s.lastChangeMs : -1;
        if (column == Column::Pending) {
            number = s.pendingFrames ? static_cast<int64_t>(*s.pendingFrames)
                                     : (s.neverWritten ? INT64_MAX - 1 : INT64_MAX);
        }
        const bool numeric =
            column == Column::LastWrite || column == Column::Pending || column == Column::LastChange;
        std::string text = numeric ? "" : SiteCells(s, "")[static_cast<size_t>(column)];
        return std::make_tuple(number, CollationKey(text), CollationKey(s.folder), s.folder);
    };
    return key(a) < key(b);
}

void SiteTableReader::Start(const std::string& root) {
    root_ = root;
    folders_ = FindSites(root);
    // Drops the results of an earlier root; Done and ReadSome compare the two lists by size, so
    // old entries would count as read.
    sites_.clear();
}

size_t SiteTableReader::ReadSome(size_t count) {
    size_t read = 0;
    while (read < count && !Done()) {
        // The number of sites read is the index of the next folder, which keeps folders_[i] and
        // sites_[i] paired. Done stops it before the index runs past the end.
        sites_.push_back(ReadSite(folders_[sites_.size()]));
        ++read;
    }
    return read;
}

}  // namespace office
