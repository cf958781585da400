// The window of the terminal device and zone editor.
//
// Layout: a top row with the device selector, attribute, zone count, device name and the
// save button; below it a table with one row per zone: its name and type, then its three
// linkages (output device, point, attribute), so that all eight zones and their 24
// linkages show at once on a small screen.

#include <cstdio>
#include <string>
#include <vector>

#include "editors/device_zone_editor.h"
#include "editors/device_zone_editor_ids.h"
#include "model/param_labels.h"

namespace editors {

namespace {

namespace ids = device_zone_ids;
using platform::ControlKind;
using platform::DialogTemplate;
using platform::Rect;

std::vector<std::string> NumberedItems(const char* format, int first, int last) {
    std::vector<std::string> items;
    for (int i = first; i <= last; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, format, i);
        items.emplace_back(buf);
    }
    return items;
}

std::vector<std::string> DeviceItems() {
    std::vector<std::string> items = NumberedItems("设备%02d", 0, 126);
    items.emplace_back("主机自带防区");
    return items;
}

// Geometry, in dialog units. At 1.5 pixels a unit the window is 1070 x 353 pixels: it fits
// a 1366 x 768 screen with its title bar and a panel to spare; at 150 % (2.6 pixels a unit)
// it fits the 1920 pixels of the screens that scale so.
constexpr int kMargin = 7;
constexpr int kGap = 5;
constexpr int kFieldH = 14;  // visible height of an edit or a closed combo
constexpr int kLabelH = 10;
constexpr int kLabelDy = 2;    // a label sits this far below the top of its field
constexpr int kDropH = 120;    // combo height with the list dropped
constexpr int kGroupTop = 11;  // from a group box's top to its first row of controls

// The zone table: one row per zone, the same rows in both groups.
constexpr int kTableY = kMargin + kGroupTop + kFieldH + 7 + kGap;  // below the top row
constexpr int kHeadingY = kTableY + 2 * kGroupTop;                 // column headings
constexpr int kFirstRowY = kHeadingY + kLabelH + 2;
constexpr int kRowStep = kFieldH + 4;
constexpr int kTableH = kFirstRowY - kTableY + (ids::kZones - 1) * kRowStep + kFieldH + 10;

// Names and types.
constexpr int kNamesX = kMargin;
constexpr int kNamesW = 170;
constexpr int kZoneLabelX = kNamesX + 6;
constexpr int kNameX = kZoneLabelX + 30;
constexpr int kNameW = 68;
constexpr int kTypeX = kNameX + kNameW + 3;
constexpr int kTypeW = 57;

// Linkages: a frame per linkage number, each a column of eight device, point and
// attribute combos.
constexpr int kLinksX = kNamesX + kNamesW + kGap;
constexpr int kLinkDeviceW = 34;
constexpr int kLinkPointW = 32;
constexpr int kLinkAttrW = 88;
constexpr int kLinkSlotW = kLinkDeviceW + 2 + kLinkPointW + 2 + kLinkAttrW;
constexpr int kLinkGroupW = kLinkSlotW + 10;
constexpr int kLinkGroupStep = kLinkGroupW + 4;
constexpr int kLinksW = 6 + ids::kLinks * kLinkGroupStep - 4 + 6;

constexpr int kWidth = kLinksX + kLinksW + kMargin;
constexpr int kHeight = kTableY + kTableH + kMargin;

// Combos with an edit field: the installer may type an item's text or number.
constexpr unsigned kCombo = platform::kDropDown;

// Top row: device, attribute, zone count, device name, then the save button, the import and
// "已保存" right after the name: a window narrower than the template (a small screen at a
// large scale) scrolls sideways, and the save button stays in the part it opens on; a
// wider window keeps them by its right edge.
void AddTopRow(DialogTemplate& t) {
    const int topY = kMargin;
    const int topH = kGroupTop + kFieldH + 7;
    const int rowY = topY + kGroupTop;
    int x = kMargin;
    auto topGroup = [&](const char* caption, int width) {
        t.Group(caption, Rect{x, topY, width, topH});
        const int inner = x + 7;
        x += width + 6;
        return inner;
    };
    int in = topGroup("选择终端设备", 118);
    t.Add(ControlKind::ComboBox, ids::kDeviceList, "", Rect{in, rowY, 104, 150}, kCombo,
          DeviceItems());

    in = topGroup("终端设备属性", 118);
    t.Add(ControlKind::ComboBox, ids::kAttrList, "", Rect{in, rowY, 104, kDropH},
          kCombo | platform::kSorted, model::DeviceAttributeItems());

    in = topGroup("防区个数", 66);
    t.Add(ControlKind::ComboBox, ids::kCountList, "", Rect{in, rowY, 52, kDropH}, kCombo,
          {"1", "2", "3", "4", "5", "6", "7", "8", "0"});

    in = topGroup("终端设备名称（最多7个汉字）", 170);
    t.Label("输入名称：", Rect{in, rowY + kLabelDy, 42, kLabelH}, platform::kAlignRight);
    t.Add(ControlKind::Edit, ids::kDeviceName, "", Rect{in + 44, rowY, 112, kFieldH});

    // In the order Tab takes, left to right; a larger window takes them along its right edge.
    const int saveX = x - 2;
    t.Add(ControlKind::PushButton, ids::kSaveButton, "保存当前配置",
          Rect{saveX, rowY - 1, 84, kFieldH + 2})
        .anchor = platform::kKeepRight;
    t.Add(ControlKind::PushButton, ids::kImportButton, "导入",
          Rect{saveX + 84 + 4, rowY - 1, 60, kFieldH + 2})
        .anchor = platform::kKeepRight;
    t.Add(ControlKind::Static, ids::kSavedNote, "",
          Rect{saveX + 84 + 4 + 60 + 4, rowY + kLabelDy, 40, kLabelH})
        .anchor = platform::kKeepRight;
}

// The frames of the table: names and types on the left, one frame per linkage number on
// the right. A wider window widens the linkage frames, a third of the extra room each.
void AddTableFrames(DialogTemplate& t) {
    t.Group("防区名称（最多7个汉字） 防区类型", Rect{kNamesX, kTableY, kNamesW, kTableH});
    t.Label("名称", Rect{kNameX, kHeadingY, kNameW, kLabelH}, platform::kAlignCenter);
    t.Label("类型", Rect{kTypeX, kHeadingY, kTypeW, kLabelH}, platform::kAlignCenter);

    t.Group("防区联动编程（每个防区最多3个联动输出）", Rect{kLinksX, kTableY, kLinksW, kTableH})
        .anchor = platform::kStretchWide;
    for (int k = 0; k < ids::kLinks; ++k) {
        const double from = static_cast<double>(k) / ids::kLinks;
        const double to = static_cast<double>(k + 1) / ids::kLinks;
        const int gx = kLinksX + 6 + k * kLinkGroupStep;
        t.Group(std::to_string(k + 1) + "号联动",
                Rect{gx, kTableY + kGroupTop, kLinkGroupW, kTableH - kGroupTop - 5})
            .anchor = {from, 0, to, 0};
        const int x = gx + 5;
        t.Label("设备号", Rect{x, kHeadingY, kLinkDeviceW, kLabelH}, platform::kAlignCenter)
            .anchor = {from, 0, from, 0};
        t.Label("点数", Rect{x + kLinkDeviceW + 2, kHeadingY, kLinkPointW, kLabelH},
                platform::kAlignCenter)
            .anchor = {from, 0, from, 0};
        t.Label("联动属性",
                Rect{x + kLinkDeviceW + 2 + kLinkPointW + 2, kHeadingY, kLinkAttrW, kLabelH},
                platform::kAlignCenter)
            .anchor = {from, 0, to, 0};
    }
}

// One row per zone: its name and type, then its three linkages, in the order Tab takes.
void AddZoneRows(DialogTemplate& t) {
    const std::vector<std::string>& linkDevices = model::LinkDeviceItems();
    const std::vector<std::string>& linkPoints = model::LinkPointItems();
    const std::vector<std::string>& linkAttrs = model::LinkPropertyItems();
    for (int z = 0; z < ids::kZones; ++z) {
        const int y = kFirstRowY + z * kRowStep;
        t.Label("防区" + std::to_string(z + 1) + ":", Rect{kZoneLabelX, y + kLabelDy, 28, kLabelH},
                platform::kAlignRight);
        t.Add(ControlKind::Edit, ids::kZoneNameFirst + z, "", Rect{kNameX, y, kNameW, kFieldH});
        t.Add(ControlKind::ComboBox, ids::kZoneTypeFirst + z, "", Rect{kTypeX, y, kTypeW, kDropH},
              kCombo, model::ZoneTypeItems(z));
        for (int k = 0; k < ids::kLinks; ++k) {
            const double from = static_cast<double>(k) / ids::kLinks;
            const double to = static_cast<double>(k + 1) / ids::kLinks;
            const int x = kLinksX + 6 + k * kLinkGroupStep + 5;
            t.Add(ControlKind::ComboBox, ids::LinkDeviceControl(z, k), "",
                  Rect{x, y, kLinkDeviceW, kDropH}, kCombo, linkDevices)
                .anchor = {from, 0, from, 0};
            t.Add(ControlKind::ComboBox, ids::LinkPointControl(z, k), "",
                  Rect{x + kLinkDeviceW + 2, y, kLinkPointW, kDropH}, kCombo, linkPoints)
                .anchor = {from, 0, from, 0};
            t.Add(ControlKind::ComboBox, ids::LinkAttrControl(z, k), "",
                  Rect{x + kLinkDeviceW + 2 + kLinkPointW + 2, y, kLinkAttrW, kDropH}, kCombo,
                  linkAttrs)
                .anchor = {from, 0, to, 0};
        }
    }
}

DialogTemplate Build() {
    DialogTemplate t;
    t.id = DeviceZoneEditor::kDialogId;
    t.caption = "终端设备编程";
    t.width = kWidth;
    t.height = kHeight;
    t.font = "宋体";
    t.pointSize = 9;

    AddTopRow(t);
    AddTableFrames(t);
    AddZoneRows(t);
    return t;
}

}  // namespace

const DialogTemplate& DeviceZoneEditorTemplate() {
    static const DialogTemplate t = Build();
    return t;
}

}  // namespace editors
