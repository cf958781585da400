// The window of the keypad editor.
#include <algorithm>
#include <string>
#include <vector>

#include "editors/field_rows.h"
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

constexpr int kMargin = 7;
constexpr int kSettingsTop = 7;

// The rows of each frame of the settings. A frame is as tall as its rows need, and the
// frames of the settings all as tall as the tallest; the devices stand below them.
constexpr RowFlow kPasswordFlow{.style = platform::kDigitsOnly | platform::kPassword,
                                .labelX = 132,
                                .labelW = 50,
                                .controlX = 184,
                                .controlW = 80,
                                .firstY = kSettingsTop + 12,
                                .pitch = 18};
constexpr RowFlow kTimeFlow{.style = platform::kDigitsOnly,
                            .labelX = 289,
                            .labelW = 44,
                            .controlX = 335,
                            .controlW = 40,
                            .hintX = 379,
                            .hintW = 50,
                            .firstY = kSettingsTop + 15,
                            .pitch = 22};
// Wider, the follow flags and the save button keep to the right edge. The window is as
// narrow as its texts allow, so that at 125 % in a Chinese UI font it scrolls down only,
// not sideways as well.
constexpr RowFlow kFollowFlow{.kind = ControlKind::CheckBox,
                              .controlX = 454,
                              .controlW = 117,
                              .controlH = 10,
                              .firstY = kSettingsTop + 17,
                              .pitch = 18,
                              .anchor = platform::kKeepRight};

// Keypad selector, device count, passwords, times, follow flags and the save button;
// returns the bottom of the settings.
int AddSettings(DialogTemplate& d) {
    using K = ControlKind;
    d.Group("选择键盘", {7, kSettingsTop, 110, 40});
    d.Add(K::ComboBox, ids::kKeypadSelector, "", {17, kSettingsTop + 15, 90, 150},
          platform::kDropDown, model::KeypadNames());

    d.Group("自动选择设备个数", {7, kSettingsTop + 46, 110, 40});
    std::vector<std::string> counts;
    for (int n = 0; n <= ids::kDevices; ++n) counts.push_back(std::to_string(n));
    d.Add(K::ComboBox, ids::kDeviceCount, "", {17, kSettingsTop + 61, 90, 150}, platform::kDropDown,
          counts);
    const int selectorsBottom = kSettingsTop + 86;

    // The frames are put first and sized once their rows are in.
    const size_t passwordFrame = d.controls.size();
    d.Group("密码（最多6位数字）", {124, kSettingsTop, 150, 0});
    const int passwordsEnd = FlowRows(d, keypad_rows::kPasswords, kPasswordFlow);
    d.Add(K::CheckBox, ids::kShowPasswords, "显示密码", {184, passwordsEnd + 8, 70, 10});
    const int passwordsBottom = passwordsEnd + 8 + 10 + kMargin;

    const size_t timeFrame = d.controls.size();
    d.Group("键盘时间参数", {281, kSettingsTop, 156, 0});
    const int timesBottom = FlowRows(d, keypad_rows::kTimes, kTimeFlow) + 14;

    const size_t followFrame = d.controls.size();
    d.Group("该键盘跟随其他键盘报警", {444, kSettingsTop, 137, 0}).anchor = platform::kKeepRight;
    const int followBottom = FlowRows(d, keypad_rows::kFollow, kFollowFlow) + 13;
    d.controls[followFrame].rect.h = followBottom - kSettingsTop;

    const int bottom = std::max({selectorsBottom, passwordsBottom, timesBottom, followBottom + 28});
    d.controls[passwordFrame].rect.h = bottom - kSettingsTop;
    d.controls[timeFrame].rect.h = bottom - kSettingsTop;

    d.Add(K::Static, ids::kSavedNote, "", {444, bottom - 15, 38, 10}).anchor = platform::kKeepRight;
    d.Add(K::PushButton, ids::kSave, "保存当前配置", {486, bottom - 20, 95, 20}).anchor =
        platform::kKeepRight;
    return bottom;
}

// One check box per terminal device, ten to a row, in a frame from top down to bottom: the
// window keeps its size, so rows the settings take above come out of the spacing of the
// device rows (15 units, less where the frame is shorter). A larger window spreads the rows
// and columns evenly over the frame, which follows the window's edges.
void AddDevices(DialogTemplate& d, int top, int bottom) {
    constexpr int kColumns = 10;
    constexpr int kRows = (ids::kDevices + kColumns - 1) / kColumns;
    constexpr int kFirstRow = 16;  // from the frame's top: below its caption
    constexpr int kBoxHeight = 10;
    constexpr int kBelowLast = 12;  // from the last row's box to the frame's bottom
    constexpr int kPitch = 15;
    const int height = bottom - top;
    const int pitch =
        std::min(kPitch, (height - kFirstRow - kBoxHeight - kBelowLast) / (kRows - 1));
    d.Group("键盘含有的设备设置（选中含有的设备）", {7, top, 574, height}).anchor = {0, 0, 1, 1};
    for (int dev = 0; dev < ids::kDevices; ++dev) {
        const int col = dev % kColumns;
        const int row = dev / kColumns;
        const int width = dev == 127 ? 130 : 55;
        const double x = static_cast<double>(col) / kColumns;
        const double y = static_cast<double>(row) / kRows;
        d.Add(ControlKind::CheckBox, ids::DeviceCheckId(dev), DeviceCaption(dev),
              {17 + col * 55, top + kFirstRow + row * pitch, width, kBoxHeight})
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
        const int settingsBottom = AddSettings(d);
        // The size the editor keeps, which shows whole at 100 % in a Chinese UI font: rows
        // added to the settings come out of the devices' spacing, not out of the screen.
        d.height = 325;
        AddDevices(d, settingsBottom + kMargin, d.height - kMargin);
        return d;
    }();
    return t;
}

}  // namespace editors
