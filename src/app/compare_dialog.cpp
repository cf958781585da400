#include "app/compare_dialog.h"

namespace app {

using namespace compare_ids;

const platform::DialogTemplate& CompareDialogTemplate() {
    using platform::ControlKind;
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = CompareDialog::kDialogId;
        d.caption = "比较";
        d.width = 420;
        d.height = 300;
        d.Label("比较对象（空白为主机记录）：", {10, 10, 120, 10});
        d.Add(ControlKind::Edit, kOtherEdit, "", {132, 8, 220, 14});
        d.Add(ControlKind::PushButton, kRunButton, "比较", {360, 8, 50, 14});
        d.Add(ControlKind::Static, kSummaryLabel, "", {10, 30, 400, 10});
        d.Add(ControlKind::Static, kLinesLabel, "", {10, 44, 400, 226}, platform::kMultiLine);
        d.Add(ControlKind::DefPushButton, platform::IDOK, "关闭", {360, 276, 50, 16});
        return d;
    }();
    return t;
}

CompareDialog::CompareDialog(std::string imagePath, std::string recordPath)
    : Dialog(CompareDialogTemplate()),
      imagePath_(std::move(imagePath)),
      recordPath_(std::move(recordPath)) {
    OnClicked(kRunButton, [this] { Compare(); });
}

bool CompareDialog::OnInitDialog() {
    Compare();
    return true;
}

void CompareDialog::Compare() {
    const std::string other = GetWindowText(kOtherEdit);
    last_ = CompareImage(imagePath_, other.empty() ? recordPath_ : other, other.empty());
    SetWindowText(kSummaryLabel, last_.summary);
    std::string shown;
    for (size_t i = 0; i < last_.lines.size() && i < kShownCompareLines; ++i) {
        shown += last_.lines[i] + "\n";
    }
    if (last_.lines.size() > kShownCompareLines) {
        shown +=
            "……其余 " + std::to_string(last_.lines.size() - kShownCompareLines) + " 项见导出报告";
    }
    SetWindowText(kLinesLabel, shown);
}

}  // namespace app
