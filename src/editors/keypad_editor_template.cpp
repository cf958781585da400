// The window of the keypad editor.
#include <string>
#include <vector>

#include "editors/keypad_editor.h"
#include "editors/keypad_editor_ids.h"
#include "model/param_labels.h"
#include "model/params.h"

namespace editors {

namespace {

using P = model::Param;

namespace ids = keypad_ids;
using platform::ControlKind;
using platform::DialogTemplate;

std::string DeviceCaption(int dev) {
    if (dev == 127) return "主机本身自带防区（设备127）";
    std::string number = std::to_string(dev);
    if (dev < 10) number.insert(0, "0");
    return "设备" + number;
}

// Keypad selector, device count, passwords, times, follow flags and the save button.
void AddSettings(DialogTemplate& d) {
    using K = ControlKind;
    d.Group("选择键盘", {7, 7, 110, 40});
    d.Add(K::ComboBox, ids::kKeypadSelector, "", {17, 22, 90, 150}, platform::kDropDown,
          model::KeypadNames());

    d.Group("自动选择设备个数", {7, 53, 110, 40});
    std::vector<std::string> counts;
    for (int n = 0; n <= ids::kDevices; ++n) counts.push_back(std::to_string(n));
    d.Add(K::ComboBox, ids::kDeviceCount, "", {17, 68, 90, 150}, platform::kDropDown, counts);

    d.Group("密码（最多6位数字）", {124, 7, 150, 86});
    const std::string passwords[] = {model::FieldLabel(P::PPwp), model::FieldLabel(P::PPwu, 0),
                                     model::FieldLabel(P::PPwu, 1)};
    const int passwordIds[] = {ids::kProgramPassword, ids::kOperationPassword1,
                               ids::kOperationPassword2};
    for (int i = 0; i < 3; ++i) {
        d.Label(passwords[i], {132, 21 + i * 18, 50, 10}, platform::kAlignRight);
        d.Add(K::Edit, passwordIds[i], "", {184, 19 + i * 18, 80, 13},
              platform::kDigitsOnly | platform::kPassword);
    }
    d.Add(K::CheckBox, ids::kShowPasswords, "显示密码", {184, 76, 70, 10});

    d.Group("键盘时间参数", {281, 7, 156, 86});
    struct Time {
        int id;
        model::Param param;
    };
    const Time times[] = {{ids::kAlarmTime, P::AlarmTime},
                          {ids::kExitTime, P::ExitTime},
                          {ids::kEnterTime, P::EnterTime}};
    for (int i = 0; i < 3; ++i) {
        d.Label(model::FieldLabel(times[i].param), {289, 24 + i * 22, 44, 10},
                platform::kAlignRight);
        d.Add(K::Edit, times[i].id, "", {335, 22 + i * 22, 40, 13}, platform::kDigitsOnly);
        d.Label("(0-999秒)", {379, 24 + i * 22, 50, 10});
    }

    // Wider, the follow flags and the save button keep to the right edge. The window is
    // as narrow as its texts allow, so that at 125 % in a Chinese UI font it scrolls down
    // only, not sideways as well.
    d.Group("该键盘跟随其他键盘报警", {444, 7, 137, 58}).anchor = platform::kKeepRight;
    d.Add(K::CheckBox, ids::kFollowAlarm, std::string(model::LabelOf(P::FollowAlarm)),
          {454, 24, 117, 10})
        .anchor = platform::kKeepRight;
    d.Add(K::CheckBox, ids::kFollowOperation, std::string(model::LabelOf(P::FollowOpt)),
          {454, 42, 117, 10})
        .anchor = platform::kKeepRight;
    d.Add(K::Static, ids::kSavedNote, "", {444, 78, 38, 10}).anchor = platform::kKeepRight;
    d.Add(K::PushButton, ids::kSave, "保存当前配置", {486, 73, 95, 20}).anchor =
        platform::kKeepRight;
}

// One check box per terminal device, ten to a row. A larger window spreads the rows and
// columns evenly over the frame, which follows the window's edges.
void AddDevices(DialogTemplate& d) {
    constexpr int kColumns = 10;
    constexpr int kRows = (ids::kDevices + kColumns - 1) / kColumns;
    d.Group("键盘含有的设备设置（选中含有的设备）", {7, 100, 574, 218}).anchor = {0, 0, 1, 1};
    for (int dev = 0; dev < ids::kDevices; ++dev) {
        const int col = dev % kColumns;
        const int row = dev / kColumns;
        const int width = dev == 127 ? 130 : 55;
        const double x = static_cast<double>(col) / kColumns;
        const double y = static_cast<double>(row) / kRows;
        d.Add(ControlKind::CheckBox, ids::DeviceCheckId(dev), DeviceCaption(dev),
              {17 + col * 55, 116 + row * 15, width, 10})
            .anchor = {x, y, x, y};
    }
}

}  // namespace

const DialogTemplate& KeypadEditorTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = KeypadEditor::kDialogId;
        d.caption = "键盘相关配置";
        d.width = 588;
        d.height = 325;
        AddSettings(d);
        AddDevices(d);
        return d;
    }();
    return t;
}

}  // namespace editors
