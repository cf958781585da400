#include "editors/phone_report_editor.h"

#include <vector>

#include "editors/fields.h"
#include "editors/phone_report_editor_ids.h"

namespace editors {

namespace {

namespace ids = phone_report_ids;

const std::vector<Field>& PhoneReportFields() {
    using P = model::Param;
    static const std::vector<Field> fields = [] {
        std::vector<Field> f = FieldsOf(phone_rows::kNumbers);
        // The panel dials what its keypad has: digits, '*' and '#'; a '-' written out of
        // habit is refused with that, never dropped.
        for (Field& number : f) number.digitsAnd = "*#";
        f.push_back(FieldOf(P::TelRingNum, ids::kRingCount));
        f.push_back(FieldOf(P::TelArmReport, ids::kArmReport));
        f.push_back(FieldOf(P::TelTestTime, ids::kOnlineInterval));
        // The centre knows the panel by four digits: "0123" comes back as it was typed.
        Field centreId = FieldOf(P::TelAlarmId, ids::kCentreId);
        centreId.shownDigits = 4;
        f.push_back(centreId);
        f.push_back(FieldOf(P::TelAlarmAttr, ids::kAlarmTarget));
        f.push_back(FieldOf(P::TelArmAttr, ids::kArmTarget));
        return f;
    }();
    return fields;
}

}  // namespace

PhoneReportEditor::PhoneReportEditor()
    : EditorDialog(PhoneReportEditorTemplate(), ids::kSavedNote) {
    ApplyInputRules(*this, PhoneReportFields());
    OnClicked(ids::kSave, [this] { SaveAndConfirm(); });
}

std::vector<Field> PhoneReportEditor::Fields() { return PhoneReportFields(); }

std::vector<std::string_view> PhoneReportEditor::ParamNames() {
    return ItemNames(PhoneReportFields());
}

bool PhoneReportEditor::OnInitDialog() {
    state_.imagePath = ImagePath();
    LoadFields(*this, PhoneReportFields(), state_);
    MarkUnmodified();
    return true;
}

bool PhoneReportEditor::Save() {
    state_.imagePath = ImagePath();
    return SaveFields(*this, PhoneReportFields(), state_);
}

}  // namespace editors
