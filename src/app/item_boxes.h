#pragma once
// The item check boxes of the main window, in the order the window lists them: each
// one's text on the window, its name on the command line and the download groups it
// selects for "写入选择的配置项". One table, so the window, its template and the command
// line cannot disagree about an item.

#include <span>

#include "app/main_window_ids.h"
#include "download/download_group.h"

namespace app {

struct ItemBox {
    int controlId;
    const char* label;
    const char* cliKey;
    int groups[2];  // -1 = none
};

inline constexpr ItemBox kItemBoxes[] = {
    {mainwin::kPasswordsCheck, "密码", "passwords", {0, -1}},
    {mainwin::kPrinterCheck, "打印机参数", "printer", {1, -1}},
    {mainwin::kCommAddressCheck, "主机与中心通讯地址", "comm", {2, -1}},
    {mainwin::kDeviceAttrCheck, "终端设备属性", "dev-attr", {3, -1}},
    {mainwin::kDeviceNamesCheck, "终端设备名称", "dev-names", {4, -1}},
    {mainwin::kZoneTypesCheck, "防区类型", "zone-types", {5, -1}},
    {mainwin::kZoneNamesCheck, "防区名称", "zone-names", {6, -1}},
    {mainwin::kZoneLinksCheck, "防区报警联动", "zone-links", {7, -1}},
    {mainwin::kKeypadTimesCheck, "键盘时间参数", "kp-times", {8, -1}},
    {mainwin::kKeypadFollowCheck, "键盘跟随报警", "kp-follow", {9, -1}},
    {mainwin::kKeypadDevicesCheck, "键盘设备分配", "kp-devices", {10, -1}},
    {mainwin::kPhonesCheck, "电话号码", "phones", {13, -1}},
    {mainwin::kCentreCheck, "接警中心参数", "centre", {14, -1}},
    {mainwin::kRemoteCheck, "电话远程操作", "remote", {15, -1}},
    {mainwin::kIpCheck, "IP参数设置", "ip", {11, 12}},
};

// What shows under an item box: "已修改" where the image differs from what the panel
// record shows the panel holding; for a site never written "未写入", since nothing is
// known of its panel, which is not the same as changed.
inline constexpr const char* kUnwrittenMark = "未写入";
const char* ItemMark(bool siteWritten, bool differs);

// The groups the given boxes select together; numbers that are no item box select none.
download::GroupSet GroupsOfBoxes(std::span<const int> controlIds);

}  // namespace app
