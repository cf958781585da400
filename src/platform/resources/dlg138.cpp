// Confirmation before every parameter is reset to its factory value.
#include "platform/resources/resources.h"

namespace platform::resources {

// Filled once on the first call, then shared by reference.
const DialogTemplate& DefaultCfgDialog() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 138;
        d.caption = "缺省确认";
        d.width = 187;
        d.height = 93;
        d.font = "System";
        d.pointSize = 10;
        d.Label("注意：按\"确认\"后所有参数缺省！", {18, 16, 151, 12}, kAlignCenter);
        d.Label("按\"退出\"取消操作", {18, 36, 151, 12}, kAlignCenter);
        // The confirming button is the default one. The pair is centred in the dialog's width: 30
        // + 54 + 19 + 54 + 30 = 187.
        d.Add(ControlKind::DefPushButton, 1, "确认", {30, 64, 54, 18});
        d.Add(ControlKind::PushButton, 2, "退出", {103, 64, 54, 18});
        return d;
    }();
    return t;
}

}  // namespace platform::resources
