// The window of 防区总表: the filters on top, the grid, the selected zones' fields under it,
// and the copy of one device's zones at the bottom. A larger window gives its room to the
// grid.

#include <string>
#include <vector>

#include "app/zone_grid.h"
#include "app/zone_grid_ids.h"
#include "model/param_labels.h"
#include "model/params.h"

namespace app {

namespace {

namespace ids = zone_grid_ids;
using platform::Anchor;
using platform::ControlKind;
using platform::DialogTemplate;
using platform::Rect;

constexpr unsigned kCombo = platform::kDropDown;  // one may type an item's text or number
// A drop-down combo box's height counts its opened list, so 150 is mostly room for the items and
// not what the closed box takes up; that is why a filter box at y 8 can stand above a grid
// starting at y 26.
constexpr int kDropH = 150;
// The values are the shares of the window's growth that the left, top, right and bottom edges
// take: here the control moves down with the bottom edge and keeps its size and its distance from
// the left.
constexpr Anchor kDown{0, 1, 0, 1};

// Each heading is stored at its Column value, so reordering the enum reorders the headings with it
// and the vector always has kColumnCount entries.
std::vector<std::string> Headings() {
    std::vector<std::string> headings(ids::kColumnCount);
    headings[ids::kDeviceColumn] = "设备";
    headings[ids::kDeviceNameColumn] = "设备名称";
    headings[ids::kZoneColumn] = "防区";
    headings[ids::kNameColumn] = "防区名称";
    headings[ids::kTypeColumn] = "防区类型";
    for (int k = 0; k < ids::kLinks; ++k) {
        // Relies on the linkage columns following one another in Column: kLink1Column is 5, so k =
        // 2 fills entry 7, the last of the eight, with the label and "3".
        headings[static_cast<size_t>(ids::kLink1Column + k)] =
            std::string(model::LabelOf(model::Param::ZoneLd)) + std::to_string(k + 1);
    }
    return headings;
}

// The combo boxes get no items here, unlike the linkage boxes below, whose lists are passed in as
// the template is built.
void AddFilters(DialogTemplate& t) {
    t.Label("查找名称：", Rect{8, 10, 50, 10}, platform::kAlignRight);
    t.Add(ControlKind::Edit, ids::kSearchEdit, "", Rect{60, 8, 60, 14});
    t.Label("设备：", Rect{126, 10, 30, 10}, platform::kAlignRight);
    t.Add(ControlKind::ComboBox, ids::kDeviceFilter, "", Rect{158, 8, 96, kDropH}, kCombo);
    t.Label("防区：", Rect{260, 10, 30, 10}, platform::kAlignRight);
    t.Add(ControlKind::ComboBox, ids::kZoneFilter, "", Rect{292, 8, 50, kDropH}, kCombo);
    t.Label("类型：", Rect{348, 10, 30, 10}, platform::kAlignRight);
    t.Add(ControlKind::ComboBox, ids::kTypeFilter, "", Rect{380, 8, 66, kDropH}, kCombo);
    t.Label("联动：", Rect{452, 10, 30, 10}, platform::kAlignRight);
    t.Add(ControlKind::ComboBox, ids::kLinkFilter, "", Rect{484, 8, 108, kDropH}, kCombo);
}

// One zone's values, or the values set for several at once.
void AddFields(DialogTemplate& t) {
    // The frame alone widens with the window; the fields inside only move down, so they stay lined
    // up at the left.
    t.Group("所选防区（选中多个时只改填写了的项）", Rect{8, 222, 584, 54}).anchor = {0, 1, 1, 1};
    t.Label("名称：", Rect{16, 236, 30, 10}, platform::kAlignRight).anchor = kDown;
    t.Add(ControlKind::Edit, ids::kNameEdit, "", Rect{48, 234, 90, 14}).anchor = kDown;
    t.Label("类型：", Rect{146, 236, 30, 10}, platform::kAlignRight).anchor = kDown;
    t.Add(ControlKind::ComboBox, ids::kTypeBox, "", Rect{178, 234, 70, kDropH}, kCombo).anchor =
        kDown;
    t.Add(ControlKind::PushButton, ids::kSaveButton, "保存所选防区", Rect{466, 233, 80, 16})
        .anchor = kDown;
    t.Add(ControlKind::Static, ids::kSavedNote, "", Rect{550, 236, 36, 10}).anchor = kDown;
    for (int k = 0; k < ids::kLinks; ++k) {
        // Each linkage takes 192 units: x is 12, 204 and 396, and the last property box ends at
        // 396 + 104 + 86 = 586, still inside the frame's right edge at 592.
        const int x = 12 + k * 192;
        t.Label(std::string(model::LabelOf(model::Param::ZoneLd)) + std::to_string(k + 1) + "：",
                Rect{x, 256, 34, 10}, platform::kAlignRight)
            .anchor = kDown;
        // The three boxes of linkage k have the numbers 1612 + 3k to 1614 + 3k, so the third
        // linkage ends at 1620, right before the save button's 1621; a fourth would collide with
        // it.
        t.Add(ControlKind::ComboBox, ids::LinkDeviceBox(k), "", Rect{x + 36, 254, 34, kDropH},
              kCombo, model::LinkDeviceItems())
            .anchor = kDown;
        t.Add(ControlKind::ComboBox, ids::LinkPointBox(k), "", Rect{x + 72, 254, 30, kDropH},
              kCombo, model::LinkPointItems())
            .anchor = kDown;
        t.Add(ControlKind::ComboBox, ids::LinkPropertyBox(k), "", Rect{x + 104, 254, 86, kDropH},
              kCombo, model::LinkPropertyItems())
            .anchor = kDown;
    }
}

void AddCopy(DialogTemplate& t) {
    t.Label("复制设备", Rect{8, 286, 40, 10}, platform::kAlignRight).anchor = kDown;
    t.Add(ControlKind::ComboBox, ids::kCopySource, "", Rect{50, 284, 110, kDropH}, kCombo).anchor =
        kDown;
    t.Label("的防区和联动到所选设备", Rect{164, 286, 112, 10}).anchor = kDown;
    t.Add(ControlKind::CheckBox, ids::kCopyNamesCheck, "连同名称", Rect{282, 285, 56, 12}).anchor =
        kDown;
    t.Add(ControlKind::PushButton, ids::kCopyButton, "复制", Rect{344, 283, 50, 16}).anchor = kDown;
    // IDCANCEL is the number a Windows dialog also sends for Esc, so the key and this button end
    // in the same command.
    t.Add(ControlKind::PushButton, platform::IDCANCEL, "关闭", Rect{532, 283, 60, 16}).anchor =
        platform::kKeepBottomRight;
}

DialogTemplate Build() {
    DialogTemplate t;
    t.id = ZoneGrid::kDialogId;
    t.caption = "防区总表";
    // 600 units wide: at 125 % the window still fits a 1366-pixel screen.
    t.width = 600;
    t.height = 306;
    AddFilters(t);
    // Only the grid keeps its top edge while its bottom edge follows the window, and everything
    // below moves down by the same amount, so the rows gain the height without overlapping.
    t.Add(ControlKind::ListView, ids::kGrid, "", Rect{8, 26, 584, 180}, 0, Headings()).anchor = {
        0, 0, 1, 1};
    t.Add(ControlKind::Static, ids::kShownLabel, "", Rect{8, 210, 300, 10}).anchor = {0, 1, 1, 1};
    AddFields(t);
    AddCopy(t);
    return t;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid and later
// calls return the same template.
const DialogTemplate& ZoneGridTemplate() {
    static const DialogTemplate t = Build();
    return t;
}

}  // namespace app
