#pragma once
// Control numbers of 防区总表, the grid of every zone, as its template gives them.

namespace app::zone_grid_ids {

// Filters over the grid.
inline constexpr int kSearchEdit = 1601;    // part of a zone's name
inline constexpr int kDeviceFilter = 1602;  // "全部设备", then each device with its name
inline constexpr int kZoneFilter = 1603;    // "全部防区", then 防区1 to 防区8
inline constexpr int kTypeFilter = 1604;    // "全部类型", each type's name, then absent zones
inline constexpr int kLinkFilter = 1605;    // "全部联动", then zones driving each device

inline constexpr int kGrid = 1606;        // a row a zone, all 1024 unless filtered
inline constexpr int kShownLabel = 1607;  // how many rows are shown, how many selected

// The selected zones' values: one zone's as they are, several zones' empty (unchanged).
inline constexpr int kNameEdit = 1610;
inline constexpr int kTypeBox = 1611;
inline constexpr int kLinkControlsFirst = 1612;  // device, point, property of each linkage
inline constexpr int kLinks = 3;
constexpr int LinkDeviceBox(int link) { return kLinkControlsFirst + 3 * link; }
constexpr int LinkPointBox(int link) { return kLinkControlsFirst + 3 * link + 1; }
constexpr int LinkPropertyBox(int link) { return kLinkControlsFirst + 3 * link + 2; }
inline constexpr int kSaveButton = 1621;  // "保存所选防区"
inline constexpr int kSavedNote = 1622;   // "已保存" after a save

// Copy of one device's zones and linkages to the devices of the selected rows.
inline constexpr int kCopySource = 1623;
inline constexpr int kCopyNamesCheck = 1624;  // the zones' names go with them
inline constexpr int kCopyButton = 1625;

// The grid's columns, in the order of its headings.
enum Column {
    kDeviceColumn,
    kDeviceNameColumn,
    kZoneColumn,
    kNameColumn,
    kTypeColumn,
    kLink1Column,
    kLink2Column,
    kLink3Column,
    kColumnCount
};

}  // namespace app::zone_grid_ids
