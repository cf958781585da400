// The keypad editor.
#include <string>

#include "platform/resources/resources.h"

namespace platform::resources {

namespace {

// The device check boxes are numbered around the controls that were there first: they
// skip 1067 to 1074 and 1142.
int DeviceBoxId(int dev) {
    // Device 15 gets 1066 and device 16 gets 1075, past the first gap. Device 82 gets 1141 and
    // device 83 gets 1143, because 1142 is the combo box for the number of devices. Device 127
    // ends the run at 1187.
    if (dev < 16) return 1051 + dev;
    if (dev < 83) return 1059 + dev;
    return 1060 + dev;
}

// Numbers below 10 are padded to two digits, so device 7 reads 设备07, while 10 and above stay as
// they are. Device 127 has a caption of its own and returns before the padding.
std::string DeviceCaption(int dev) {
    if (dev == 127) return "主机本身自带防区（设备127）";
    std::string number = std::to_string(dev);
    if (dev < 10) number.insert(0, "0");
    return "设备" + number;
}

}  // namespace

// Built on the first call and shared by reference afterwards.
const DialogTemplate& KeypadDialog() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 132;
        d.caption = "键盘相关配置";
        d.width = 602;
        d.height = 325;
        using K = ControlKind;

        d.Group("选择键盘", {7, 7, 110, 40});
        d.Add(K::ComboBox, 1047, "", {17, 22, 90, 150}, kDropDown,
              {"主键盘", "从键盘1", "从键盘2", "从键盘3", "从键盘4", "从键盘5", "从键盘6",
               "从键盘7"});

        d.Group("自动选择设备个数", {7, 53, 110, 40});
        std::vector<std::string> counts;
        // Both ends are included, which gives 129 entries, and the index of an entry equals the
        // number it shows.
        for (int n = 0; n <= 128; ++n) counts.push_back(std::to_string(n));
        d.Add(K::ComboBox, 1142, "", {17, 68, 90, 150}, kDropDown, counts);

        d.Group("密码（最多6位数字）", {124, 7, 150, 86});
        const char* passwords[] = {"编程密码：", "操作密码1：", "操作密码2："};
        for (int i = 0; i < 3; ++i) {
            d.Label(passwords[i], {132, 24 + i * 22, 50, 10}, kAlignRight);
            d.Add(K::Edit, 1044 + i, "", {184, 22 + i * 22, 80, 13}, kDigitsOnly | kPassword);
        }

        d.Group("键盘时间参数", {281, 7, 170, 86});
        struct Time {
            int id;
            const char* label;
        };
        // These ids have a gap between 1049 and 1068, so each is paired with its label instead of
        // being counted up from a base as the password fields are.
        const Time times[] = {{1049, "报警时间："}, {1068, "退出延时："}, {1069, "进入延时："}};
        for (int i = 0; i < 3; ++i) {
            d.Label(times[i].label, {289, 24 + i * 22, 44, 10}, kAlignRight);
            d.Add(K::Edit, times[i].id, "", {335, 22 + i * 22, 40, 13}, kDigitsOnly);
            d.Label("(0-999秒)", {379, 24 + i * 22, 64, 10});
        }

        d.Group("该键盘跟随其他键盘报警", {458, 7, 137, 58});
        d.Add(K::CheckBox, 1050, "键盘跟随报警允许", {468, 24, 117, 10});
        d.Add(K::CheckBox, 1070, "键盘跟随操作允许", {468, 42, 117, 10});
        d.Add(K::PushButton, 1067, "保存当前配置", {458, 73, 137, 20});

        d.Group("键盘含有的设备设置（选中含有的设备）", {7, 100, 588, 218});
        // Ten devices to a row make 13 rows, the last holding only 120 to 127. Device 127 lands in
        // column 7 and row 12, at x = 416 and y = 296. With no neighbour to its right it can be
        // 130 wide for its long caption, where the others must stay within the column step of 57.
        for (int dev = 0; dev < 128; ++dev) {
            int col = dev % 10;
            int row = dev / 10;
            int width = dev == 127 ? 130 : 55;
            d.Add(K::CheckBox, DeviceBoxId(dev), DeviceCaption(dev),
                  {17 + col * 57, 116 + row * 15, width, 10});
        }
        return d;
    }();
    return t;
}

}  // namespace platform::resources
