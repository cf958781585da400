#include "app/defaults_question.h"

namespace app {

const platform::DialogTemplate& DefaultsQuestionTemplate() {
    using platform::ControlKind;
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = DefaultsQuestion::kDialogId;
        d.caption = "缺省确认";
        d.width = 187;
        d.height = 93;
        d.font = "System";
        d.pointSize = 10;
        d.Label("注意：按\"确认\"后所有参数缺省！", {18, 16, 151, 12}, platform::kAlignCenter);
        d.Label("按\"退出\"取消操作", {18, 36, 151, 12}, platform::kAlignCenter);
        // One Enter must not reset every parameter: "退出" is the default button, and it
        // comes first so that it also holds the focus when the question opens (the first
        // control takes it; a focused push button is what Enter presses).
        d.Add(ControlKind::DefPushButton, platform::IDCANCEL, "退出", {103, 64, 54, 18});
        d.Add(ControlKind::PushButton, platform::IDOK, "确认", {30, 64, 54, 18});
        return d;
    }();
    return t;
}

}  // namespace app
