#pragma once
// Control numbers of the terminal device and zone editor. The numbers are historical and
// irregular; this is their only home, so the template, the editor and the tests agree.

namespace editors::device_zone_ids {

inline constexpr int kDeviceList = 1025;  // index = device number 0 to 127
inline constexpr int kAttrList = 1027;    // index = stored attribute 0 to 7
inline constexpr int kCountList = 1141;   // index 0..7 = 1..8 zones, index 8 = 0 zones
inline constexpr int kDeviceName = 1028;
inline constexpr int kZoneNameFirst = 1029;  // + zone
inline constexpr int kZoneTypeFirst = 1133;  // + zone
inline constexpr int kSaveButton = 1043;
inline constexpr int kSavedNote = 1160;  // "已保存" after a save

inline constexpr int kZones = 8;
inline constexpr int kLinks = 3;

// Output device combo of link k of zone z; the point combo and the linkage attribute combo
// follow it.
inline constexpr int kZoneLinkControls[kZones][kLinks] = {
    {1040, 1046, 1049}, {1088, 1091, 1094}, {1097, 1100, 1103}, {1106, 1109, 1112},
    {1115, 1118, 1121}, {1124, 1127, 1130}, {1142, 1145, 1148}, {1151, 1154, 1157},
};

constexpr int LinkDeviceControl(int zone, int link) { return kZoneLinkControls[zone][link]; }
constexpr int LinkPointControl(int zone, int link) { return kZoneLinkControls[zone][link] + 1; }
constexpr int LinkAttrControl(int zone, int link) { return kZoneLinkControls[zone][link] + 2; }

// Imports the zone table file (the zones of every device) into the image.
inline constexpr int kImportButton = 1170;

}  // namespace editors::device_zone_ids
