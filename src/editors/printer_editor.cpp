#include "editors/printer_editor.h"

#include "editors/fields.h"
#include "editors/printer_editor_ids.h"

namespace editors {

namespace {

namespace ids = printer_ids;
using P = model::Param;

// The flags come before the interval, so a rejected interval never holds them back.
const Field kPrinterFields[] = {
    FieldOf(P::PrnEnable, ids::kEnable),         FieldOf(P::PrnAlarmEn, ids::kPrintAlarms),
    FieldOf(P::PrnTrlEn, ids::kPrintFaults),     FieldOf(P::PrnOptEn, ids::kPrintOperations),
    FieldOf(P::PrnTestTime, ids::kTestInterval),
};

}  // namespace

PrinterEditor::PrinterEditor() : EditorDialog(PrinterEditorTemplate(), ids::kSavedNote) {
    ApplyInputRules(*this, kPrinterFields);
    OnClicked(ids::kSave, [this] { SaveAndConfirm(); });
}

std::vector<Field> PrinterEditor::Fields() {
    return std::vector<Field>(std::begin(kPrinterFields), std::end(kPrinterFields));
}

std::vector<std::string_view> PrinterEditor::ParamNames() { return ItemNames(kPrinterFields); }

bool PrinterEditor::OnInitDialog() {
    state_.imagePath = ImagePath();
    LoadFields(*this, kPrinterFields, state_);
    MarkUnmodified();
    return true;
}

bool PrinterEditor::Save() {
    state_.imagePath = ImagePath();
    return SaveFields(*this, kPrinterFields, state_);
}

}  // namespace editors
