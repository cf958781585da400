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

}  // namespace

PrinterEditor::PrinterEditor() : EditorDialog(PrinterEditorTemplate(), ids::kSavedNote) {
    ApplyInputRules(*this, AllPrinterFields());
    OnClicked(ids::kSave, [this] { SaveAndConfirm(); });
}

std::vector<Field> PrinterEditor::Fields() { return AllPrinterFields(); }

std::vector<std::string_view> PrinterEditor::ParamNames() { return ItemNames(AllPrinterFields()); }

bool PrinterEditor::OnInitDialog() {
    state_.imagePath = ImagePath();
    LoadFields(*this, AllPrinterFields(), state_);
    MarkUnmodified();
    return true;
}

bool PrinterEditor::Save() {
    state_.imagePath = ImagePath();
    return SaveFields(*this, AllPrinterFields(), state_);
}

}  // namespace editors
