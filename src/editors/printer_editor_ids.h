#pragma once
// Control numbers of the printer editor: their only home, shared by the template, the
// editor and the tests.

namespace editors::printer_ids {

inline constexpr int kEnable = 1086;
inline constexpr int kPrintAlarms = 1087;
inline constexpr int kPrintFaults = 1088;
inline constexpr int kPrintOperations = 1089;
inline constexpr int kTestInterval = 1090;
inline constexpr int kSave = 1091;
inline constexpr int kSavedNote = 1092;  // "已保存" after a save

}  // namespace editors::printer_ids
