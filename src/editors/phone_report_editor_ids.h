#pragma once
// Control numbers of the phone and alarm-centre editor: their only home, shared by the
// template, the editor and the tests.

namespace editors::phone_report_ids {

inline constexpr int kFirstNumber = 1068;  // number slot n is edit kFirstNumber + n
inline constexpr int kNumbers = 11;        // centre numbers 1-3, then user numbers 1-8
inline constexpr int kRingCount = 1079;
inline constexpr int kCentreId = 1080;
inline constexpr int kOnlineInterval = 1081;
inline constexpr int kAlarmTarget = 1082;
inline constexpr int kArmReport = 1083;
inline constexpr int kArmTarget = 1084;
inline constexpr int kSave = 1085;
inline constexpr int kSavedNote = 1086;  // "已保存" after a save

}  // namespace editors::phone_report_ids
