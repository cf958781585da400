#pragma once
// Control numbers of the keypad editor: their only home, shared by the template, the
// editor and the tests.

namespace editors::keypad_ids {

inline constexpr int kKeypadSelector = 1047;  // index = keypad 0 (main) to 7
inline constexpr int kProgramPassword = 1044;
inline constexpr int kOperationPassword1 = 1045;
inline constexpr int kOperationPassword2 = 1046;
inline constexpr int kAlarmTime = 1049;
inline constexpr int kExitTime = 1068;
inline constexpr int kEnterTime = 1069;
inline constexpr int kFollowAlarm = 1050;
inline constexpr int kFollowOperation = 1070;
inline constexpr int kDeviceCount = 1142;  // ticks the first N devices
inline constexpr int kSave = 1067;
inline constexpr int kSavedNote = 1190;      // "已保存" after a save
inline constexpr int kShowPasswords = 1191;  // "显示密码"

inline constexpr int kDevices = 128;

// The device check boxes are numbered around the controls that were there first: each run
// numbers its devices consecutively from its first control, skipping 1067 to 1074 and 1142.
struct DeviceCheckRun {
    int firstDevice;
    int firstControl;
};
inline constexpr DeviceCheckRun kDeviceCheckRuns[] = {{0, 1051}, {16, 1075}, {83, 1143}};

// Check box of terminal device dev, 0 to 127.
constexpr int DeviceCheckId(int dev) {
    DeviceCheckRun run = kDeviceCheckRuns[0];
    for (const DeviceCheckRun& r : kDeviceCheckRuns) {
        if (dev >= r.firstDevice) run = r;
    }
    return run.firstControl + dev - run.firstDevice;
}

}  // namespace editors::keypad_ids
