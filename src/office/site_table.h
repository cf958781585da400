#pragma once
// Every site below a folder at a glance: where it is, which panel it was written to, how
// its last write ended and how much of its image the panel still lacks. Reading a site
// never changes it: the image is opened as every reader opens it (so one that another
// program holds shows as held, not as read half-written) and the panel record is read as
// a snapshot, without holding it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/panel_record.h"
#include "office/site_template.h"

namespace office {

// How deep below the chosen folder sites are looked for: a folder of customers, each
// with its buildings, each with its panels, leaves room for one more level.
inline constexpr int kMaxSiteDepth = 4;

// The folders at most maxDepth levels below root (root itself is level 0) that hold an
// image, sorted by path. Links to folders are not followed, so the walk stays in root.
std::vector<std::string> FindSites(const std::string& root, int maxDepth = kMaxSiteDepth);

struct LastWrite {
    int64_t startMs = 0;
    int64_t endMs = 0;
    std::string job;  // "所有配置", "引导文件", "终端设备属性、终端设备名称" …, marked when only
                      // changes went
    download::WriteOutcome outcome = download::WriteOutcome::Running;
};

struct SiteStatus {
    std::string folder;
    std::string panel;  // the panel its record names; empty when no write is recorded
    std::optional<LastWrite> lastWrite;
    bool neverWritten = false;
    // Frames of a changed-only write of all parameters; unknown when the image or the
    // record could not be read.
    std::optional<size_t> pendingFrames;
    bool imageInUse = false;
    std::string problem;  // why part of the site could not be read ("" when all was)
    // Another site of the table whose record names the same panel (a folder copied by hand
    // with its record): one of the two is wrong about what the panel holds. Empty: none.
    std::string samePanelAs;
    // The site card's customer, and the newest version of the site's history: when and who.
    std::string customer;
    int64_t lastChangeMs = 0;  // 0: no history
    std::string lastChangeBy;
    // The site's templates and whether it still matches them in their items; nothing when
    // it remembers no template.
    std::optional<TemplateMatch> templateMatch;
};

SiteStatus ReadSite(const std::string& folder);
// Names, for each site whose record names the same panel as another's, the first other
// one (by folder). Sites read alone know nothing of each other, so this is done once the
// whole table is read.
void MarkSharedPanels(std::vector<SiteStatus>& sites);

// The panel lacks something of the image, or the last write did not end well: a site an
// installer has to look at.
bool NeedsAttention(const SiteStatus& site);

enum class Column {
    Folder,
    Panel,
    SamePanel,
    LastWrite,
    Job,
    Outcome,
    Pending,
    InUse,
    Problem,
    Customer,
    LastChange,
    Template,
    TemplateMatch
};
inline constexpr Column kColumns[] = {
    Column::Folder,  Column::Panel,    Column::SamePanel,  Column::LastWrite,
    Column::Job,     Column::Outcome,  Column::Pending,    Column::InUse,
    Column::Problem, Column::Customer, Column::LastChange, Column::Template,
    Column::TemplateMatch};
inline constexpr size_t kColumnCount = std::size(kColumns);

// The column's heading, as the window and the command line show it.
const char* ColumnTitle(Column column);
// The column's name in csv and json output.
const char* ColumnKey(Column column);

inline constexpr const char* kNeverWrittenText = "未写入过";
inline constexpr const char* kInUseText = "正被其他程序使用";
// The factory values as a template, in the template column.
inline constexpr const char* kFactoryTemplateText = "出厂值";

// The site's cells in column order; the folder relative to root when it lies below it.
std::vector<std::string> SiteCells(const SiteStatus& site, const std::string& root);
// Whether any of the site's cells holds text (case as typed): what a search keeps.
bool SiteMatches(const SiteStatus& site, const std::string& root, const std::string& text);
// Orders two sites by one column: by time, by number of frames (never-written sites
// after all others), otherwise by text in pinyin order, ties by folder.
bool SiteLess(const SiteStatus& a, const SiteStatus& b, Column column);

// The sites below a root read a few at a time, so a window can show them as they come.
class SiteTableReader {
  public:
    // Finds the sites (reading none yet).
    void Start(const std::string& root);
    // Reads up to count more sites; the number read.
    size_t ReadSome(size_t count);
    bool Done() const { return sites_.size() == folders_.size(); }
    size_t Total() const { return folders_.size(); }
    const std::string& Root() const { return root_; }
    const std::vector<SiteStatus>& Sites() const { return sites_; }

  private:
    std::string root_;
    std::vector<std::string> folders_;
    std::vector<SiteStatus> sites_;
};

}  // namespace office
