// The printer editor.
#include "platform/resources/resources.h"

namespace platform::resources {

// The template is made on the first call and the same object is returned from then on.
const DialogTemplate& PrintDialog() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 136;
        d.caption = "打印机设置";
        d.width = 200;
        d.height = 158;
        using K = ControlKind;

        d.Group("打印机选项", {7, 7, 186, 74});
        const char* options[] = {"打印机允许", "报警打印允许", "故障打印允许", "操作打印允许"};
        // The boxes take 1086 to 1089, just below the interval field's 1090, so a fifth option
        // could not simply be added to the array. The last box ends at y = 64 + 10 = 74, inside
        // the group's lower edge at 81.
        for (int i = 0; i < 4; ++i) {
            d.Add(K::CheckBox, 1086 + i, options[i], {17, 22 + i * 14, 120, 10});
        }

        d.Group("打印机定时在线测试", {7, 88, 186, 36});
        d.Label("测试时间间隔：", {15, 105, 58, 10}, kAlignRight);
        d.Add(K::Edit, 1090, "", {75, 103, 40, 13}, kDigitsOnly);
        d.Label("（0-999小时）", {119, 105, 66, 10});

        d.Add(K::PushButton, 1091, "保存当前设置", {93, 131, 100, 20});
        return d;
    }();
    return t;
}

}  // namespace platform::resources
