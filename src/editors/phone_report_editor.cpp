#include "editors/phone_report_editor.h"

#include <vector>

#include "editors/fields.h"
#include "editors/phone_report_editor_ids.h"

namespace editors {

namespace {

namespace ids = phone_report_ids;

const std::vector<Field>& PhoneReportFields() {
    using K = FieldKind;
    static const std::vector<Field> fields = [] {
        std::vector<Field> f;
        for (int slot = 0; slot < ids::kNumbers; ++slot) {
            f.push_back({.kind = K::Text,
                         .item = "TEL-NUM",
                         .col = static_cast<uint32_t>(slot),
                         .control = ids::kFirstNumber + slot});
        }
        f.push_back({.kind = K::Choice,
                     .item = "TEL-RING-NUM",
                     .control = ids::kRingCount,
                     .message = "振铃次数错误!"});
        f.push_back({.kind = K::Flag, .item = "TEL-ARM-REPORT", .control = ids::kArmReport});
        f.push_back({.kind = K::Number,
                     .item = "TEL-TEST-TIME",
                     .control = ids::kOnlineInterval,
                     .limit = kThreeDigitLimit,
                     .message = "在线上报中心3时间间隔超限！"});
        f.push_back({.kind = K::Number,
                     .item = "TEL-ALARM-ID",
                     .control = ids::kCentreId,
                     .limit = 10000,
                     .message = "中心ID号超限！"});
        f.push_back({.kind = K::Choice,
                     .item = "TEL-ALARM-ATTR",
                     .control = ids::kAlarmTarget,
                     .message = "报警上报中心错误!",
                     .choiceBase = 1});
        f.push_back({.kind = K::Choice,
                     .item = "TEL-ARM-ATTR",
                     .control = ids::kArmTarget,
                     .message = "撤布防上报中心错误!",
                     .choiceBase = 1});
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
