// The window of the phone and alarm-centre editor.
#include <string>
#include <vector>

#include "editors/field_rows.h"
#include "editors/phone_report_editor.h"
#include "editors/phone_report_editor_ids.h"
#include "model/param_labels.h"
#include "model/params.h"

namespace editors {

namespace {

using P = model::Param;

namespace ids = phone_report_ids;
using platform::ControlKind;
using platform::DialogTemplate;
using platform::kAlignRight;
using platform::kDigitsOnly;
using platform::kDropDown;

}  // namespace

const DialogTemplate& PhoneReportEditorTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = PhoneReportEditor::kDialogId;
        d.caption = "电话设置";
        d.width = 447;
        using K = ControlKind;
        constexpr int kMargin = 7;

        const size_t numbersFrame = d.controls.size();
        d.Group("电话号码（最多15位数字）", {7, kMargin, 180, 0});
        const int numbersBottom = FlowRows(d, phone_rows::kNumbers,
                                           {.labelX = 15,
                                            .labelW = 49,
                                            .controlX = 66,
                                            .controlW = 111,
                                            .firstY = 22,
                                            .pitch = 17});
        const int bottom = numbersBottom + 8;
        d.controls[numbersFrame].rect.h = bottom - kMargin;
        d.height = bottom + kMargin;

        const std::vector<std::string>& targets = model::ReportTargetItems();

        // Wider, the right-hand frames and the centre choices take the room; the button
        // keeps to the right edge.
        d.Group("远程操作振铃次数（0-9）", {194, 7, 246, 38}).anchor = platform::kStretchWide;
        d.Add(K::ComboBox, ids::kRingCount, "", {204, 22, 40, 120}, kDropDown,
              model::RingCountItems());
        d.Label(HintOf(P::TelRingNum), {250, 24, 80, 10});

        d.Group("中心报警设置", {194, 52, 246, 112}).anchor = platform::kStretchWide;
        d.Label("中心ID号（4位数字）：", {202, 70, 100, 10}, kAlignRight);
        d.Add(K::Edit, ids::kCentreId, "", {304, 68, 50, 13}, kDigitsOnly);
        d.Add(K::CheckBox, ids::kArmReport, std::string(model::LabelOf(P::TelArmReport)),
              {304, 87, 100, 10});
        d.Label(model::FieldLabel(P::TelTestTime), {202, 105, 100, 10}, kAlignRight);
        d.Add(K::Edit, ids::kOnlineInterval, "", {304, 103, 40, 13}, kDigitsOnly);
        d.Label(HintOf(P::TelTestTime), {348, 105, 72, 10});
        d.Label(std::string(model::LabelOf(P::TelAlarmAttr)) + "选择", {202, 124, 100, 10},
                kAlignRight);
        d.Add(K::ComboBox, ids::kAlarmTarget, "", {304, 122, 126, 120}, kDropDown, targets).anchor =
            platform::kStretchWide;
        d.Label(std::string(model::LabelOf(P::TelArmAttr)) + "选择", {202, 143, 100, 10},
                kAlignRight);
        d.Add(K::ComboBox, ids::kArmTarget, "", {304, 141, 126, 120}, kDropDown, targets).anchor =
            platform::kStretchWide;

        // The save button stands at the foot of the numbers' frame.
        d.Add(K::Static, ids::kSavedNote, "", {294, bottom - 15, 42, 10}, kAlignRight).anchor =
            platform::kKeepRight;
        d.Add(K::PushButton, ids::kSave, "保存当前设置", {340, bottom - 20, 100, 20}).anchor =
            platform::kKeepRight;
        return d;
    }();
    return t;
}

}  // namespace editors
