#pragma once
// 应用模板 (from 站点总览): a template site's items copied into the selected sites. It asks
// for the template site and the items, shows how many parameters change in each site (and
// which values a site cannot store) before anything is changed, applies, each site
// remembering the template for those items, and then offers the changed-only write of the
// selected sites. Nothing goes to a panel from here: the overview writes if the installer
// says so.

#include <string>
#include <vector>

#include "app/site_copy.h"
#include "app/site_lease.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_template.h"

namespace app {

namespace apply_template_ids {
inline constexpr int kTemplateEdit = 1601;  // the template site's folder
inline constexpr int kChooseButton = 1602;  // "选择站点…"
inline constexpr int kAllItemsButton = 1603;
inline constexpr int kPreviewButton = 1604;  // counts what would change, changes nothing
inline constexpr int kApplyButton = 1605;
inline constexpr int kSiteList = 1606;  // a row a selected site
inline constexpr int kSummaryLabel = 1607;
inline constexpr int kFirstItemCheck = 1610;  // one a item box, in the item table's order
}  // namespace apply_template_ids

const platform::DialogTemplate& ApplyTemplateTemplate();

inline constexpr const char* kChooseTemplateTitle = "选择模板站点";
inline constexpr const char* kNoTemplateMessage = "请先选择模板站点。";
inline constexpr const char* kNoItemsMessage = "请至少勾选一项。";
inline constexpr const char* kTemplateIsTargetText = "模板站点本身，不复制";
// "已把模板应用到 3 个站点。现在写入所选站点（只写已修改部分）吗？"
std::string WriteAfterTemplateQuestion(size_t sites);

class ApplyTemplateDialog : public platform::Dialog {
  public:
    static constexpr int kDialogId = 162;

    // sites: the folders selected in the overview; root: where the chooser starts.
    ApplyTemplateDialog(std::vector<std::string> sites, std::string root);

    void UseLeaseSystem(LeaseSystem system) { leases_ = std::move(system); }
    // Once closed: whether the installer asked for the changed-only write of the sites,
    // and whether any site was changed (the overview reads them again).
    bool WriteNow() const { return writeNow_; }
    bool Applied() const { return applied_; }

  protected:
    bool OnInitDialog() override;

  private:
    std::vector<std::string> CheckedItems() const;
    // Copies (or, for a trial, counts) into every site; false when nothing could start.
    bool Run(bool trial);

    std::vector<std::string> sites_;
    std::string root_;
    LeaseSystem leases_ = SystemLeaseSystem();
    bool writeNow_ = false;
    bool applied_ = false;
    size_t appliedSites_ = 0;  // by the last application
};

}  // namespace app
