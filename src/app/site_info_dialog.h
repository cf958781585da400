#pragma once
// 站点信息: the site card's fields (用户名称, 地址, 联系人, 联系电话, 合同号, 安装单位,
// 技术员, 备注), each in an edit of its own; 确定 keeps them as a version of the site.

#include "model/site_card.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

namespace site_info_ids {
// The edit of field f is kFirstEdit + its place in model::kCardFields.
inline constexpr int kFirstEdit = 1501;
}  // namespace site_info_ids

const platform::DialogTemplate& SiteInfoDialogTemplate();

class SiteInfoDialog : public platform::Dialog {
  public:
    static constexpr int kDialogId = 151;

    SiteInfoDialog(model::SiteCard card, bool readOnly);
    // The card as the fields held it at 确定.
    const model::SiteCard& Card() const { return card_; }

  protected:
    bool OnInitDialog() override;
    void OnOK() override;

  private:
    model::SiteCard card_;
    bool readOnly_;
};

}  // namespace app
