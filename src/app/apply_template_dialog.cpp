/*
 * Lays out the template dialog and copies the checked items of one template site into each
 * selected site. Preview and apply both go through Run, which differs only in the trial flag it
 * passes on and in what it records. A row of the site list stands for the entry of sites_ with the
 * same index, from OnInitDialog through every run. After a real application the dialog may close
 * with a request to write, which the caller reads from its flags.
 */
#include "app/apply_template_dialog.h"

#include <algorithm>

#include "app/item_boxes.h"
#include "documents/diff.h"
#include "model/text_rules.h"
#include "platform/system/folders.h"

namespace app {

using namespace apply_template_ids;
using platform::ControlKind;
namespace folders = platform::folders;

namespace {

constexpr int kItemColumns = 3;
// Follows the item table, so the check boxes, the layout and CheckedItems grow with it.
constexpr int kItemCount = static_cast<int>(std::size(kItemBoxes));

}  // namespace

const platform::DialogTemplate& ApplyTemplateTemplate() {
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = ApplyTemplateDialog::kDialogId;
        d.caption = "应用模板";
        d.width = 440;
        d.height = 300;
        d.Label("模板站点：", {8, 10, 44, 10}, platform::kAlignRight);
        d.Add(ControlKind::Edit, kTemplateEdit, "", {54, 8, 300, 14}).anchor =
            platform::kStretchWide;
        d.Add(ControlKind::PushButton, kChooseButton, "选择站点…", {362, 8, 70, 14}).anchor =
            platform::kKeepRight;
        // Rounds up so that a part-filled last row gets its space: 7 boxes in 3 columns give (7 +
        // 2) / 3 = 3 rows.
        const int rows = (kItemCount + kItemColumns - 1) / kItemColumns;
        d.Group("复制的配置项", {8, 28, 424, 16 + rows * 12});
        for (int i = 0; i < kItemCount; ++i) {
            const int col = i % kItemColumns;
            const int row = i / kItemColumns;
            d.Add(ControlKind::CheckBox, kFirstItemCheck + i, kItemBoxes[i].label,
                  {16 + col * 138, 40 + row * 12, 130, 10});
        }
        // Everything below the group moves down with the rows. With 3 rows y is 86, and the list
        // starts at 120 with height 148, so its bottom stays at 268, above the close button at
        // 276.
        const int y = 28 + 16 + rows * 12 + 6;
        d.Add(ControlKind::PushButton, kAllItemsButton, "全选", {8, y, 50, 14});
        d.Add(ControlKind::PushButton, kPreviewButton, "计算改变", {64, y, 60, 14});
        d.Add(ControlKind::PushButton, kApplyButton, "应用", {130, y, 50, 14});
        d.Add(ControlKind::Static, kSummaryLabel, "", {8, y + 20, 424, 10}).anchor =
            platform::kStretchWide;
        d.Add(ControlKind::ListView, kSiteList, "", {8, y + 34, 424, 268 - (y + 34)}, 0,
              {"站点", "改变参数", "无法存储", "说明"})
            .anchor = {0, 0, 1, 1};
        d.Add(ControlKind::PushButton, platform::IDCANCEL, "关闭", {372, 276, 60, 16}).anchor =
            platform::kKeepBottomRight;
        return d;
    }();
    return t;
}

std::string WriteAfterTemplateQuestion(size_t sites) {
    return "已把模板应用到 " + std::to_string(sites) +
           " 个站点。现在写入所选站点（只写已修改部分）吗？";
}

ApplyTemplateDialog::ApplyTemplateDialog(std::vector<std::string> sites, std::string root)
    : Dialog(ApplyTemplateTemplate()), sites_(std::move(sites)), root_(std::move(root)) {
    OnClicked(kChooseButton, [this] {
        const std::string chosen = ChooseFolder(kChooseTemplateTitle, root_);
        if (!chosen.empty()) SetWindowText(kTemplateEdit, chosen);
    });
    OnClicked(kAllItemsButton, [this] {
        for (int i = 0; i < kItemCount; ++i) SetCheck(kFirstItemCheck + i, true);
    });
    OnClicked(kPreviewButton, [this] { Run(true); });
    OnClicked(kApplyButton, [this] {
        // Run also returns true when every site was skipped or failed, so the count is tested too:
        // without it the question could offer to write 0 sites.
        if (!Run(false) || appliedSites_ == 0) return;
        if (AskYesNo(WriteAfterTemplateQuestion(appliedSites_))) {
            writeNow_ = true;
            // Closes only on a yes. After a no the dialog stays open for another run, and applied_
            // still tells the caller that sites have changed.
            EndDialog(platform::IDOK);
        }
    });
}

bool ApplyTemplateDialog::OnInitDialog() {
    for (size_t row = 0; row < sites_.size(); ++row) {
        const auto below = folders::RelativeBelow(sites_[row], root_);
        // A site that has no path relative to root_ is shown by its full path.
        ListSetRow(kSiteList, static_cast<int>(row), {below ? *below : sites_[row]});
    }
    return true;
}

std::vector<std::string> ApplyTemplateDialog::CheckedItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < kItemCount; ++i) {
        // A box's id is kFirstItemCheck plus its index in kItemBoxes, the same sum the template
        // used. The key collected here, not the label, is what CopyItemsInto receives.
        if (GetCheck(kFirstItemCheck + i)) items.emplace_back(kItemBoxes[i].cliKey);
    }
    return items;
}

// The checks come first and end the run before any site is touched. After them a problem with one
// site is written in its row and the loop goes on, so true means the sites were gone through, not
// that any changed.
bool ApplyTemplateDialog::Run(bool trial) {
    const std::string typed = GetWindowText(kTemplateEdit);
    if (typed.empty()) {
        MessageBox(kNoTemplateMessage);
        SetFocus(kTemplateEdit);
        return false;
    }
    const std::vector<std::string> items = CheckedItems();
    if (items.empty()) {
        MessageBox(kNoItemsMessage);
        return false;
    }
    if (!model::TextCodecAvailable()) {
        MessageBox(model::kTextCodecMissingMessage);
        return false;
    }
    const std::string templateSite = folders::Normalized(typed);
    // Read once, before the loop, so that every site is given the same template bytes.
    const auto bytes = documents::ReadImageOrSite(templateSite);
    if (!bytes) {
        MessageBox(documents::SideProblemText(documents::SideProblem::Unreadable, templateSite));
        return false;
    }
    size_t parameters = 0;
    size_t refused = 0;
    // Counts this run only, so a preview leaves it at 0; applied_ is never reset, since a change
    // made by an earlier run still matters to the caller.
    appliedSites_ = 0;
    for (size_t row = 0; row < sites_.size(); ++row) {
        const std::string& site = sites_[row];
        // The row is set whole, so the name is carried over from column 0 and the other cells
        // start blank, dropping the results of the run before.
        std::vector<std::string> cells = {ListCell(kSiteList, static_cast<int>(row), 0), "", "",
                                          ""};
        // Both sides are compared in normalized form, so the match does not hang on how the path
        // was typed.
        if (folders::Normalized(site) == templateSite) {
            cells[3] = kTemplateIsTargetText;
        } else if (const std::string lease = LeaseRefusal(site, leases_); !lease.empty()) {
            // A site another window shows is not changed under it.
            cells[3] = lease;
        } else {
            const CopyResult r =
                CopyItemsInto(site, *bytes, items, templateSite, templateSite, trial);
            if (!r.historyMessage.empty()) MessageBox(r.historyMessage);
            if (!r.failure.empty()) {
                // A failed site keeps blank counts and adds nothing to the totals or to
                // appliedSites_.
                cells[3] = r.failure;
            } else {
                cells[1] = std::to_string(r.changed.size());
                cells[2] = std::to_string(r.refused.size());
                std::string said;
                // Joins the refusals with a separator between them only: "A" and "B" become "A；B".
                for (const std::string& line : r.refused) said += (said.empty() ? "" : "；") + line;
                cells[3] = said;
                parameters += r.changed.size();
                refused += r.refused.size();
                if (!trial) {
                    applied_ = true;
                    // Counts sites copied without failure, even one where no parameter changed.
                    ++appliedSites_;
                }
            }
        }
        ListSetRow(kSiteList, static_cast<int>(row), std::move(cells));
    }
    // A trial with 12 changes and 2 refusals reads "将改变 12 个参数，2 个值无法存储（尚未改变任何站点）"; with no
    // refusals the middle part is left out.
    SetWindowText(kSummaryLabel,
                  (trial ? "将改变 " : "已改变 ") + std::to_string(parameters) + " 个参数" +
                      (refused ? "，" + std::to_string(refused) + " 个值无法存储" : std::string()) +
                      (trial ? "（尚未改变任何站点）" : ""));
    return true;
}

}  // namespace app
