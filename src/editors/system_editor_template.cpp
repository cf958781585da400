// The window of the system editor.
#include <algorithm>
#include <iterator>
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

constexpr int kTop = 7;
constexpr int kMargin = 7;

// The panel's own network as a reader takes it in (its address, the gateway and the mask,
// then its ports), then each centre's address with its protocol beside it. The controls go
// into the template in that order, which is the order Tab takes.
constexpr FieldRow kPanelRows[] = {{P::IpAddr, 0, ids::kPanelIp},
                                   {P::GateAddr, 0, ids::kGateway},
                                   {P::IpMask, 0, ids::kMask},
                                   {P::UdpSPort, 0, ids::kUdpSourcePort, 40},
                                   {P::UdpDPort, 0, ids::kUdpDestPort, 40}};
constexpr FieldRow kCentreRows[][1] = {{{P::Center1IpAddr, 0, ids::kCentre1Ip}},
                                       {{P::Center2IpAddr, 0, ids::kCentre2Ip}}};
constexpr FieldRow kProtocolRows[][1] = {{{P::IpCenProtocol, 0, ids::kCentre1Protocol}},
                                         {{P::IpCenProtocol, 1, ids::kCentre2Protocol}}};

// The panel's network settings and the centres' addresses and protocols; returns the
// frame's bottom.
int AddNetwork(DialogTemplate& d) {
    // Wider, the frame takes the room and the protocols keep to its right edge.
    const size_t frame = d.controls.size();
    d.Group("IP参数设置", {252, kTop, 318, 0}).anchor = platform::kStretchWide;
    const RowFlow addresses{.labelX = 260,
                            .labelW = 76,
                            .controlX = 338,
                            .controlW = 76,
                            .firstY = kTop + 17,
                            .pitch = 20};
    int rowsBottom = FlowRows(d, kPanelRows, addresses);
    for (size_t c = 0; c < std::size(kCentreRows); ++c) {
        RowFlow centre = addresses;
        centre.firstY = RowTop(addresses, static_cast<int>(std::size(kPanelRows) + c));
        rowsBottom = FlowRows(d, kCentreRows[c], centre);
        // The protocol stands beside its centre's address.
        FlowRows(d, kProtocolRows[c],
                 {.kind = ControlKind::ComboBox,
                  .style = kDropDown,
                  .labelX = 418,
                  .labelW = 68,
                  .controlX = 488,
                  .controlW = 72,
                  .controlH = 100,
                  .firstY = centre.firstY,
                  .pitch = addresses.pitch,
                  .anchor = platform::kKeepRight});
    }
    const int bottom = rowsBottom + 15;
    d.controls[frame].rect.h = bottom - kTop;
    return bottom;
}

}  // namespace

const DialogTemplate& SystemEditorTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = SystemEditor::kDialogId;
        d.caption = "系统相关设置";
        d.width = 577;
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

        constexpr platform::Rect kLastFrame{7, 191, 115, 32};
        d.Group("电池故障提醒", kLastFrame);
        d.Add(K::CheckBox, ids::kBatteryReminder, std::string(model::LabelOf(P::BatTrlEn)),
              {15, 207, 100, 10});
        d.Group("操作密码权限", {130, 191, 115, 32});
        d.Add(K::CheckBox, ids::kOperationDisarm, std::string(model::LabelOf(P::PwuDisarmEn)),
              {138, 207, 100, 10});

        const int networkBottom = AddNetwork(d);

        // The save button stands at the foot of the taller column.
        const int bottom = std::max(kLastFrame.y + kLastFrame.h, networkBottom);
        d.Add(K::Static, ids::kSavedNote, "", {424, bottom - 15, 42, 10}, kAlignRight).anchor =
            platform::kKeepRight;
        d.Add(K::PushButton, ids::kSave, "保存当前设置", {470, bottom - 20, 100, 20}).anchor =
            platform::kKeepRight;
        d.height = bottom + kMargin;
        return d;
    }();
    return t;
}

}  // namespace editors
