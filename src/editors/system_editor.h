#pragma once
// System editor (dialog 137): administrator password, communicator address, centre
// protocols, the panel's network settings, the sub-hosts' unified password and two system
// flags.

#include <string_view>
#include <vector>

#include "editors/editor_dialog.h"
#include "editors/fields.h"
#include "editors/system_editor_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace editors {

class SystemEditor : public EditorDialog {
  public:
    static constexpr int kDialogId = 137;

    SystemEditor();

    // Every parameter name the editor reads or writes.
    static std::vector<std::string_view> ParamNames();
    // Every field of the editor, in the order of load and save, as its save stores them:
    // what a copy from another site goes through.
    static std::vector<Field> Fields();

  protected:
    bool OnInitDialog() override;
    bool Save() override;

  private:
    LoadState state_;
};

// The editor's window, built from its control numbers.
const platform::DialogTemplate& SystemEditorTemplate();

}  // namespace editors
