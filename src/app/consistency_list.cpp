/*
 * Shows the findings of a check the caller supplies and hands the chosen one back to the caller.
 * Fill runs the check and lists check_.findings in order, so a row number is an index into them;
 * GoToSelected relies on that and fills again once goTo_ returns.
 */
#include "app/consistency_list.h"

#include <string>
#include <utility>

#include "app/consistency_list_ids.h"

namespace app {

namespace {

namespace ids = consistency_ids;

}  // namespace

ConsistencyList::ConsistencyList(bool beforeWrite, std::function<SiteCheck()> check,
                                 std::function<void(const documents::Finding&)> goTo)
    : Dialog(beforeWrite ? ConsistencyBeforeWriteTemplate() : ConsistencyListTemplate()),
      beforeWrite_(beforeWrite),
      make_(std::move(check)),
      goTo_(std::move(goTo)) {
    OnClicked(ids::kGoButton, [this] { GoToSelected(); });
    OnActivate(ids::kFindingList, [this] { GoToSelected(); });
    OnClicked(ids::kRecheckButton, [this] { Fill(); });
    OnClicked(ids::kWriteAnywayButton, [this] { EndDialog(platform::IDOK); });
    OnSelChange(ids::kFindingList, [this] {
        EnableWindow(ids::kGoButton, !ListSelection(ids::kFindingList).empty());
    });
}

bool ConsistencyList::OnInitDialog() {
    Fill();
    return true;
}

void ConsistencyList::Fill() {
    check_ = make_ ? make_() : SiteCheck{};
    std::vector<std::vector<std::string>> rows;
    for (const documents::Finding& f : check_.findings) rows.push_back({f.subject, f.text});
    ListSetRows(ids::kFindingList, std::move(rows));
    std::string summary;
    // Asked first, since an unread image with no findings would otherwise be reported as "未发现问题。".
    if (!check_.imageRead) {
        summary = check_.problem;
    } else if (check_.findings.empty()) {
        summary = kNoFindingsText;
    } else {
        summary = (beforeWrite_ ? std::string(kBeforeWriteText) + "  " : std::string()) + "共 " +
                  std::to_string(check_.findings.size()) + " 处问题。";
    }
    SetWindowText(ids::kSummary, summary);
    // Selects the first row only when nothing is selected, so 转到 has a target at once and an
    // existing selection is kept.
    if (!check_.findings.empty() && ListSelection(ids::kFindingList).empty()) {
        ListSetSelection(ids::kFindingList, {0});
    }
    EnableWindow(ids::kGoButton, !ListSelection(ids::kFindingList).empty());
}

void ConsistencyList::GoToSelected() {
    const std::vector<int> rows = ListSelection(ids::kFindingList);
    if (rows.empty() || rows.front() >= static_cast<int>(check_.findings.size())) return;
    // A copy, so the finding given to goTo_ does not depend on check_, which Fill replaces.
    const documents::Finding finding = check_.findings[static_cast<size_t>(rows.front())];
    if (goTo_) goTo_(finding);
    Fill();
}

}  // namespace app
