#pragma once
// The item check boxes of the main window, in the order the window lists them: each
// one's text on the window (its first group's name, download/group_names.h), its name on
// the command line and the download groups it selects for "写入选择的配置项". One table, so the
// window, its template and the command line cannot disagree about an item.

#include <span>
#include <string>
#include <string_view>

#include "app/main_window_ids.h"
#include "download/download_group.h"
#include "download/group_names.h"

namespace app {

struct ItemBox {
    int controlId;
    const char* label;
    const char* cliKey;
    int groups[2];  // -1 = none
};

inline constexpr ItemBox kItemBoxes[] = {
    {mainwin::kPasswordsCheck, download::kGroupNames[0], "passwords", {0, -1}},
    {mainwin::kPrinterCheck, download::kGroupNames[1], "printer", {1, -1}},
    {mainwin::kCommAddressCheck, download::kGroupNames[2], "comm", {2, -1}},
    {mainwin::kDeviceAttrCheck, download::kGroupNames[3], "dev-attr", {3, -1}},
    {mainwin::kDeviceNamesCheck, download::kGroupNames[4], "dev-names", {4, -1}},
    {mainwin::kZoneTypesCheck, download::kGroupNames[5], "zone-types", {5, -1}},
    {mainwin::kZoneNamesCheck, download::kGroupNames[6], "zone-names", {6, -1}},
    {mainwin::kZoneLinksCheck, download::kGroupNames[7], "zone-links", {7, -1}},
    {mainwin::kKeypadTimesCheck, download::kGroupNames[8], "kp-times", {8, -1}},
    {mainwin::kKeypadFollowCheck, download::kGroupNames[9], "kp-follow", {9, -1}},
    {mainwin::kKeypadDevicesCheck, download::kGroupNames[10], "kp-devices", {10, -1}},
    {mainwin::kPhonesCheck, download::kGroupNames[13], "phones", {13, -1}},
    {mainwin::kCentreCheck, download::kGroupNames[14], "centre", {14, -1}},
    {mainwin::kRemoteCheck, download::kGroupNames[15], "remote", {15, -1}},
    {mainwin::kIpCheck, download::kGroupNames[11], "ip", {11, 12}},
};

// What shows under an item box: "已修改" where the image differs from what the panel
// record shows the panel holding; for a site never written "未写入", since nothing is
// known of its panel, which is not the same as changed.
inline constexpr const char* kUnwrittenMark = "未写入";
const char* ItemMark(bool siteWritten, bool differs);

// What 选择已修改项 says when 只写已修改部分 is not ticked: the items alone send whole groups.
inline constexpr const char* kChangedOnlyHint = "请勾选“只写已修改部分”，只发送改动";

// What a run's own status ("06.0-->77": group, entry, percent of the entry) is writing,
// in words: "防区名称 77%", with the entry of a group of several ("IP参数设置 2/4 50%");
// empty for any other status.
std::string RunStatusWords(std::string_view status);
// What separates the run's status from its words in 状态指示.
inline constexpr std::string_view kStatusWordsGap = "  ";

// The groups the given boxes select together; numbers that are no item box select none.
download::GroupSet GroupsOfBoxes(std::span<const int> controlIds);

}  // namespace app
