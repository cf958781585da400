// The main window with others on the same site: the site's lease, the read-only window,
// what another copy changed shown once the window is active again, and the close box
// while a write runs.

#include <utility>

#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/record_actions.h"
#include "app/site.h"
#include "app/site_lease_question.h"
#include "editors/editor_dialog.h"
#include "platform/system/folders.h"

namespace app {

using namespace mainwin;

namespace {

// What a read-only window may not press: everything that writes the image or the panel,
// or makes the record forget.
constexpr int kSiteChangingControls[] = {
    kDefaultsButton,  kWriteNamesButton, kWriteSelectedButton, kWriteAllButton,
    kWriteBootButton, kWriteVoiceButton, kResumeButton,        kForgetPanelButton};

// The image and the record are small (47 KB, a few hundred KB).
constexpr size_t kMaxStampBytes = size_t{16} << 20;

constexpr const char* kStopAndExitQuestion = "正在写入主机，确定要停止并退出吗？";

}  // namespace

void MainWindow::UseSiteLease(LeaseSystem system) {
    lease_ = std::make_unique<SiteLease>(std::move(system));
}

bool MainWindow::TakeSiteLease(const std::string& folder) {
    // A folder that cannot be written is said before any work is typed into it; its
    // editors open to look at (the boot and voice jobs still write the panel).
    const bool writable = folderWritable_ ? folderWritable_(folder) : SiteFolderWritable(folder);
    folderReadOnly_ = !writable;
    if (folderReadOnly_) {
        const std::string note = ReadOnlyFolderNote(folder);
        if (initialising_) {
            startMessages_.push_back(note);
        } else {
            MessageBox(note);
        }
    }
    if (!lease_) {
        readOnly_ = false;
        return true;
    }
    const SiteLease::Attempt attempt = lease_->Take(folder);
    bool readOnly = false;
    if (!attempt.taken && attempt.before.HeldByOther()) {
        SiteLeaseQuestion question(LeaseQuestion(folder, attempt.before));
        if (question.DoModal() != platform::IDOK) return false;
        // The window no longer shows the site it held.
        lease_->Release();
        readOnly = true;
    } else if (attempt.taken && attempt.before.Stale()) {
        // At start-up the note waits, as start-up's other messages do, for the window.
        const std::string note = LeaseTakenOverNote(folder, attempt.before);
        if (initialising_) {
            startMessages_.push_back(note);
        } else {
            MessageBox(note);
        }
    }
    readOnly_ = readOnly;
    LockForReadOnly();
    siteStamp_ = SiteStamp();
    return true;
}

void MainWindow::ReleaseSiteLease() {
    if (lease_) lease_->Release();
}

void MainWindow::LockForReadOnly() {
    for (int id : kSiteChangingControls) EnableWindow(id, !readOnly_);
}

std::string MainWindow::ReadOnlyMark() const {
    return readOnly_ || folderReadOnly_ ? editors::kReadOnlyCaptionMark : "";
}

bool MainWindow::RefusedReadOnly() {
    if (!readOnly_) return false;
    MessageBox(editors::kReadOnlySiteMessage);
    return true;
}

std::string MainWindow::SiteStamp() {
    namespace folders = platform::folders;
    // A file that cannot be read now (held by a run) stamps as missing, and differs
    // again once it can be read.
    auto bytes = [](const std::string& path) {
        const auto read = folders::ReadSmallFile(path, kMaxStampBytes);
        return read ? "+" + *read : std::string("-");
    };
    RecordActions& records = Records();
    return bytes(records.Keeper().imagePath) + '\0' + bytes(records.RecordPath());
}

// Only what changed is shown again: activation comes with every box that closes.
void MainWindow::OnWindowActivated() {
    if (lease_) lease_->Renew();
    if (WriteInProgress()) return;
    std::string stamp = SiteStamp();
    if (stamp == siteStamp_) return;
    siteStamp_ = std::move(stamp);
    ShowRecordState();
}

bool MainWindow::AskToStopAndQuit() {
    stopQuestionOpen_ = true;
    const bool yes = AskYesNo(kStopAndExitQuestion);
    stopQuestionOpen_ = false;
    if (heldRunMessages_.empty()) return yes;
    // The question asked about a write that no longer runs: its end is what counts now.
    const std::vector<std::string> held = std::exchange(heldRunMessages_, {});
    for (const std::string& text : held) ShowRunMessage(text);
    return false;
}

bool MainWindow::HoldRunMessage(const std::string& text) {
    if (!stopQuestionOpen_) return false;
    heldRunMessages_.push_back(text);
    CloseMessageBox();
    return true;
}

}  // namespace app
