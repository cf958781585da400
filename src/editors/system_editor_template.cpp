// The window of the system editor.
#include <string>
#include <vector>

#include "editors/field_rows.h"
#include "editors/system_editor.h"
#include "editors/system_editor_ids.h"
#include "model/param_labels.h"
#include "model/params.h"

namespace editors {

namespace {

using P = model::Param;

namespace ids = system_ids;
using platform::ControlKind;
using platform::DialogTemplate;
using platform::kAlignRight;
using platform::kDigitsOnly;
using platform::kDropDown;
using platform::kPassword;

// The panel's network settings and the centres' protocols.
void AddNetwork(DialogTemplate& d) {
    using K = ControlKind;
    // Wider, the frame takes the room and the protocols keep to its right edge.
    d.Group("IP参数设置", {252, 7, 318, 165}).anchor = platform::kStretchWide;
    struct Row {
        int id;
        model::Param param;
        int width;
    };
    const Row rows[] = {{ids::kPanelIp, P::IpAddr, 76},
                        {ids::kGateway, P::GateAddr, 76},
                        {ids::kUdpSourcePort, P::UdpSPort, 40},
                        {ids::kUdpDestPort, P::UdpDPort, 40},
                        {ids::kCentre1Ip, P::Center1IpAddr, 76},
                        {ids::kCentre2Ip, P::Center2IpAddr, 76},
                        {ids::kMask, P::IpMask, 76}};
    for (int i = 0; i < 7; ++i) {
        d.Label(model::FieldLabel(rows[i].param), {260, 26 + i * 20, 76, 10}, kAlignRight);
        d.Add(K::Edit, rows[i].id, "", {338, 24 + i * 20, rows[i].width, 13});
    }
    const std::vector<std::string>& protocols = model::CentreProtocolItems();
    d.Label(model::FieldLabel(P::IpCenSpec, 0), {418, 106, 68, 10}, kAlignRight).anchor =
        platform::kKeepRight;
    d.Add(K::ComboBox, ids::kCentre1Protocol, "", {488, 104, 72, 100}, kDropDown, protocols)
        .anchor = platform::kKeepRight;
    d.Label(model::FieldLabel(P::IpCenSpec, 1), {418, 126, 68, 10}, kAlignRight).anchor =
        platform::kKeepRight;
    d.Add(K::ComboBox, ids::kCentre2Protocol, "", {488, 124, 72, 100}, kDropDown, protocols)
        .anchor = platform::kKeepRight;
}

}  // namespace

const DialogTemplate& SystemEditorTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = SystemEditor::kDialogId;
        d.caption = "系统相关设置";
        d.width = 577;
        d.height = 230;
        using K = ControlKind;

        d.Group("管理员密码", {7, 7, 238, 36});
        d.Label("密码：", {15, 24, 26, 10}, kAlignRight);
        d.Add(K::Edit, ids::kAdminPassword, "", {43, 22, 60, 13}, kDigitsOnly | kPassword);
        d.Label(HintOf(P::PPws), {107, 24, 66, 10});
        d.Add(K::CheckBox, ids::kShowAdminPassword, "显示密码", {176, 24, 60, 10});

        d.Group("与中心软件连接的通讯机地址", {7, 50, 238, 36});
        d.Label("地址：", {15, 67, 26, 10}, kAlignRight);
        d.Add(K::Edit, ids::kCommAddress, "", {43, 65, 60, 13}, kDigitsOnly);
        d.Label(HintOf(P::CommAddr), {107, 67, 60, 10});

        d.Group("RS232与监控中心通讯协议", {7, 93, 238, 36});
        d.Add(K::ComboBox, ids::kRs232Protocol, "", {43, 108, 100, 100}, kDropDown,
              model::Rs232ProtocolItems());

        d.Group("通讯口下接系列总线小主机统一撤布防密码", {7, 136, 238, 48});
        d.Label("密码：", {15, 153, 26, 10}, kAlignRight);
        d.Add(K::Edit, ids::kSubHostPassword, "", {43, 151, 60, 13}, kDigitsOnly | kPassword);
        d.Add(K::CheckBox, ids::kShowSubHostPassword, "显示密码", {108, 153, 60, 10});
        d.Label(HintOf(P::PAl8x), {43, 169, 150, 10});

        d.Group("电池故障提醒", {7, 191, 115, 32});
        d.Add(K::CheckBox, ids::kBatteryReminder, std::string(model::LabelOf(P::BatTrlEn)),
              {15, 207, 100, 10});
        d.Group("操作密码权限", {130, 191, 115, 32});
        d.Add(K::CheckBox, ids::kOperationDisarm, std::string(model::LabelOf(P::PwuDisarmEn)),
              {138, 207, 100, 10});

        AddNetwork(d);

        d.Add(K::Static, ids::kSavedNote, "", {424, 208, 42, 10}, kAlignRight).anchor =
            platform::kKeepRight;
        d.Add(K::PushButton, ids::kSave, "保存当前设置", {470, 203, 100, 20}).anchor =
            platform::kKeepRight;
        return d;
    }();
    return t;
}

}  // namespace editors
