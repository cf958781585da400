// About box.
#include "platform/resources/resources.h"

namespace platform::resources {

// The lambda fills the template on the first call and the local static keeps it, so later calls
// return a reference to that same object without building it again.
const DialogTemplate& AboutDialog() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 100;
        d.caption = "关于配置工具";
        d.width = 235;
        d.height = 55;
        d.Add(ControlKind::Icon, kStaticId, "", {11, 14, 21, 21});
        d.Label("配置工具 3.0 版", {40, 12, 119, 10});
        d.Label("Copyright (C) 2026", {40, 28, 119, 10});
        d.Add(ControlKind::DefPushButton, 1, "确定", {178, 9, 50, 16});
        return d;
    }();
    return t;
}

}  // namespace platform::resources
