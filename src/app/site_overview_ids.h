#pragma once
// Control numbers of 站点总览, as its template gives them.

namespace app::overview_ids {

inline constexpr int kFolderEdit = 1501;     // the folder listed
inline constexpr int kChooseButton = 1502;   // "选择文件夹…"
inline constexpr int kRefreshButton = 1503;  // reads the folder again
inline constexpr int kSiteList = 1504;       // a row a site
inline constexpr int kProgressLabel = 1505;  // how far reading or writing has come
inline constexpr int kOpenButton = 1506;     // opens the selected site in the main window
inline constexpr int kWriteButton = 1507;    // "写入所选站点（只写已修改部分）"
inline constexpr int kStopButton = 1508;     // stops every write
inline constexpr int kParallelEdit = 1509;   // how many sites write at once
inline constexpr int kSearchEdit = 1510;     // only the sites whose cells hold its text
inline constexpr int kApplyTemplateButton = 1511;  // "应用模板…" on the selected sites

// Timers: one reads a few sites a tick, the other follows the writes.
inline constexpr int kReadTimer = 1;
inline constexpr int kBatchTimer = 2;

}  // namespace app::overview_ids
