#include "app/defaults_question.h"

#include "platform/system/folders.h"
#include "platform/system/path.h"

namespace app {

const platform::DialogTemplate& DefaultsQuestionTemplate() {
    using platform::ControlKind;
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = DefaultsQuestion::kDialogId;
        d.caption = "缺省确认";
        d.width = 227;
        d.height = 117;
        d.font = "System";
        d.pointSize = 10;
        d.Label("注意：按\"确认\"后所有参数缺省！", {18, 12, 191, 12}, platform::kAlignCenter);
        // Two lines: a folder deep in a share is long.
        d.Add(ControlKind::Static, defaults_ids::kSiteLabel, "", {18, 30, 191, 24},
              platform::kMultiLine);
        d.Label("按\"退出\"取消操作", {18, 60, 191, 12}, platform::kAlignCenter);
        // One Enter must not reset every parameter: "退出" is the default button, and it
        // comes first so that it also holds the focus when the question opens (the first
        // control takes it; a focused push button is what Enter presses).
        d.Add(ControlKind::DefPushButton, platform::IDCANCEL, "退出", {123, 86, 54, 18});
        d.Add(ControlKind::PushButton, platform::IDOK, "确认", {50, 86, 54, 18});
        return d;
    }();
    return t;
}

std::string DefaultsSiteText(const std::string& folder) {
    const std::string name = platform::folders::BaseName(folder);
    const std::string shown = platform::SystemPath(folder).Shown();
    if (name.empty() || name == shown) return "站点：" + shown;
    return "站点：" + name + "（" + shown + "）";
}

bool DefaultsQuestion::OnInitDialog() {
    if (!site_.empty()) SetWindowText(defaults_ids::kSiteLabel, DefaultsSiteText(site_));
    return true;
}

}  // namespace app
