// The window of the terminal device and zone editor.
//
// Layout: a top row with the device selector, attribute, zone count, device name and the
// save button; below it the names and types of the eight zones, four to a row; and the
// linkage outputs in a 4 x 2 grid of zone groups lined up under the same four columns, so
// that a zone's name and its three linkages sit in one column.

#include <cstdio>
#include <string>
#include <vector>

#include "editors/device_zone_editor.h"
#include "editors/device_zone_editor_ids.h"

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

// Item 5 names a different type in the first three zones of a device; zones 2 and 3 also
// carry an empty tenth item, which is what a stored type byte of 9 selects there.
std::vector<std::string> ZoneTypeItems(int zone) {
    std::vector<std::string> items = {"屏蔽", "立即", "24小时",
                                      "火警", "求助", zone < 3 ? "禁止" : "警情发布",
                                      "延时", "布防", "撤防"};
    if (zone == 1 || zone == 2) items.emplace_back("");
    return items;
}

// Geometry, in dialog units.
constexpr int kMargin = 7;
constexpr int kWidth = 676;
constexpr int kHeight = 481;
constexpr int kGroupTop = 11;  // from a group box's top to its first row of controls
constexpr int kFieldH = 14;    // visible height of an edit or a closed combo
constexpr int kLabelH = 10;
constexpr int kLabelDy = 2;  // a label sits this far below the top of its field
constexpr int kDropH = 120;  // combo height with the list dropped

constexpr int kColumnX = kMargin + 6;  // first zone column, inside the outer groups
constexpr int kColumnW = 158;
constexpr int kColumnStep = 164;

// Combos with an edit field: the installer may type an item's text or number.
constexpr unsigned kCombo = platform::kDropDown;

// Top row: device, attribute, zone count, device name, save. Returns the row's height.
int AddTopRow(DialogTemplate& t, int topY) {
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
          kCombo | platform::kSorted,
          {"0：禁止", "1：模块", "2：主机", "3：总线红外", "4：电子围栏", "5：输出设备",
           "6：音频设备", "7：温湿度"});

    in = topGroup("防区个数", 66);
    t.Add(ControlKind::ComboBox, ids::kCountList, "", Rect{in, rowY, 52, kDropH}, kCombo,
          {"1", "2", "3", "4", "5", "6", "7", "8", "0"});

    in = topGroup("终端设备名称（最多7个汉字）", 170);
    t.Label("输入名称：", Rect{in, rowY + kLabelDy, 42, kLabelH}, platform::kAlignRight);
    t.Add(ControlKind::Edit, ids::kDeviceName, "", Rect{in + 44, rowY, 112, kFieldH});

    t.Add(ControlKind::PushButton, ids::kSaveButton, "保存当前配置",
          Rect{kWidth - kMargin - 84, rowY - 1, 84, kFieldH + 2});
    t.Add(ControlKind::PushButton, ids::kImportButton, "导入",
          Rect{kWidth - kMargin - 84 - 46, rowY - 1, 40, kFieldH + 2});
    return topH;
}

// Zone names and types, four zones to a row. Returns the group's height.
int AddZoneNames(DialogTemplate& t, int namesY) {
    const int namesH = kGroupTop + 2 * kFieldH + 4 + 7;
    t.Group("防区名称（最多7个汉字） 防区类型",
            Rect{kMargin, namesY, kWidth - 2 * kMargin, namesH});
    for (int z = 0; z < ids::kZones; ++z) {
        const int x = kColumnX + (z % 4) * kColumnStep;
        const int y = namesY + kGroupTop + (z / 4) * (kFieldH + 4);
        t.Label("防区" + std::to_string(z + 1) + ":", Rect{x, y + kLabelDy, 28, kLabelH},
                platform::kAlignRight);
        t.Add(ControlKind::Edit, ids::kZoneNameFirst + z, "", Rect{x + 30, y, 68, kFieldH});
        t.Add(ControlKind::ComboBox, ids::kZoneTypeFirst + z, "",
              Rect{x + 101, y, kColumnW - 101, kDropH}, kCombo, ZoneTypeItems(z));
    }
    return namesH;
}

// One linkage slot: output device and point on the first row, attribute on the second.
void AddLinkSlot(DialogTemplate& t, int zone, int link, Rect slot) {
    static const std::vector<std::string> linkDevices = NumberedItems("%02d", 0, 127);
    static const std::vector<std::string> linkPoints = NumberedItems("%02d", 1, 64);
    static const std::vector<std::string> linkAttrs = {
        "0:禁止联动",       "1:报警合",         "2:报警合布防断开", "3:报警合撤防断开",
        "4:布防合撤防断开", "5:异常合正常断开", "6:异常断开",       "7:异常取反",
    };
    t.Group(std::to_string(link + 1) + "号联动", slot);
    const int x = slot.x + 5;
    const int row1 = slot.y + kGroupTop + 1;
    const int row2 = row1 + kFieldH + 5;
    t.Label("设备号：", Rect{x, row1 + kLabelDy, 40, kLabelH}, platform::kAlignRight);
    t.Add(ControlKind::ComboBox, ids::LinkDeviceControl(zone, link), "",
          Rect{x + 42, row1, 34, kDropH}, kCombo, linkDevices);
    t.Label("点数：", Rect{x + 78, row1 + kLabelDy, 26, kLabelH}, platform::kAlignRight);
    t.Add(ControlKind::ComboBox, ids::LinkPointControl(zone, link), "",
          Rect{x + 106, row1, 32, kDropH}, kCombo, linkPoints);
    t.Label("联动属性：", Rect{x, row2 + kLabelDy, 40, kLabelH}, platform::kAlignRight);
    t.Add(ControlKind::ComboBox, ids::LinkAttrControl(zone, link), "",
          Rect{x + 42, row2, 96, kDropH}, kCombo, linkAttrs);
}

// Linkages: one group per zone, three linkage groups in each, down to the dialog's foot.
void AddLinkages(DialogTemplate& t, int linkY) {
    const int linkH = kHeight - kMargin - linkY;
    t.Group("防区联动编程（每个防区最多3个联动输出）",
            Rect{kMargin, linkY, kWidth - 2 * kMargin, linkH});
    const int zoneH = (linkH - kGroupTop - 7 - 4) / 2;
    const int slotH = (zoneH - kGroupTop - 6 - 2 * 4) / 3;
    for (int z = 0; z < ids::kZones; ++z) {
        const int zx = kColumnX + (z % 4) * kColumnStep;
        const int zy = linkY + kGroupTop + (z / 4) * (zoneH + 4);
        t.Group("防区" + std::to_string(z + 1) + "联动设置", Rect{zx, zy, kColumnW, zoneH});
        for (int k = 0; k < ids::kLinks; ++k) {
            AddLinkSlot(t, z, k,
                        Rect{zx + 5, zy + kGroupTop + k * (slotH + 4), kColumnW - 10, slotH});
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

    const int topY = kMargin;
    const int namesY = topY + AddTopRow(t, topY) + 5;
    const int linkY = namesY + AddZoneNames(t, namesY) + 5;
    AddLinkages(t, linkY);
    return t;
}

}  // namespace

const DialogTemplate& DeviceZoneEditorTemplate() {
    static const DialogTemplate t = Build();
    return t;
}

}  // namespace editors
