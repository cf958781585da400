#include "editors/printer_editor.h"

#include <iterator>

#include "editors/fields.h"
#include "editors/printer_editor_ids.h"

namespace editors {

namespace {

namespace ids = printer_ids;
using K = FieldKind;

// The flags come before the interval, so a rejected interval never holds them back.
constexpr Field kPrinterFields[] = {
    {.kind = K::Flag, .item = "PRN-ENABLE", .control = ids::kEnable},
    {.kind = K::Flag, .item = "PRN-ALARM-EN", .control = ids::kPrintAlarms},
    {.kind = K::Flag, .item = "PRN-TRL-EN", .control = ids::kPrintFaults},
    {.kind = K::Flag, .item = "PRN-OPT-EN", .control = ids::kPrintOperations},
    {.kind = K::Number,
     .item = "PRN-TEST-TIME",
     .control = ids::kTestInterval,
     .limit = kThreeDigitLimit,
     .message = "打印测试时间超限！"},
};

}  // namespace

PrinterEditor::PrinterEditor() : EditorDialog(PrinterEditorTemplate(), ids::kSavedNote) {
    ApplyInputRules(*this, kPrinterFields);
    OnClicked(ids::kSave, [this] { SaveAndConfirm(); });
}

std::vector<Field> PrinterEditor::Fields() {
    return {std::begin(kPrinterFields), std::end(kPrinterFields)};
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
