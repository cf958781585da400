#pragma once
// Printer editor (dialog 136): printer enable, what it prints and its online test interval.

#include <string_view>
#include <vector>

#include "editors/editor_dialog.h"
#include "editors/fields.h"
#include "editors/printer_editor_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace editors {

class PrinterEditor : public EditorDialog {
  public:
    static constexpr int kDialogId = 136;

    PrinterEditor();

    // Every parameter name the editor reads or writes.
    static std::vector<std::string_view> ParamNames();
    // Its fields, as its save stores them: what a copy from another site goes through.
    static std::vector<Field> Fields();

  protected:
    bool OnInitDialog() override;
    bool Save() override;

  private:
    LoadState state_;
};

// The editor's window, built from its control numbers.
const platform::DialogTemplate& PrinterEditorTemplate();

}  // namespace editors
