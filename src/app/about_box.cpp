#include "app/about_box.h"

#include <string>

#include "app/version.h"

namespace app {

const platform::DialogTemplate& AboutBoxTemplate() {
    using platform::ControlKind;
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = AboutBox::kDialogId;
        d.caption = "关于配置工具";
        d.width = 265;
        d.height = 87;
        d.Add(ControlKind::Icon, platform::kStaticId, "", {11, 14, 21, 21});
        d.Label(std::string("配置工具 ") + kVersion + " 版", {40, 12, 160, 10});
        d.Label("Copyright (C) 2026", {40, 28, 160, 10});
        // The licence text itself ships beside the program (share/doc, the zip) and in the
        // sources, under the name each system's package gives it.
        d.Label(std::string("按 MIT 许可证发布，见 ") + kLicenseFile + " 文件", {40, 44, 160, 10});
        d.Label(std::string("问题反馈: ") + kSupportContact, {40, 60, 160, 10});
        d.Add(ControlKind::DefPushButton, platform::IDOK, "确定", {208, 9, 50, 16});
        return d;
    }();
    return t;
}

}  // namespace app
