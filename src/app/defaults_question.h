#pragma once
// The question before every parameter of the image goes back to its factory value:
// "确认" (IDOK) resets, "退出" (IDCANCEL) and the close box leave the image alone. It names
// the site whose image it resets, so that a second window on another site is not reset by
// a question read for the first.

#include <string>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

namespace defaults_ids {
inline constexpr int kSiteLabel = 1001;  // "站点：…"
}

const platform::DialogTemplate& DefaultsQuestionTemplate();

// "站点：北区/1号楼（/home/installer/北区/1号楼）": the site's name, then where it is.
std::string DefaultsSiteText(const std::string& folder);

class DefaultsQuestion : public platform::Dialog {
  public:
    static constexpr int kDialogId = 138;

    explicit DefaultsQuestion(std::string site = {})
        : Dialog(DefaultsQuestionTemplate()), site_(std::move(site)) {}

  protected:
    bool OnInitDialog() override;

  private:
    std::string site_;
};

}  // namespace app
