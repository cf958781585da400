#include "app/compare_dialog.h"

#include <algorithm>

#include "model/site.h"
#include "platform/system/folders.h"

namespace app {

using namespace compare_ids;

const platform::DialogTemplate& CompareDialogTemplate() {
    using platform::ControlKind;
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = CompareDialog::kDialogId;
        d.caption = "比较";
        d.width = 420;
        // The smallest it gets: it fits a 1366 x 768 screen at 125 %; larger, the list
        // takes the room.
        d.height = 250;
        d.Label("比较对象（空白为主机记录）：", {10, 10, 120, 10});
        d.Add(ControlKind::Edit, kOtherEdit, "", {132, 8, 220, 14}).anchor = platform::kStretchWide;
        // The default button: Enter in the field compares.
        d.Add(ControlKind::DefPushButton, kRunButton, "比较", {360, 8, 50, 14}).anchor =
            platform::kKeepRight;
        d.Add(ControlKind::PushButton, kChooseSiteButton, "选择站点…", {132, 26, 60, 14});
        d.Add(ControlKind::PushButton, kChooseFileButton, "选择文件…", {198, 26, 60, 14});
        // Each line reads "this site's value → the other's": which side is which.
        d.Add(ControlKind::Static, kSidesLabel, "", {10, 46, 400, 10}).anchor =
            platform::kStretchWide;
        d.Add(ControlKind::Static, kSummaryLabel, "", {10, 58, 400, 10}).anchor =
            platform::kStretchWide;
        // A list scrolls through however many differences there are.
        d.Add(ControlKind::ListView, kLinesList, "", {10, 72, 400, 148}, 0, {kDifferenceHeading})
            .anchor = {0, 0, 1, 1};
        d.Add(ControlKind::PushButton, platform::IDCANCEL, "关闭", {360, 226, 50, 16}).anchor =
            platform::kKeepBottomRight;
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
    // Another site lies beside this one; an image or a record may be this site's own.
    OnClicked(kChooseSiteButton, [this] {
        CompareChosen(ChooseFolder(kChooseSiteTitle, platform::folders::ParentFolder(site_)));
    });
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

std::string CompareSides(const std::string& site, const std::string& other) {
    namespace folders = platform::folders;
    auto siteName = [](const std::string& folder) {
        const std::string name = folders::BaseName(folders::Normalized(folder));
        return name.empty() ? folder : name;
    };
    std::string theirs = kRecordSideName;
    if (!other.empty()) {
        const std::string folder =
            folders::IsDirectory(other) ? other : folders::ParentFolder(other);
        theirs = siteName(folder);
        if (other.ends_with(model::kSiteRecordExtension)) {
            theirs = std::string(kRecordSideName) + "（" + theirs + "）";
        }
    }
    return siteName(site) + " → " + theirs;
}

void CompareDialog::Compare() {
    const std::string other = GetWindowText(kOtherEdit);
    last_ = CompareImage(imagePath_, other.empty() ? recordPath_ : other, other.empty());
    SetWindowText(kSidesLabel, std::string(kSidesPrefix) + CompareSides(site_, other));
    SetWindowText(kSummaryLabel, last_.summary);
    ListClear(kLinesList);
    const size_t shown = std::min(last_.lines.size(), kShownCompareLines);
    for (size_t i = 0; i < shown; ++i)
        ListSetRow(kLinesList, static_cast<int>(i), {last_.lines[i]});
    if (last_.lines.size() > shown) {
        ListSetRow(kLinesList, static_cast<int>(shown),
                   {"……其余 " + std::to_string(last_.lines.size() - shown) + " 项见导出报告"});
    }
}

}  // namespace app
