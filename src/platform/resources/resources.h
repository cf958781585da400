#pragma once
// The tool's dialog resources, one function per dialog number.

#include "platform/dialog_template.h"

namespace platform::resources {

const DialogTemplate& AboutDialog();       // 100
const DialogTemplate& MainDialog();        // 102
const DialogTemplate& DefaultCfgDialog();  // 138

// String resource 101: the About entry of the main window's system menu.
inline constexpr const char* kAboutMenuText = "关于配置工具(&A)...";
inline constexpr int kAboutMenuCommand = 16;

}  // namespace platform::resources
