/*
 * Edits the telephone settings through a single field list that both load and save walk.
 * OnInitDialog fills the controls from the stored parameters, and the save button writes them
 * back. Both pass the same state_, so the save knows how the load went.
 */
#include "editors/tel_dlg.h"

#include <vector>

#include "editors/fields.h"
#include "platform/resources/resources.h"

namespace {

// The list is built at run time because the number slots come from a loop. The static local keeps
// it for later calls, so load and save see the same fields in the same order.
const std::vector<editors::Field>& TelFields() {
    using K = editors::FieldKind;
    static const std::vector<editors::Field> fields = [] {
        std::vector<editors::Field> f;
        // Slot n pairs column n of TEL-NUM with edit kFirstNumber + n, so slot 10 is control 1078,
        // right before kRingCount at 1079. More slots would run into that number.
        for (int slot = 0; slot < CTelDlg::kNumbers; ++slot) {
            f.push_back({.kind = K::Text,
                         .item = "TEL-NUM",
                         .col = static_cast<uint32_t>(slot),
                         .control = CTelDlg::kFirstNumber + slot});
        }
        f.push_back({.kind = K::Choice,
                     .item = "TEL-RING-NUM",
                     .control = CTelDlg::kRingCount,
                     .message = "振铃次数错误!"});
        f.push_back({.kind = K::Flag, .item = "TEL-ARM-REPORT", .control = CTelDlg::kArmReport});
        f.push_back({.kind = K::Number,
                     .item = "TEL-TEST-TIME",
                     .control = CTelDlg::kOnlineInterval,
                     .limit = 1000,
                     .message = "在线上报中心3时间间隔超限！"});
        f.push_back({.kind = K::Number,
                     .item = "TEL-ALARM-ID",
                     .control = CTelDlg::kCentreId,
                     .limit = 10000,
                     .message = "中心ID号超限！"});
        // With a base of 1 the first item is stored as 1; the ring count above sets no base and
        // keeps the default.
        f.push_back({.kind = K::Choice,
                     .item = "TEL-ALARM-ATTR",
                     .control = CTelDlg::kAlarmTarget,
                     .message = "报警上报中心错误!",
                     .choiceBase = 1});
        f.push_back({.kind = K::Choice,
                     .item = "TEL-ARM-ATTR",
                     .control = CTelDlg::kArmTarget,
                     .message = "撤布防上报中心错误!",
                     .choiceBase = 1});
        return f;
    }();
    return fields;
}

}  // namespace

CTelDlg::CTelDlg() : Dialog(platform::resources::TelDialog()) {
    OnClicked(kSave, [this] { editors::SaveFields(*this, TelFields(), state_); });
}

bool CTelDlg::OnInitDialog() {
    editors::LoadFields(*this, TelFields(), state_);
    return true;
}
