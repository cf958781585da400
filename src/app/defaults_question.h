#pragma once
// The question before every parameter of the image goes back to its factory value:
// "确认" (IDOK) resets, "退出" (IDCANCEL) and the close box leave the image alone.

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

const platform::DialogTemplate& DefaultsQuestionTemplate();

class DefaultsQuestion : public platform::Dialog {
  public:
    static constexpr int kDialogId = 138;

    DefaultsQuestion() : Dialog(DefaultsQuestionTemplate()) {}
};

}  // namespace app
