// The main window's side of the site's history and card: a version kept before every
// change and made after it, a write noted on the version it wrote, 历史 and 站点信息.

#include "app/history_dialog.h"
#include "app/main_window.h"
#include "app/site_info_dialog.h"
#include "app/window_texts.h"
#include "documents/site_versions.h"
#include "download/panel_record.h"
#include "model/config_image.h"
#include "model/site_card.h"
#include "platform/system/file.h"

namespace app {

int MainWindow::KeepHistory() {
    // A read-only site returns 0 before the history is touched, so callers cannot take 0 for a
    // version number.
    if (readOnly_) return 0;
    const documents::VersionResult r = documents::KeepCurrent(site_);
    if (!r.message.empty()) MessageBox(r.message);
    return r.number;
}

int MainWindow::RecordHistory(const std::string& what) {
    if (readOnly_) return 0;
    const documents::VersionResult r = documents::RecordVersion(site_, what);
    if (!r.message.empty()) MessageBox(r.message);
    return r.number;
}

bool MainWindow::RestoreVersion(int number) {
    // A read-only refusal shows its own message; a running write refuses silently.
    if (RefusedReadOnly() || WriteInProgress()) return false;
    const documents::VersionResult r = documents::RestoreVersion(site_, number);
    if (!r.message.empty()) MessageBox(r.message);
    // Refreshed even when the restore failed, so the window shows the site as it now stands; only
    // r.recorded decides the result.
    ShowSite();
    ShowRecordState();
    return r.recorded;
}

void MainWindow::NoteHistoryWrite(const panel_link::PanelId& panel) {
    if (readOnly_) return;
    const documents::VersionResult r = documents::NoteRecordedWrite(site_, panel);
    if (!r.message.empty()) MessageBox(r.message);
}

void MainWindow::OnHistory() {
    if (WriteInProgress()) return;
    // The dialog restores through this window, so each restore passes the checks in RestoreVersion
    // again.
    HistoryDialog dialog(site_, readOnly_, [this](int number) { return RestoreVersion(number); });
    dialog.DoModal();
}

void MainWindow::OnSiteInfo() {
    if (WriteInProgress()) return;
    const model::SiteCard before = model::ReadCard(site_);
    SiteInfoDialog dialog(before, readOnly_);
    // OK with an unchanged card ends here, so it adds no version to the history.
    if (dialog.DoModal() != platform::IDOK || dialog.Card() == before || readOnly_) return;
    // Must come before WriteCard, while the site still holds its old state. If the write then
    // fails, no new version is recorded.
    KeepHistory();
    if (!model::WriteCard(site_, dialog.Card())) {
        MessageBox(platform::WithFileReason(texts::CardNotSavedMessage(model::CardPath(site_))));
        return;
    }
    RecordHistory(documents::kCardWhat);
    ShowSite();
}

}  // namespace app
