#pragma once
// Printer editor (dialog 136): printer enable, what it prints and its online test interval.

#include <string_view>
#include <vector>

#include "editors/editor_dialog.h"
#include "editors/field_rows.h"
#include "editors/fields.h"
#include "editors/printer_editor_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace editors {

// The printer's fields as the rows of their frames, in the order of load and save: the
// flags come before the interval, so a rejected interval never holds them back.
namespace printer_rows {
using P = model::Param;
namespace ids = printer_ids;
inline constexpr FieldRow kOptions[] = {{P::PrnEnable, 0, ids::kEnable},
                                        {P::PrnAlarmEn, 0, ids::kPrintAlarms},
                                        {P::PrnTrlEn, 0, ids::kPrintFaults},
                                        {P::PrnOptEn, 0, ids::kPrintOperations}};
inline constexpr FieldRow kTest[] = {{P::PrnTestTime, 0, ids::kTestInterval}};
}  // namespace printer_rows

class PrinterEditor : public EditorDialog {
  public:
    static constexpr int kDialogId = 136;

    PrinterEditor();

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
const platform::DialogTemplate& PrinterEditorTemplate();

}  // namespace editors
