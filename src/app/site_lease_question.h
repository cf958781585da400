#pragma once
// The question when the site to open is held by another window: "只读打开" (IDOK) opens it
// to look at, with saves and writes locked; "取消" (IDCANCEL), the default, and the close
// box leave it alone.

#include <string>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

const platform::DialogTemplate& SiteLeaseQuestionTemplate();

class SiteLeaseQuestion : public platform::Dialog {
  public:
    static constexpr int kDialogId = 152;
    static constexpr int kTextLabel = 1001;
    static constexpr const char* kReadOnlyButtonText = "只读打开";

    explicit SiteLeaseQuestion(std::string text)
        : Dialog(SiteLeaseQuestionTemplate()), text_(std::move(text)) {}

  protected:
    bool OnInitDialog() override {
        SetWindowText(kTextLabel, text_);
        return true;
    }

  private:
    std::string text_;
};

}  // namespace app
