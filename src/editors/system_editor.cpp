#include "editors/system_editor.h"

#include <iterator>

#include "editors/fields.h"
#include "editors/system_editor_ids.h"

namespace editors {

namespace {

namespace S = system_ids;
using P = model::Param;

// In the order of load and save, which is also the order of the messages of one save.
// The protocol combos store position + 1 and show a stored 0 as their first item.
const Field kSystemFields[] = {
    FieldOf(P::PPws, S::kAdminPassword),
    FieldOf(P::CommAddr, S::kCommAddress),
    FieldOf(P::Rs232Protocol, S::kRs232Protocol),
    FieldOf(P::BatTrlEn, S::kBatteryReminder),
    FieldOf(P::IpAddr, S::kPanelIp),
    FieldOf(P::GateAddr, S::kGateway),
    FieldOf(P::UdpSPort, S::kUdpSourcePort),
    FieldOf(P::UdpDPort, S::kUdpDestPort),
    FieldOf(P::Center1IpAddr, S::kCentre1Ip),
    FieldOf(P::Center2IpAddr, S::kCentre2Ip),
    FieldOf(P::IpCenProtocol, S::kCentre1Protocol, 0, 0),
    FieldOf(P::IpCenProtocol, S::kCentre2Protocol, 0, 1),
    FieldOf(P::IpMask, S::kMask),
    FieldOf(P::PAl8x, S::kSubHostPassword),
    // Only the first of the eight slots is this editor's; the others keep their bytes.
    FieldOf(P::PwuDisarmEn, S::kOperationDisarm),
};

}  // namespace

// The base class gets the template first, because the body then addresses controls by the numbers
// that template defines. The two password toggles are bound separately, so each check box governs
// just its own edit.
SystemEditor::SystemEditor() : EditorDialog(SystemEditorTemplate(), S::kSavedNote) {
    ApplyInputRules(*this, kSystemFields);
    OnClicked(S::kSave, [this] { SaveAndConfirm(); });
    BindPasswordToggle(S::kShowAdminPassword, {S::kAdminPassword});
    BindPasswordToggle(S::kShowSubHostPassword, {S::kSubHostPassword});
}

std::vector<Field> SystemEditor::Fields() {
    return std::vector<Field>(std::begin(kSystemFields), std::end(kSystemFields));
}

// The names come from the same table that load and save use, so a new row is reported here without
// a second list to maintain.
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
