#pragma once
// The About box, opened from the main window's system menu.

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

// The About entry of the main window's system menu.
inline constexpr const char* kAboutMenuText = "关于配置工具(&A)...";
inline constexpr int kAboutMenuCommand = 16;

const platform::DialogTemplate& AboutBoxTemplate();

class AboutBox : public platform::Dialog {
  public:
    static constexpr int kDialogId = 100;

    AboutBox() : Dialog(AboutBoxTemplate()) {}
};

}  // namespace app
