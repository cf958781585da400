#pragma once
// Keypad editor: passwords, times, follow flags and the device share of one keypad.

#include "editors/fields.h"
#include "platform/dialog.h"

class CKeypadDlg : public platform::Dialog {
  public:
    static constexpr int kKeypadSelector = 1047;  // index = keypad 0 (main) to 7
    static constexpr int kProgramPassword = 1044;
    static constexpr int kOperationPassword1 = 1045;
    static constexpr int kOperationPassword2 = 1046;
    static constexpr int kAlarmTime = 1049;
    static constexpr int kExitTime = 1068;
    static constexpr int kEnterTime = 1069;
    static constexpr int kFollowAlarm = 1050;
    static constexpr int kFollowOperation = 1070;
    static constexpr int kDeviceCount = 1142;  // ticks the first N devices
    static constexpr int kSave = 1067;
    static constexpr int kDevices = 128;

    CKeypadDlg();

    // Check box of terminal device dev, 0 to 127.
    static int DeviceCheckId(int dev);

    // Without a keypad the selector resolves to, both tell the installer to choose one
    // and touch no element. After a failed load the save is refused until a load succeeds.
    void LoadKeypad();
    void SaveKeypad();
    // Ticks the first N devices, N being the count the count combo resolves to; does
    // nothing while it resolves to none.
    void SelectFirstDevices();

  protected:
    bool OnInitDialog() override;

  private:
    // The keypad the selector resolves to, or nothing after telling the installer.
    std::optional<int> SelectedKeypadOrComplain();

    editors::LoadState state_;
};
