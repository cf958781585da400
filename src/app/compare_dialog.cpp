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
        // The default button: Enter in the field compares.
        d.Add(ControlKind::DefPushButton, kRunButton, "比较", {360, 8, 50, 14});
        d.Add(ControlKind::PushButton, kChooseSiteButton, "选择站点…", {132, 26, 60, 14});
        d.Add(ControlKind::PushButton, kChooseFileButton, "选择文件…", {198, 26, 60, 14});
        d.Add(ControlKind::Static, kSummaryLabel, "", {10, 46, 400, 10});
        d.Add(ControlKind::Static, kLinesLabel, "", {10, 60, 400, 210}, platform::kMultiLine);
        d.Add(ControlKind::PushButton, platform::IDCANCEL, "关闭", {360, 276, 50, 16});
        return d;
    }();
    return t;
}

namespace {
constexpr const char* kChooseSiteTitle = "选择要比较的站点";
constexpr const char* kChooseFileTitle = "选择要比较的配置文件或主机记录";
constexpr const char* kComparePattern =
    "配置文件或主机记录 (*.pel *.panel);;配置文件 (*.pel);;主机记录 (*.panel);;所有文件 (*)";
}  // namespace

CompareDialog::CompareDialog(std::string imagePath, std::string recordPath, std::string site)
    : Dialog(CompareDialogTemplate()),
      imagePath_(std::move(imagePath)),
      recordPath_(std::move(recordPath)),
      site_(std::move(site)) {
    OnClicked(kRunButton, [this] { Compare(); });
    OnClicked(kChooseSiteButton,
              [this] { CompareChosen(ChooseFolder(kChooseSiteTitle, site_)); });
    OnClicked(kChooseFileButton,
              [this] { CompareChosen(ChooseFile(kChooseFileTitle, site_, kComparePattern)); });
}

// What was chosen goes into the field, where it can still be read and changed.
void CompareDialog::CompareChosen(const std::string& path) {
    if (path.empty()) return;
    SetWindowText(kOtherEdit, path);
    Compare();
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
