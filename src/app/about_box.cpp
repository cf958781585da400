#include "app/about_box.h"

namespace app {

const platform::DialogTemplate& AboutBoxTemplate() {
    using platform::ControlKind;
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = AboutBox::kDialogId;
        d.caption = "关于配置工具";
        d.width = 235;
        d.height = 55;
        d.Add(ControlKind::Icon, platform::kStaticId, "", {11, 14, 21, 21});
        d.Label("配置工具 3.0 版", {40, 12, 119, 10});
        d.Label("Copyright (C) 2026", {40, 28, 119, 10});
        d.Add(ControlKind::DefPushButton, platform::IDOK, "确定", {178, 9, 50, 16});
        return d;
    }();
    return t;
}

}  // namespace app
