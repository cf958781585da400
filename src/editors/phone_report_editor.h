#pragma once
// Phone and alarm-centre editor (dialog 134): the eleven telephone numbers, the ring count for
// remote operation and the reporting to the alarm centres.

#include <string_view>
#include <vector>

#include "editors/editor_dialog.h"
#include "editors/fields.h"
#include "editors/phone_report_editor_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace editors {

class PhoneReportEditor : public EditorDialog {
  public:
    static constexpr int kDialogId = 134;

    PhoneReportEditor();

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
const platform::DialogTemplate& PhoneReportEditorTemplate();

}  // namespace editors
