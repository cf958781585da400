#include "editors/system_editor.h"

#include <iterator>

#include "editors/fields.h"
#include "editors/system_editor_ids.h"

namespace editors {

namespace {

namespace S = system_ids;
using K = FieldKind;

// In the order of load and save, which is also the order of the messages of one save.
// The protocol combos store position + 1 and show a stored 0 as their first item.
constexpr Field kSystemFields[] = {
    {.kind = K::Text, .item = "P-PWS", .control = S::kAdminPassword},
    {.kind = K::Number,
     .item = "COMM-ADDR",
     .control = S::kCommAddress,
     .limit = 240,
     .message = "通讯机地址超限！"},
    {.kind = K::Choice,
     .item = "RS232-SPEC",
     .control = S::kRs232Protocol,
     .message = "RS232通讯协议错误!",
     .choiceBase = 1,
     .zeroShowsFirst = true},
    {.kind = K::Flag, .item = "BAT-TRL-EN", .control = S::kBatteryReminder},
    {.kind = K::Ip, .item = "IP-ADDR", .control = S::kPanelIp, .message = "主机IP地址超限！"},
    {.kind = K::Ip, .item = "GATE-ADDR", .control = S::kGateway, .message = "网关地址超限！"},
    {.kind = K::Number,
     .item = "UDP-S-PORT",
     .control = S::kUdpSourcePort,
     .limit = kPortLimit,
     .message = "UDP源端口超限！"},
    {.kind = K::Number,
     .item = "UDP-D-PORT",
     .control = S::kUdpDestPort,
     .limit = kPortLimit,
     .message = "UDP目的端口超限！"},
    {.kind = K::Ip,
     .item = "CENTER1-IP-ADDR",
     .control = S::kCentre1Ip,
     .message = "中心1 IP地址超限！"},
    {.kind = K::Ip,
     .item = "CENTER2-IP-ADDR",
     .control = S::kCentre2Ip,
     .message = "中心2 IP地址超限！"},
    {.kind = K::Choice,
     .item = "IP-CEN-SPEC",
     .col = 0,
     .control = S::kCentre1Protocol,
     .message = "中心1 通讯协议错误!",
     .choiceBase = 1,
     .zeroShowsFirst = true},
    {.kind = K::Choice,
     .item = "IP-CEN-SPEC",
     .col = 1,
     .control = S::kCentre2Protocol,
     .message = "中心2 通讯协议错误!",
     .choiceBase = 1,
     .zeroShowsFirst = true},
    {.kind = K::Ip, .item = "IP-MASK", .control = S::kMask, .message = "掩码超限！"},
    {.kind = K::Text, .item = "P-AL8X", .control = S::kSubHostPassword},
    // Only the first of the eight slots is this editor's; the others keep their bytes.
    {.kind = K::Flag, .item = "PWU-DISARM-EN", .control = S::kOperationDisarm},
};

}  // namespace

SystemEditor::SystemEditor() : EditorDialog(SystemEditorTemplate(), S::kSavedNote) {
    ApplyInputRules(*this, kSystemFields);
    OnClicked(S::kSave, [this] { SaveAndConfirm(); });
    BindPasswordToggle(S::kShowAdminPassword, {S::kAdminPassword});
    BindPasswordToggle(S::kShowSubHostPassword, {S::kSubHostPassword});
}

std::vector<Field> SystemEditor::Fields() {
    return {std::begin(kSystemFields), std::end(kSystemFields)};
}

std::vector<std::string_view> SystemEditor::ParamNames() { return ItemNames(kSystemFields); }

bool SystemEditor::OnInitDialog() {
    state_.imagePath = ImagePath();
    LoadFields(*this, kSystemFields, state_);
    MarkUnmodified();
    return true;
}

bool SystemEditor::Save() {
    state_.imagePath = ImagePath();
    return SaveFields(*this, kSystemFields, state_);
}

}  // namespace editors
