// The window of the phone and alarm-centre editor.
#include <string>
#include <vector>

#include "editors/phone_report_editor.h"
#include "editors/phone_report_editor_ids.h"

namespace editors {

namespace {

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
        d.height = 220;
        using K = ControlKind;

        d.Group("电话号码（最多15位数字）", {7, 7, 180, 206});
        const char* numbers[] = {"中心号码1：", "中心号码2：", "中心号码3：", "用户号码1：",
                                 "用户号码2：", "用户号码3：", "用户号码4：", "用户号码5：",
                                 "用户号码6：", "用户号码7：", "用户号码8："};
        for (int i = 0; i < ids::kNumbers; ++i) {
            d.Label(numbers[i], {15, 24 + i * 17, 49, 10}, kAlignRight);
            d.Add(K::Edit, ids::kFirstNumber + i, "", {66, 22 + i * 17, 111, 13}, kDigitsOnly);
        }

        const std::vector<std::string> targets = {
            "1:仅上报到中心1", "2:仅上报到中心2", "3:上报到中心1和中心2",
            "4:上报到中心1，中心2备用", "5:上报到中心2，中心1备用"};

        // Wider, the right-hand frames and the centre choices take the room; the button
        // keeps to the right edge.
        d.Group("远程操作振铃次数（0-9）", {194, 7, 246, 38}).anchor = platform::kStretchWide;
        d.Add(K::ComboBox, ids::kRingCount, "", {204, 22, 40, 120}, kDropDown,
              {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
        d.Label("（0为禁止操作）", {250, 24, 80, 10});

        d.Group("中心报警设置", {194, 52, 246, 112}).anchor = platform::kStretchWide;
        d.Label("中心ID号（4位数字）：", {202, 70, 100, 10}, kAlignRight);
        d.Add(K::Edit, ids::kCentreId, "", {304, 68, 50, 13}, kDigitsOnly);
        d.Add(K::CheckBox, ids::kArmReport, "撤布防上报允许", {304, 87, 100, 10});
        d.Label("在线上报中心3时间间隔：", {202, 105, 100, 10}, kAlignRight);
        d.Add(K::Edit, ids::kOnlineInterval, "", {304, 103, 40, 13}, kDigitsOnly);
        d.Label("小时（0-999）", {348, 105, 72, 10});
        d.Label("报警上报到中心选择", {202, 124, 100, 10}, kAlignRight);
        d.Add(K::ComboBox, ids::kAlarmTarget, "", {304, 122, 126, 120}, kDropDown, targets)
            .anchor = platform::kStretchWide;
        d.Label("撤布防上报到中心选择", {202, 143, 100, 10}, kAlignRight);
        d.Add(K::ComboBox, ids::kArmTarget, "", {304, 141, 126, 120}, kDropDown, targets)
            .anchor = platform::kStretchWide;

        d.Add(K::Static, ids::kSavedNote, "", {294, 198, 42, 10}, kAlignRight).anchor =
            platform::kKeepRight;
        d.Add(K::PushButton, ids::kSave, "保存当前设置", {340, 193, 100, 20}).anchor =
            platform::kKeepRight;
        return d;
    }();
    return t;
}

}  // namespace editors
