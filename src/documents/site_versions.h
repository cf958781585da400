#pragma once
// The site's history as the window and the command line use it: a version for every change
// of the image or the card, with who made it and the parameters it changed in the
// installer's words; a panel write noted on the version it wrote; restore and labels; and
// the history as text and JSON. The file itself is model/site_history.*.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/panel_name.h"
#include "model/site.h"
#include "model/site_card.h"
#include "model/site_history.h"

namespace documents {

// Who makes the versions of this process: the user and the PC, and the technician when
// one is set (the window's settings, the command line's --technician).
void SetTechnician(std::string name);
model::HistoryAuthor CurrentAuthor();

// When and by whom, where a caller (a test) gives them instead of the clock and the process.
struct VersionContext {
    model::HistoryAuthor author;
    int64_t nowMs = 0;
};
VersionContext CurrentContext();

struct VersionResult {
    bool recorded = false;  // a new version was made (or noted)
    int number = 0;         // the version made, or the newest one when none was needed
    // What the window shows, "" when there is nothing to say: why nothing could be
    // recorded, or that a damaged history was set aside.
    std::string message;
};

// Records the site's image and card as they are now as a new version: what was done in
// the installer's words, the parameters that changed against the newest version (from
// the comparison of the two images and the cards, unless the caller gives its own lines).
// Nothing is recorded when nothing changed, except as the first version of a history.
// This is the one call every change of a site goes through (an editor's save, an import,
// 缺省设置, a restore, a copy from another site).
VersionResult RecordVersion(const model::Site& site, const std::string& what);
VersionResult RecordVersion(const model::Site& site, const std::string& what,
                            const std::vector<std::string>& changedParams);
VersionResult RecordVersion(const model::Site& site, const std::string& what,
                            const std::optional<std::vector<std::string>>& changedParams,
                            const VersionContext& context);

// Before a change: makes sure the history holds the image as it is now, so the version
// before the change is kept. A site without history gets its first version
// (kFirstVersionWhat), an image changed outside the tool since the newest version one of
// kOutsideChangeWhat.
VersionResult KeepCurrent(const model::Site& site);
VersionResult KeepCurrent(const model::Site& site, const VersionContext& context);

inline constexpr const char* kFirstVersionWhat = "建立历史（当时的配置）";
inline constexpr const char* kOutsideChangeWhat = "发现在本工具之外修改的配置";
// A new site's first version after 另存站点为.
std::string SavedFromWhat(const std::string& fromFolder, int number);
std::string RestoreWhat(int number);
inline constexpr const char* kEditorSaveWhat = "保存";  // followed by the editor's name
inline constexpr const char* kImportWhat = "导入防区表";
inline constexpr const char* kDefaultsWhat = "缺省设置（恢复出厂值）";
inline constexpr const char* kCardWhat = "修改站点信息";

// A write into panel of the image the newest version holds, and how it ended (完成,
// 失败, 已停止). An image changed since is first kept as a version of its own.
VersionResult NoteWrite(const model::Site& site, const std::string& panel,
                        const std::string& outcome);
VersionResult NoteWrite(const model::Site& site, const std::string& panel,
                        const std::string& outcome, const VersionContext& context);

// A run into panel has ended: the write the site's panel record holds last, when it went
// to panel, is noted with how it ended (the window's and the command line's one call).
VersionResult NoteRecordedWrite(const model::Site& site, const panel_link::PanelId& panel);

// The image and card of version number put back as the site's, and recorded as a new
// version ("恢复第 N 版"). The message says why not when it could not be.
VersionResult RestoreVersion(const model::Site& site, int number);
VersionResult RestoreVersion(const model::Site& site, int number, const VersionContext& context);

// Gives version number the label; message says why not.
VersionResult LabelVersion(const model::Site& site, int number, const std::string& label);

// The history for reading: a damaged one is set aside and named in message.
struct HistoryRead {
    model::SiteHistory history;
    std::string message;
    bool readable = true;
};
HistoryRead ReadHistory(const model::Site& site);
HistoryRead ReadHistory(const model::Site& site, int64_t nowMs);

// A version named on the command line and in the window's 比较: its number ("12") or a
// label ("交接": its newest version with that label). Nothing when the history has none.
const model::HistoryVersion* FindVersion(const model::SiteHistory& history,
                                         const std::string& name);

// A version where a site is taken (diff, 比较): "DIR@N", or "DIR@LABEL" for the newest
// version with that label, DIR a site folder. nullopt when path names no version (no '@',
// or something has that very name); otherwise the version's image, or nothing when the
// site's history has no such version.
std::optional<std::optional<std::vector<uint8_t>>> VersionImageAt(const std::string& path);

using model::AuthorText;
// The panels a version was written into, as the list shows them.
std::string WritesText(const model::HistoryVersion& version);
std::string LabelsText(const model::HistoryVersion& version);

// The history, newest first: a line a version, then its changes, indented.
std::string HistoryText(const model::SiteHistory& history);
std::string HistoryJson(const model::SiteHistory& history);

// What the messages say.
inline constexpr const char* kNoSuchVersionMessage = "站点历史中没有这个版本";
std::string HistorySetAsideMessage(const std::string& path, const std::string& aside);
std::string HistoryNotSavedMessage();

// The card's changes as lines: "站点信息 用户名称: 张三 → 李四".
std::vector<std::string> CardChanges(const model::SiteCard& before, const model::SiteCard& after);

}  // namespace documents
