#pragma once
// Phone and alarm-centre editor (dialog 134): the eleven telephone numbers, the ring count for
// remote operation and the reporting to the alarm centres.

#include <array>
#include <string_view>
#include <vector>

#include "editors/editor_dialog.h"
#include "editors/field_rows.h"
#include "editors/fields.h"
#include "editors/phone_report_editor_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace editors {

// The phone numbers as the rows of their frame, one per number slot the table labels.
namespace phone_rows {
inline constexpr std::array<FieldRow, phone_report_ids::kNumbers> kNumbers = [] {
    std::array<FieldRow, phone_report_ids::kNumbers> rows{};
    for (int slot = 0; slot < phone_report_ids::kNumbers; ++slot) {
        rows[static_cast<size_t>(slot)] = {model::Param::TelNum, static_cast<uint32_t>(slot),
                                           phone_report_ids::kFirstNumber + slot};
    }
    return rows;
}();
static_assert(phone_report_ids::kNumbers == model::ShownColumns(model::Param::TelNum),
              "a number slot for every number the table labels");
}  // namespace phone_rows

class PhoneReportEditor : public EditorDialog {
  public:
    static constexpr int kDialogId = 134;

    PhoneReportEditor();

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
const platform::DialogTemplate& PhoneReportEditorTemplate();

}  // namespace editors
