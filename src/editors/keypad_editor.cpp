#include "editors/keypad_editor.h"

#include <optional>
#include <vector>

#include "editors/fields.h"
#include "editors/keypad_editor_ids.h"
#include "model/param_labels.h"

namespace editors {

namespace {

namespace ids = keypad_ids;

constexpr const char* kChooseKeypad = "请选择键盘!";

// Every element a keypad's controls edit, in the order of load and save: the rejected
// times then report alarm, exit, entry, and the device flags follow them.
std::vector<Field> KeypadFields(uint32_t kp) {
    using K = FieldKind;
    std::vector<Field> fields = {
        {.kind = K::Text, .item = "P-PWP", .row = kp, .control = ids::kProgramPassword},
        {.kind = K::Text,
         .item = "P-PWU",
         .row = kp,
         .col = 0,
         .control = ids::kOperationPassword1},
        {.kind = K::Text,
         .item = "P-PWU",
         .row = kp,
         .col = 1,
         .control = ids::kOperationPassword2},
        {.kind = K::Number,
         .item = "ALARM-TIME",
         .row = kp,
         .control = ids::kAlarmTime,
         .limit = kThreeDigitLimit,
         .message = "报警时间超限！"},
        {.kind = K::Number,
         .item = "EXIT-TIME",
         .row = kp,
         .control = ids::kExitTime,
         .limit = kThreeDigitLimit,
         .message = "退出时间超限！"},
        {.kind = K::Number,
         .item = "ENTER-TIME",
         .row = kp,
         .control = ids::kEnterTime,
         .limit = kThreeDigitLimit,
         .message = "进入时间超限！"},
        {.kind = K::Flag, .item = "FOLLOW-ALARM", .row = kp, .control = ids::kFollowAlarm},
        {.kind = K::Flag, .item = "FOLLOW-OPT", .row = kp, .control = ids::kFollowOperation},
    };
    for (int dev = 0; dev < ids::kDevices; ++dev) {
        fields.push_back({.kind = K::Flag,
                          .item = "ZDSB-KEYPAD",
                          .row = kp,
                          .col = static_cast<uint32_t>(dev),
                          .control = ids::DeviceCheckId(dev)});
    }
    return fields;
}

}  // namespace

KeypadEditor::KeypadEditor() : EditorDialog(KeypadEditorTemplate(), ids::kSavedNote) {
    ApplyInputRules(*this, KeypadFields(0));
    NotAnEdit(ids::kKeypadSelector);
    BindPasswordToggle(ids::kShowPasswords, {ids::kProgramPassword, ids::kOperationPassword1,
                                             ids::kOperationPassword2});
    OnClicked(ids::kSave, [this] { SaveAndConfirm(); });
    OnSelChange(ids::kKeypadSelector, [this] { KeypadChosen(); });
    OnSelChange(ids::kDeviceCount, [this] { SelectFirstDevices(); });
    // Typed text that names an item acts as choosing it; any other text waits, so that a
    // half-typed entry neither loads nor ticks anything.
    OnEditChange(ids::kKeypadSelector, [this] {
        if (ResolveComboText(*this, ids::kKeypadSelector)) KeypadChosen();
    });
    OnEditChange(ids::kDeviceCount, [this] {
        if (ResolveComboText(*this, ids::kDeviceCount)) SelectFirstDevices();
    });
}

std::vector<Field> KeypadEditor::Fields() {
    std::vector<Field> all;
    for (size_t kp = 0; kp < model::KeypadNames().size(); ++kp) {
        std::vector<Field> one = KeypadFields(static_cast<uint32_t>(kp));
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

std::vector<std::string_view> KeypadEditor::ParamNames() { return ItemNames(KeypadFields(0)); }

bool KeypadEditor::OnInitDialog() {
    SetCurSel(ids::kKeypadSelector, 0);
    LoadKeypad();
    return true;
}

std::optional<int> KeypadEditor::SelectedKeypadOrComplain() {
    std::optional<int> kp = SettleCombo(*this, ids::kKeypadSelector);
    if (!kp) {
        MessageBox(kChooseKeypad);
        SetFocus(ids::kKeypadSelector);
    }
    return kp;
}

void KeypadEditor::KeypadChosen() {
    // The keypad the controls already show: nothing to load, nothing to lose.
    if (state_.Loaded() && GetCurSel(ids::kKeypadSelector) == shownKeypad_.index) return;
    if (!MayReplaceChanges(ids::kKeypadSelector, shownKeypad_)) return;
    LoadKeypad();
}

void KeypadEditor::LoadKeypad() {
    const std::optional<int> kp = SelectedKeypadOrComplain();
    if (!kp) return;
    state_.imagePath = ImagePath();
    LoadFields(*this, KeypadFields(static_cast<uint32_t>(*kp)), state_, *kp);
    shownKeypad_ = ComboNow(ids::kKeypadSelector);
    MarkUnmodified();
}

bool KeypadEditor::SaveKeypad() {
    const std::optional<int> kp = SelectedKeypadOrComplain();
    if (!kp) return false;
    if (state_.Loaded() && state_.Key() != *kp) {
        // The controls hold another keypad's values: saving them here would copy them over.
        MessageBox(kChooseKeypad);
        SetFocus(ids::kKeypadSelector);
        return false;
    }
    state_.imagePath = ImagePath();
    return SaveFields(*this, KeypadFields(static_cast<uint32_t>(*kp)), state_);
}

void KeypadEditor::SelectFirstDevices() {
    const std::optional<int> n = SettleCombo(*this, ids::kDeviceCount);
    if (!n) return;
    for (int dev = 0; dev < ids::kDevices; ++dev) SetCheck(ids::DeviceCheckId(dev), dev < *n);
}

}  // namespace editors
