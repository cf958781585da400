/*
 * Lays out the site overview dialog as data: the folder row, the search box, the site table, the
 * progress line and the buttons. The control numbers are those the dialog's own code looks its
 * controls up by.
 */
#include "app/site_overview.h"
#include "app/site_overview_ids.h"
#include "office/site_table.h"

namespace app {

using namespace overview_ids;
using platform::ControlKind;

const platform::DialogTemplate& SiteOverviewTemplate() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls cost nothing.
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = SiteOverview::kDialogId;
        d.caption = "站点总览";
        d.width = 640;
        d.height = 330;
        d.Label("文件夹：", {8, 10, 36, 10}, platform::kAlignRight);
        d.Add(ControlKind::Edit, kFolderEdit, "", {48, 8, 430, 14}, platform::kReadOnly).anchor =
            platform::kStretchWide;
        d.Add(ControlKind::PushButton, kChooseButton, "选择文件夹…", {486, 8, 70, 14}).anchor =
            platform::kKeepRight;
        d.Add(ControlKind::PushButton, kRefreshButton, "刷新", {562, 8, 70, 14}).anchor =
            platform::kKeepRight;
        std::vector<std::string> headings;
        // The columns follow the order of office::kColumns, and the write column comes last. Its
        // index is therefore the number of entries in kColumns, and a column added there moves it
        // along.
        for (office::Column c : office::kColumns) headings.push_back(office::ColumnTitle(c));
        headings.push_back(kWriteColumnTitle);
        // Keeps the rows one of whose cells holds the text (a customer, a folder, a panel).
        d.Label("查找：", {8, 30, 36, 10}, platform::kAlignRight);
        d.Add(ControlKind::Edit, kSearchEdit, "", {48, 28, 200, 14});
        d.Add(ControlKind::ListView, kSiteList, "", {8, 46, 624, 232}, 0, headings).anchor = {0, 0,
                                                                                              1, 1};
        d.Add(ControlKind::Static, kProgressLabel, "", {8, 284, 624, 10}).anchor = {0, 1, 1, 1};
        // The list above takes the extra height, so these controls move down with the lower edge
        // and keep their size and their distance from the left.
        const platform::Anchor bottom{0, 1, 0, 1};
        d.Add(ControlKind::PushButton, kOpenButton, "打开站点", {8, 304, 60, 18}).anchor = bottom;
        d.Add(ControlKind::PushButton, kWriteButton, "写入所选站点（只写已修改部分）",
              {76, 304, 150, 18})
            .anchor = bottom;
        d.Add(ControlKind::PushButton, kStopButton, "停止", {234, 304, 50, 18}).anchor = bottom;
        d.Label("同时写入站点数：", {292, 308, 68, 10}, platform::kAlignRight).anchor = bottom;
        // Digits only still lets the box be empty or hold 0, so whoever reads it has to check the
        // number.
        d.Add(ControlKind::Edit, kParallelEdit, "", {364, 306, 30, 14}, platform::kDigitsOnly)
            .anchor = bottom;
        d.Add(ControlKind::PushButton, kApplyTemplateButton, "应用模板…", {402, 304, 60, 18})
            .anchor = bottom;
        d.Add(ControlKind::PushButton, platform::IDCANCEL, "关闭", {572, 304, 60, 18}).anchor =
            platform::kKeepBottomRight;
        return d;
    }();
    return t;
}

}  // namespace app
