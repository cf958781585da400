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

// Every element a keypad's controls edit, in the order of load and save: the frames' rows,
// then the device flags.
std::vector<Field> FieldsOfKeypad(uint32_t kp) {
    using P = model::Param;
    std::vector<Field> fields;
    for (std::span<const FieldRow> rows : {std::span<const FieldRow>(keypad_rows::kPasswords),
                                           std::span<const FieldRow>(keypad_rows::kTimes),
                                           std::span<const FieldRow>(keypad_rows::kFollow)}) {
        const std::vector<Field> frame = FieldsOf(rows, kp);
        fields.insert(fields.end(), frame.begin(), frame.end());
    }
    for (int dev = 0; dev < ids::kDevices; ++dev) {
        fields.push_back(
            FieldOf(P::ZdsbKeypad, ids::DeviceCheckId(dev), kp, static_cast<uint32_t>(dev)));
    }
    return fields;
}

}  // namespace

KeypadEditor::KeypadEditor() : EditorDialog(KeypadEditorTemplate(), ids::kSavedNote) {
    ApplyInputRules(*this, KeypadFields(0));
    NotAnEdit(ids::kKeypadSelector);
    BindPasswordToggle(ids::kShowPasswords,
                       {ids::kProgramPassword, ids::kOperationPassword1, ids::kOperationPassword2});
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

std::vector<Field> KeypadEditor::KeypadFields(uint32_t keypad) { return FieldsOfKeypad(keypad); }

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
    // Neither is the keypad's: a count chosen for the last keypad says nothing of this
    // one's devices, and its passwords show only when asked for again.
    // The devices' given names stand beside their numbers.
    const std::vector<std::string> names = GivenDeviceNames(ImagePath());
    for (int dev = 0; dev < ids::kDevices; ++dev) {
        const int box = ids::DeviceCheckId(dev);
        SetWindowText(box, WithDeviceName(State(box).tmpl->text, names, dev));
    }
    SetCurSel(ids::kDeviceCount, -1);
    SetWindowText(ids::kDeviceCount, "");
    SetCheck(ids::kShowPasswords, false);
    for (int id : {ids::kProgramPassword, ids::kOperationPassword1, ids::kOperationPassword2})
        ShowPassword(id, false);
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
