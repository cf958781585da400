#include "editors/keypad_dlg.h"

#include <optional>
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
    // Typed text that names an item acts as choosing it; any other text waits, so that a
    // half-typed entry neither loads nor ticks anything.
    OnEditChange(kKeypadSelector, [this] {
        if (editors::ResolveComboText(*this, kKeypadSelector)) LoadKeypad();
    });
    OnEditChange(kDeviceCount, [this] {
        if (editors::ResolveComboText(*this, kDeviceCount)) SelectFirstDevices();
    });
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

std::optional<int> CKeypadDlg::SelectedKeypadOrComplain() {
    std::optional<int> kp = editors::SettleCombo(*this, kKeypadSelector);
    if (!kp) MessageBox(kChooseKeypad);
    return kp;
}

void CKeypadDlg::LoadKeypad() {
    const std::optional<int> kp = SelectedKeypadOrComplain();
    if (!kp) return;
    editors::LoadFields(*this, KeypadFields(static_cast<uint32_t>(*kp)), state_, *kp);
}

void CKeypadDlg::SaveKeypad() {
    const std::optional<int> kp = SelectedKeypadOrComplain();
    if (!kp) return;
    if (state_.Loaded() && state_.Key() != *kp) {
        // The controls hold another keypad's values: saving them here would copy them over.
        MessageBox(kChooseKeypad);
        return;
    }
    editors::SaveFields(*this, KeypadFields(static_cast<uint32_t>(*kp)), state_);
}

void CKeypadDlg::SelectFirstDevices() {
    const std::optional<int> n = editors::SettleCombo(*this, kDeviceCount);
    if (!n) return;
    for (int dev = 0; dev < kDevices; ++dev) SetCheck(DeviceCheckId(dev), dev < *n);
}
