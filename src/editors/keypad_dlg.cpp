#include "editors/keypad_dlg.h"

#include <vector>

#include "editors/fields.h"
#include "platform/resources/resources.h"

namespace {

constexpr const char* kChooseKeypad = "请选择键盘!";

// Every element a keypad's controls edit, in the order of load and save: the rejected
// times then report alarm, exit, entry, and the device flags follow them.
std::vector<editors::Field> KeypadFields(uint32_t kp) {
    using K = editors::FieldKind;
    std::vector<editors::Field> fields = {
        {.kind = K::Text, .item = "P-PWP", .row = kp, .control = CKeypadDlg::kProgramPassword},
        {.kind = K::Text,
         .item = "P-PWU",
         .row = kp,
         .col = 0,
         .control = CKeypadDlg::kOperationPassword1},
        {.kind = K::Text,
         .item = "P-PWU",
         .row = kp,
         .col = 1,
         .control = CKeypadDlg::kOperationPassword2},
        {.kind = K::Number,
         .item = "ALARM-TIME",
         .row = kp,
         .control = CKeypadDlg::kAlarmTime,
         .limit = 1000,
         .message = "报警时间超限！"},
        {.kind = K::Number,
         .item = "EXIT-TIME",
         .row = kp,
         .control = CKeypadDlg::kExitTime,
         .limit = 1000,
         .message = "退出时间超限！"},
        {.kind = K::Number,
         .item = "ENTER-TIME",
         .row = kp,
         .control = CKeypadDlg::kEnterTime,
         .limit = 1000,
         .message = "进入时间超限！"},
        {.kind = K::Flag, .item = "FOLLOW-ALARM", .row = kp, .control = CKeypadDlg::kFollowAlarm},
        {.kind = K::Flag, .item = "FOLLOW-OPT", .row = kp, .control = CKeypadDlg::kFollowOperation},
    };
    for (int dev = 0; dev < CKeypadDlg::kDevices; ++dev) {
        fields.push_back({.kind = K::Flag,
                          .item = "ZDSB-KEYPAD",
                          .row = kp,
                          .col = static_cast<uint32_t>(dev),
                          .control = CKeypadDlg::DeviceCheckId(dev)});
    }
    return fields;
}

}  // namespace

CKeypadDlg::CKeypadDlg() : Dialog(platform::resources::KeypadDialog()) {
    OnClicked(kSave, [this] { SaveKeypad(); });
    OnSelChange(kKeypadSelector, [this] { LoadKeypad(); });
    OnSelChange(kDeviceCount, [this] { SelectFirstDevices(); });
}

int CKeypadDlg::DeviceCheckId(int dev) {
    if (dev < 16) return 1051 + dev;
    if (dev < 83) return 1059 + dev;
    return 1060 + dev;
}

bool CKeypadDlg::OnInitDialog() {
    SetCurSel(kKeypadSelector, 0);
    LoadKeypad();
    return true;
}

void CKeypadDlg::LoadKeypad() {
    int kp = GetCurSel(kKeypadSelector);
    if (kp < 0) {
        MessageBox(kChooseKeypad);
        return;
    }
    editors::LoadFields(*this, KeypadFields(static_cast<uint32_t>(kp)));
}

void CKeypadDlg::SaveKeypad() {
    int kp = GetCurSel(kKeypadSelector);
    if (kp < 0) {
        MessageBox(kChooseKeypad);
        return;
    }
    editors::SaveFields(*this, KeypadFields(static_cast<uint32_t>(kp)));
}

void CKeypadDlg::SelectFirstDevices() {
    int n = GetCurSel(kDeviceCount);
    if (n < 0) return;
    for (int dev = 0; dev < kDevices; ++dev) SetCheck(DeviceCheckId(dev), dev < n);
}
