#pragma once
// Keypad editor (dialog 132): passwords, times, follow flags and the device share of one
// keypad.

#include <optional>
#include <string_view>
#include <vector>

#include "editors/editor_dialog.h"
#include "editors/fields.h"
#include "editors/keypad_editor_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace editors {

class KeypadEditor : public EditorDialog {
  public:
    static constexpr int kDialogId = 132;

    KeypadEditor();

    // Every parameter name the editor reads or writes.
    static std::vector<std::string_view> ParamNames();
    // Its fields, as its save stores them (every keypad's for the keypad editor): what a
    // copy from another site goes through.
    static std::vector<Field> Fields();

    // Without a keypad the selector resolves to, both tell the installer to choose one
    // and touch no element. After a failed load the save is refused until a load succeeds.
    // SaveKeypad is true when every field was stored.
    void LoadKeypad();
    bool SaveKeypad();
    // Ticks the first N devices, N being the count the count combo resolves to; does
    // nothing while it resolves to none.
    void SelectFirstDevices();

  protected:
    bool OnInitDialog() override;
    bool Save() override { return SaveKeypad(); }

  private:
    // The installer chose a keypad: asks about unsaved changes, then loads it.
    void KeypadChosen();

    // The keypad the selector resolves to, or nothing after telling the installer.
    std::optional<int> SelectedKeypadOrComplain();

    LoadState state_;
    // What the selector showed when the controls were last loaded.
    ComboValue shownKeypad_;
};

// The editor's window, built from its control numbers.
const platform::DialogTemplate& KeypadEditorTemplate();

}  // namespace editors
