#pragma once
// Control numbers of the system editor: their only home, shared by the template, the
// editor and the tests.

namespace editors::system_ids {

inline constexpr int kAdminPassword = 1094;
inline constexpr int kCommAddress = 1092;
inline constexpr int kRs232Protocol = 1145;
inline constexpr int kBatteryReminder = 1144;
inline constexpr int kPanelIp = 1093;
inline constexpr int kGateway = 1096;
inline constexpr int kUdpSourcePort = 1097;
inline constexpr int kUdpDestPort = 1101;
inline constexpr int kCentre1Ip = 1098;
inline constexpr int kCentre2Ip = 1102;
inline constexpr int kCentre1Protocol = 1146;
inline constexpr int kCentre2Protocol = 1147;
inline constexpr int kMask = 1099;
inline constexpr int kSubHostPassword = 1100;
inline constexpr int kOperationDisarm = 1143;
inline constexpr int kSave = 1095;
inline constexpr int kSavedNote = 1148;             // "已保存" after a save
inline constexpr int kShowAdminPassword = 1149;     // "显示密码" beside each password
inline constexpr int kShowSubHostPassword = 1150;

}  // namespace editors::system_ids
