#include "editors/printer_editor.h"

#include <iterator>

#include "editors/fields.h"
#include "editors/printer_editor_ids.h"

namespace editors {

namespace {

namespace ids = printer_ids;

std::vector<Field> PrinterFields() {
    std::vector<Field> fields = FieldsOf(printer_rows::kOptions);
    const std::vector<Field> test = FieldsOf(printer_rows::kTest);
    fields.insert(fields.end(), test.begin(), test.end());
    return fields;
}

const std::vector<Field>& AllPrinterFields() {
    static const std::vector<Field> fields = PrinterFields();
    return fields;
}

// What is printed means nothing while the printer is off: the options wait, disabled, with
// the values they hold (a save keeps them as they are).
void FollowEnable(platform::Dialog& dlg) {
    for (int id : {ids::kPrintAlarms, ids::kPrintFaults, ids::kPrintOperations})
        dlg.EnableWindow(id, dlg.GetCheck(ids::kEnable));
}

}  // namespace

PrinterEditor::PrinterEditor() : EditorDialog(PrinterEditorTemplate(), ids::kSavedNote) {
    ApplyInputRules(*this, AllPrinterFields());
    OnClicked(ids::kSave, [this] { SaveAndConfirm(); });
    OnClicked(ids::kEnable, [this] { FollowEnable(*this); });
}

std::vector<Field> PrinterEditor::Fields() { return AllPrinterFields(); }

std::vector<std::string_view> PrinterEditor::ParamNames() { return ItemNames(AllPrinterFields()); }

bool PrinterEditor::OnInitDialog() {
    state_.imagePath = ImagePath();
    LoadFields(*this, AllPrinterFields(), state_);
    FollowEnable(*this);
    MarkUnmodified();
    return true;
}

bool PrinterEditor::Save() {
    state_.imagePath = ImagePath();
    return SaveFields(*this, AllPrinterFields(), state_);
}

}  // namespace editors
