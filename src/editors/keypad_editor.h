#pragma once
// Keypad editor (dialog 132): passwords, times, follow flags and the device share of one
// keypad.

#include <optional>
#include <string_view>
#include <vector>

#include "editors/editor_dialog.h"
#include "editors/field_rows.h"
#include "editors/fields.h"
#include "editors/keypad_editor_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace editors {

// The keypad's fields as the rows of their frames, in the order of load and save: a
// keypad parameter added to a frame is one row here (and its control number).
namespace keypad_rows {
using P = model::Param;
namespace ids = keypad_ids;
inline constexpr FieldRow kPasswords[] = {{P::PPwp, 0, ids::kProgramPassword},
                                          {P::PPwu, 0, ids::kOperationPassword1},
                                          {P::PPwu, 1, ids::kOperationPassword2}};
// The rejected times then report alarm, exit, entry, in this order.
inline constexpr FieldRow kTimes[] = {{P::AlarmTime, 0, ids::kAlarmTime},
                                      {P::ExitTime, 0, ids::kExitTime},
                                      {P::EnterTime, 0, ids::kEnterTime}};
inline constexpr FieldRow kFollow[] = {{P::FollowAlarm, 0, ids::kFollowAlarm},
                                       {P::FollowOpt, 0, ids::kFollowOperation}};
}  // namespace keypad_rows

class KeypadEditor : public EditorDialog {
  public:
    static constexpr int kDialogId = 132;

    KeypadEditor();

    // Every parameter name the editor reads or writes.
    static std::vector<std::string_view> ParamNames();
    // Its fields, as its save stores them (every keypad's): what a copy from another site
    // goes through.
    static std::vector<Field> Fields();
    // The fields of one keypad, in the order of load and save.
    static std::vector<Field> KeypadFields(uint32_t keypad);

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
