/*
 * Lists how the site's image differs from a panel record, another image or the factory values, and
 * copies ticked differences into the site. Compare reads the field and replaces last_, side_,
 * ticked_ and itemKeys_ together, so one index means the same difference in last_.lines,
 * last_.differences, ticked_ and itemKeys_. Ticking changes only ticked_ and redraws through
 * ShowRows. CopyTicked hands the ticked elements to CopyIntoSite and compares again, so the list
 * then shows what still differs.
 */
#include "app/compare_dialog.h"

#include <algorithm>

#include "app/site_copy.h"
#include "model/site.h"
#include "platform/system/folders.h"

namespace app {

using namespace compare_ids;

const platform::DialogTemplate& CompareDialogTemplate() {
    using platform::ControlKind;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for each dialog made from it.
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
        d.Add(ControlKind::PushButton, kFactoryButton, documents::kFactoryText, {264, 26, 50, 14});
        // Each line reads "this site's value → the other's": which side is which.
        d.Add(ControlKind::Static, kSidesLabel, "", {10, 46, 400, 10}).anchor =
            platform::kStretchWide;
        d.Add(ControlKind::Static, kSummaryLabel, "", {10, 58, 400, 10}).anchor =
            platform::kStretchWide;
        // A list scrolls through however many differences there are.
        d.Add(ControlKind::ListView, kLinesList, "", {10, 72, 400, 148}, 0,
              {kDifferenceHeading, kItemHeading, kTickHeading})
            .anchor = {0, 0, 1, 1};
        // The list above grows with the dialog, so these buttons move down with the bottom edge
        // instead of being covered.
        constexpr platform::Anchor kKeepBottomLeft{0, 1, 0, 1};
        d.Add(ControlKind::PushButton, kTickSelectedButton, "勾选所选", {10, 226, 50, 16}).anchor =
            kKeepBottomLeft;
        d.Add(ControlKind::PushButton, kTickItemButton, "勾选同项", {64, 226, 50, 16}).anchor =
            kKeepBottomLeft;
        d.Add(ControlKind::PushButton, kTickAllButton, "全部勾选", {118, 226, 50, 16}).anchor =
            kKeepBottomLeft;
        d.Add(ControlKind::PushButton, kTickNoneButton, "全部不选", {172, 226, 50, 16}).anchor =
            kKeepBottomLeft;
        d.Add(ControlKind::PushButton, kCopyButton, "复制到本站点", {232, 226, 70, 16}).anchor =
            kKeepBottomLeft;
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

// Stores the paths and connects the buttons; the first comparison waits for OnInitDialog. The
// handlers capture this, so the dialog must stay where it was constructed.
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
    // The factory values go through the field like a path, so Compare has one place to read what
    // is meant.
    OnClicked(kFactoryButton, [this] { CompareChosen(documents::kFactoryText); });
    OnClicked(kTickSelectedButton, [this] { Tick(ListSelection(kLinesList), false); });
    // The true widens the tick from the selected rows to every difference with the same item key.
    OnClicked(kTickItemButton, [this] { Tick(ListSelection(kLinesList), true); });
    OnClicked(kTickAllButton, [this] { TickAll(true); });
    OnClicked(kTickNoneButton, [this] { TickAll(false); });
    OnClicked(kCopyButton, [this] { CopyTicked(); });
    // Opening a row ticks it, or takes its tick back.
    On(platform::Notify::Activate, kLinesList,
       [this] { Tick({ListActivatedRow(kLinesList)}, false); });
}

// What was chosen goes into the field, where it can still be read and changed.
void CompareDialog::CompareChosen(const std::string& path) {
    // An empty field means the panel record, so writing an empty choice there would switch the
    // comparison; field and list stay as they are instead.
    if (path.empty()) return;
    SetWindowText(kOtherEdit, path);
    Compare();
}

bool CompareDialog::OnInitDialog() {
    // The field is created empty, so the dialog opens on the comparison with recordPath_.
    Compare();
    return true;
}

// Names both sides from the path text and a directory check, without reading an image. A record in
// a folder named South becomes "主机记录（South）", while an image there is just "South".
std::string CompareSides(const std::string& site, const std::string& other) {
    namespace folders = platform::folders;
    auto siteName = [](const std::string& folder) {
        const std::string name = folders::BaseName(folders::Normalized(folder));
        // A path with no base name is shown as given, so its side of the arrow does not go blank.
        return name.empty() ? folder : name;
    };
    std::string theirs = kRecordSideName;
    // Accepts the word shown in the field as well as the one Compare passes on; either must be
    // caught before the text is taken for a path.
    if (other == documents::kFactoryText || other == documents::kFactoryWord) {
        theirs = documents::kFactoryText;
    } else if (!other.empty()) {
        // Whatever is not a directory counts as a file and is named by its folder, even when
        // nothing exists at that path.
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
    // The field names the factory values as the button does, in the window's words.
    const std::string side = other.empty()                      ? recordPath_
                             : other == documents::kFactoryText ? documents::kFactoryWord
                                                                : other;
    // The last argument is true only for an empty field; a record named by its path is compared as
    // another side.
    last_ = CompareImage(imagePath_, side, other.empty());
    // Empty stands for the site's own record here, not recordPath_, so side_ keeps the meaning the
    // field had.
    side_ = other.empty() ? "" : side;
    SetWindowText(kSidesLabel, std::string(kSidesPrefix) + CompareSides(site_, other));
    SetWindowText(kSummaryLabel, last_.summary);
    // Ticks are indexes into the former differences; kept, they would mark other parameters for
    // copying.
    ticked_.assign(last_.differences.size(), false);
    itemKeys_.clear();
    for (const documents::Difference& d : last_.differences) {
        // The first element stands for the whole difference. Without an element or a known key an
        // empty string is stored, so itemKeys_ keeps one entry per difference.
        const char* key = d.after.elements.empty() ? nullptr : ItemKeyOf(d.after.elements[0].name);
        itemKeys_.emplace_back(key ? key : "");
    }
    ShowRows();
}

void CompareDialog::ShowRows() {
    ListClear(kLinesList);
    // With 1200 lines, rows 0 to 999 show differences and row 1000 says that 200 more remain. Each
    // line needs its entry in itemKeys_ and ticked_.
    const size_t shown = std::min(last_.lines.size(), kShownCompareLines);
    for (size_t i = 0; i < shown; ++i) {
        ListSetRow(kLinesList, static_cast<int>(i),
                   {last_.lines[i], ItemLabelOf(itemKeys_[i]), ticked_[i] ? kTickMark : ""});
    }
    if (last_.lines.size() > shown) {
        ListSetRow(kLinesList, static_cast<int>(shown),
                   {"……其余 " + std::to_string(last_.lines.size() - shown) + " 项见导出报告"});
    }
    // Only an image's values can be copied: a record holds what the panel took, not a
    // configuration, and may not know them.
    const bool copyable = !readOnly_ && !last_.otherBytes.empty() && !last_.differences.empty();
    for (int id : {kTickSelectedButton, kTickItemButton, kTickAllButton, kTickNoneButton})
        EnableWindow(id, copyable);
    // Copying also needs a tick, so whatever changes ticked_ has to call ShowRows afterwards or
    // this button goes stale.
    EnableWindow(kCopyButton,
                 copyable && std::find(ticked_.begin(), ticked_.end(), true) != ticked_.end());
}

// A row ticks, or unticks when every row meant is ticked already; byItem means every
// difference of the rows' items.
void CompareDialog::Tick(const std::vector<int>& rows, bool byItem) {
    // Checked here as well as on the buttons, because opening a row reaches this method without a
    // button.
    if (last_.otherBytes.empty() || readOnly_) return;
    std::vector<size_t> meant;
    for (int row : rows) {
        if (row < 0 || static_cast<size_t>(row) >= ticked_.size()) continue;
        if (!byItem) {
            meant.push_back(static_cast<size_t>(row));
            continue;
        }
        // Runs over all differences, not just the listed rows, so an item's differences past the
        // display limit are ticked too.
        for (size_t i = 0; i < ticked_.size(); ++i) {
            if (itemKeys_[i] == itemKeys_[static_cast<size_t>(row)]) meant.push_back(i);
        }
    }
    if (meant.empty()) return;
    // Decided before anything changes. Of three rows with one unticked, all three become ticked;
    // the next call unticks all three. Two selected rows of one item put an index in meant twice,
    // which does no harm because the value is set, not flipped.
    const bool all =
        std::all_of(meant.begin(), meant.end(), [this](size_t i) { return ticked_[i]; });
    for (size_t i : meant) ticked_[i] = !all;
    // Read before ShowRows clears the list and put back after it, so the same rows can be ticked
    // again at once.
    const std::vector<int> selection = ListSelection(kLinesList);
    ShowRows();
    ListSetSelection(kLinesList, selection);
}

// Covers every difference of the comparison, including those past the display limit, and
// CopyTicked will take them.
void CompareDialog::TickAll(bool ticked) {
    ticked_.assign(ticked_.size(), ticked);
    ShowRows();
}

void CompareDialog::CopyTicked() {
    std::vector<documents::ElementRef> elements;
    for (size_t i = 0; i < ticked_.size(); ++i) {
        if (!ticked_[i]) continue;
        // One difference may span several elements; all of them are copied together.
        const auto& e = last_.differences[i].after.elements;
        elements.insert(elements.end(), e.begin(), e.end());
    }
    if (elements.empty()) return;
    const std::string source =
        side_ == documents::kFactoryWord ? std::string(documents::kFactoryText) : side_;
    // Copies the bytes held since the last comparison, not what the field names now, so the
    // installer gets the values that were listed.
    const CopyResult result = CopyIntoSite(site_, last_.otherBytes, elements, source, false);
    // A history message does not stop the copy's result from being handled; only a failure does,
    // and it leaves ticks, list and copied_ untouched.
    if (!result.historyMessage.empty()) MessageBox(result.historyMessage);
    if (!result.failure.empty()) {
        MessageBox(result.failure);
        return;
    }
    // Each refused value is said with its field's message, as an editor's save says it.
    for (const std::string& refusal : result.refused) MessageBox(refusal);
    copied_ += result.changed.size();
    // The field may have been edited since the comparison; restoring its source makes the next
    // Compare run against the side just copied from.
    SetWindowText(kOtherEdit, side_ == documents::kFactoryWord ? documents::kFactoryText : side_);
    Compare();
    // Set after Compare, which writes the summary label itself; last_.summary is by now the new
    // comparison's.
    SetWindowText(kSummaryLabel,
                  CopiedText(result.changed.size(), result.refused.size()) + "；" + last_.summary);
}

// The refused part appears only when something was refused: 3 and 0 give "已复制 3 项".
std::string CopiedText(size_t changed, size_t refused) {
    std::string text = "已复制 " + std::to_string(changed) + " 项";
    if (refused > 0) text += "，" + std::to_string(refused) + " 项无法存储";
    return text;
}

}  // namespace app
