/*
 * Drives the dialog that lists a site's versions and compares, restores or labels the selected
 * one. Load alone fills history_ and rows_, and the other methods go from the selected row through
 * rows_ to a version number and then to history_, so list, combo box and rows_ must be filled in
 * the same order. ShowChanges and Compare both build lines of text and hand them to ShowLines,
 * which owns the lower list and the summary. Restore and AddLabel change the stored history
 * through the callback or the documents functions and then call Load again.
 */
#include "app/history_dialog.h"

#include <algorithm>

#include "app/main_window_ids.h"
#include "documents/diff.h"
#include "documents/site_versions.h"
#include "download/panel_record.h"

namespace app {

using namespace history_ids;

namespace {
// As 比较: a list this long is enough to read; the command line's diff has them all.
constexpr size_t kShownLines = 1000;
// Both lists share the window's height and meet at 0.5, where the row of controls between them is
// anchored, so these values have to change together.
constexpr platform::Anchor kUpperHalf{0, 0, 1, 0.5};
constexpr platform::Anchor kMiddle{0, 0.5, 0, 0.5};
constexpr platform::Anchor kMiddleWide{0, 0.5, 1, 0.5};
constexpr platform::Anchor kLowerHalf{0, 0.5, 1, 1};

std::string VersionName(int number) { return "第 " + std::to_string(number) + " 版"; }
}  // namespace

const platform::DialogTemplate& HistoryDialogTemplate() {
    using platform::ControlKind;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for the base class constructor and later callers.
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = HistoryDialog::kDialogId;
        d.caption = "站点历史";
        d.width = 520;
        d.height = 290;
        d.Label("版本（最新的在前）：", {10, 8, 200, 10});
        // The columns come from kHistoryColumns, and Load writes its seven cells in that order: a
        // column added or moved there needs the same change in Load.
        d.Add(ControlKind::ListView, kVersionsList, "", {10, 20, 500, 118}, 0,
              std::vector<std::string>(std::begin(kHistoryColumns), std::end(kHistoryColumns)))
            .anchor = kUpperHalf;
        d.Label("比较对象：", {10, 147, 42, 10}).anchor = kMiddle;
        d.Add(ControlKind::ComboBox, kCompareWithBox, "", {54, 145, 100, 200}).anchor = kMiddle;
        d.Add(ControlKind::PushButton, kCompareButton, "比较", {160, 144, 46, 15}).anchor = kMiddle;
        d.Add(ControlKind::PushButton, kRestoreButton, "恢复此版本", {214, 144, 60, 15}).anchor =
            kMiddle;
        d.Label("标签：", {284, 147, 28, 10}).anchor = kMiddle;
        d.Add(ControlKind::Edit, kLabelEdit, "", {314, 145, 80, 14}).anchor = kMiddle;
        d.Add(ControlKind::PushButton, kLabelButton, "加标签", {400, 144, 46, 15}).anchor = kMiddle;
        d.Add(ControlKind::Static, kSummaryLabel, "", {10, 166, 500, 10}).anchor = kMiddleWide;
        d.Add(ControlKind::ListView, kLinesList, "", {10, 178, 500, 84}, 0, {"修改项"}).anchor =
            kLowerHalf;
        d.Add(ControlKind::PushButton, platform::IDCANCEL, "关闭", {460, 268, 50, 16}).anchor =
            platform::kKeepBottomRight;
        return d;
    }();
    return t;
}

std::string RestoreQuestion(const model::HistoryVersion& v) {
    return "恢复" + VersionName(v.number) + "（" + download::WriteTimeText(v.timeMs) + "，" +
           documents::AuthorText(v.author) + "：" + v.what +
           "）？\n现在的配置会作为一个版本留在历史中，恢复本身也是一个新版本。";
}

// The main window passes the number KeepHistory returned before the reset, and shows this note
// only when that number is above 0.
std::string DefaultsKeptNote(int version) {
    return "所有参数已恢复为出厂值。之前的配置保存在站点历史" + VersionName(version) +
           "，可在“历史”中恢复。";
}

// Any id other than the four tested gets the name 系统设置, so a new editor button needs its own case
// here or its saves are recorded under that name.
std::string EditorSaveWhat(int editorButtonId) {
    using namespace mainwin;
    const char* name = editorButtonId == kZdsbButton     ? "终端设备"
                       : editorButtonId == kKeypadButton ? "键盘配置"
                       : editorButtonId == kTelButton    ? "电话设置"
                       : editorButtonId == kPrintButton  ? "打印参数"
                                                         : "系统设置";
    return std::string(documents::kEditorSaveWhat) + " " + name;
}

std::string ZoneGridSaveWhat() { return std::string(documents::kEditorSaveWhat) + " 防区总表"; }

HistoryDialog::HistoryDialog(model::Site site, bool readOnly, std::function<bool(int)> restore)
    : Dialog(HistoryDialogTemplate()), site_(std::move(site)), readOnly_(readOnly), restore_(std::move(restore)) {
    OnSelChange(kVersionsList, [this] { ShowChanges(); });
    OnClicked(kCompareButton, [this] { Compare(); });
    OnClicked(kRestoreButton, [this] { Restore(); });
    OnClicked(kLabelButton, [this] { AddLabel(); });
}

// Comparing stays enabled on a read-only site, since it changes nothing. Restore and AddLabel test
// readOnly_ again themselves.
bool HistoryDialog::OnInitDialog() {
    EnableWindow(kRestoreButton, !readOnly_);
    EnableWindow(kLabelButton, !readOnly_);
    EnableWindow(kLabelEdit, !readOnly_);
    Load();
    return true;
}

void HistoryDialog::Load() {
    const documents::HistoryRead read = documents::ReadHistory(site_);
    if (!read.message.empty()) MessageBox(read.message);
    history_ = read.history;
    // Must be read before rows_ and the list are cleared, because the selection is a row index
    // that only the old rows_ turns into a version number. Keeping the number lets the same
    // version be selected again after a new one has shifted the rows.
    const int selected = SelectedVersion();
    rows_.clear();
    ListClear(kVersionsList);
    ResetContent(kCompareWithBox);
    AddString(kCompareWithBox, kCurrentImageChoice);
    const auto& versions = history_.Versions();
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        const int row = static_cast<int>(rows_.size());
        ListSetRow(kVersionsList, row,
                   {std::to_string(it->number), download::WriteTimeText(it->timeMs),
                    documents::AuthorText(it->author), it->what, std::to_string(it->changedCount),
                    documents::LabelsText(*it), documents::WritesText(*it)});
        // Item 0 is the current configuration, so the version in list row n is combo item n + 1;
        // Compare undoes that shift.
        AddString(kCompareWithBox, VersionName(it->number));
        rows_.push_back(it->number);
    }
    SetCurSel(kCompareWithBox, 0);
    const auto at = std::find(rows_.begin(), rows_.end(), selected);
    // A version no longer listed, or no earlier selection, falls back to row 0, the newest.
    if (!rows_.empty()) ListSetSelection(kVersionsList, {at == rows_.end() ? 0 : static_cast<int>(at - rows_.begin())});
    if (rows_.empty()) ShowLines("站点还没有历史：第一次修改时建立。", {});
    ShowChanges();
}

// Returns 0 for no selection or a row outside rows_. Callers either test for 0 or look the number
// up and stop when nothing is found.
int HistoryDialog::SelectedVersion() const {
    const std::vector<int> rows = ListSelection(kVersionsList);
    if (rows.empty() || rows.front() >= static_cast<int>(rows_.size())) return 0;
    return rows_[static_cast<size_t>(rows.front())];
}

void HistoryDialog::ShowLines(const std::string& summary, const std::vector<std::string>& lines) {
    SetWindowText(kSummaryLabel, summary);
    ListClear(kLinesList);
    const size_t shown = std::min(lines.size(), kShownLines);
    for (size_t i = 0; i < shown; ++i) ListSetRow(kLinesList, static_cast<int>(i), {lines[i]});
    // The cut is announced in one extra row: 1200 lines fill rows 0 to 999, and row 1000 says that
    // 200 remain.
    if (lines.size() > shown) {
        ListSetRow(kLinesList, static_cast<int>(shown),
                   {"……其余 " + std::to_string(lines.size() - shown) + " 项"});
    }
}

void HistoryDialog::ShowChanges() {
    const model::HistoryVersion* v = history_.Find(SelectedVersion());
    if (!v) return;
    std::vector<std::string> lines = v->changes;
    // A version may hold fewer change lines than it counts: with 50 lines and a changedCount of
    // 80, a last row says 30 more exist.
    if (static_cast<int>(lines.size()) < v->changedCount) {
        lines.push_back("……另有 " + std::to_string(v->changedCount - static_cast<int>(lines.size())) +
                        " 项（与前一版比较可见全部）");
    }
    ShowLines(VersionName(v->number) + "：" + v->what + "，修改 " + std::to_string(v->changedCount) + " 项",
              lines);
}

void HistoryDialog::Compare() {
    const model::HistoryVersion* v = history_.Find(SelectedVersion());
    if (!v) return;
    const auto image = history_.ImageOf(v->number);
    const int choice = GetCurSel(kCompareWithBox);
    std::optional<std::vector<uint8_t>> other;
    std::string otherCard;
    std::string otherName = kCurrentImageChoice;
    // The current image and card are read afresh on each press, not taken from the time of Load.
    if (choice <= 0) {
        other = documents::ReadImageOrSite(site_.Image());
        otherCard = model::EncodeCard(model::ReadCard(site_));
    } else if (static_cast<size_t>(choice) <= rows_.size()) {
        // With versions 1 to 5, rows_ is 5, 4, 3, 2, 1, so choice 2 gives rows_[1], version 4. A
        // choice past the end leaves other empty and ends in the message below.
        const int number = rows_[static_cast<size_t>(choice - 1)];
        other = history_.ImageOf(number);
        otherCard = history_.Find(number)->card;
        otherName = VersionName(number);
    }
    if (!image || !other) {
        ShowLines("无法读取要比较的配置", {});
        return;
    }
    // Card differences come first, then the parameters; the count in the summary covers both.
    std::vector<std::string> lines =
        documents::CardChanges(model::DecodeCard(v->card), model::DecodeCard(otherCard));
    const std::vector<std::string> params = documents::DiffLines(*image, *other);
    lines.insert(lines.end(), params.begin(), params.end());
    const std::string head = VersionName(v->number) + " → " + otherName + "：";
    ShowLines(head + (lines.empty() ? documents::kSameAsOtherText : std::to_string(lines.size()) + " 处不同"), lines);
}

void HistoryDialog::Restore() {
    if (readOnly_) return;
    const model::HistoryVersion* v = history_.Find(SelectedVersion());
    if (!v || !AskYesNo(RestoreQuestion(*v))) return;
    // Load runs only when the callback reports success, to show the version the restore added. It
    // replaces history_, so v must not be used after it.
    if (restore_ && restore_(v->number)) Load();
}

void HistoryDialog::AddLabel() {
    if (readOnly_) return;
    const int number = SelectedVersion();
    const std::string label = GetWindowText(kLabelEdit);
    if (number == 0) return;
    const documents::VersionResult r = documents::LabelVersion(site_, number, label);
    // A refused label stays in the edit box to be corrected. A recorded one may still carry a
    // message, which is shown before the box is emptied and the list reloaded.
    if (!r.recorded) {
        MessageBox(r.message);
        return;
    }
    if (!r.message.empty()) MessageBox(r.message);
    SetWindowText(kLabelEdit, "");
    Load();
}

}  // namespace app
