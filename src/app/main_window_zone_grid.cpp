// 防区总表 and 配置检查 from the main window, and the consistency list before a write of
// the image: the list names what would go into the panel other than meant, and the
// installer goes to each finding from it or writes all the same.

#include <functional>

#include "app/consistency_list.h"
#include "app/history_dialog.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/site_consistency.h"
#include "app/zone_grid.h"

namespace app {

using namespace mainwin;

void MainWindow::BindZoneGridControls() {
    OnClicked(kZoneGridButton, [this] { OpenZoneGrid(-1, -1); });
    OnClicked(kCheckButton, [this] { OnConsistencyCheck(); });
}

void MainWindow::OpenZoneGrid(int device, int zone) {
    KeepHistory();
    ZoneGrid grid;
    grid.SetReadOnly(readOnly_);
    grid.SetImagePath(site_.Image());
    if (device >= 0 && zone >= 0) grid.StartAt(device, zone);
    grid.DoModal();
    RecordHistory(ZoneGridSaveWhat());
    ShowRecordState();
}

namespace {

// Where each kind of finding is mended.
void GoTo(const documents::Finding& f, const std::function<void(int, int)>& grid,
          const std::function<void(int)>& editor, const std::function<void()>& overview) {
    switch (f.place) {
        case documents::FindingPlace::Zone:
            grid(f.device, f.zone);
            break;
        case documents::FindingPlace::Keypad:
            editor(kKeypadButton);
            break;
        case documents::FindingPlace::System:
            editor(kSystemButton);
            break;
        case documents::FindingPlace::Sites:
            overview();
            break;
    }
}

}  // namespace

void MainWindow::OnConsistencyCheck() {
    ConsistencyList list(
        false, [this] { return CheckSite(site_, settings_.recentSites, {}, PanelIndexFolder()); },
        [this](const documents::Finding& f) {
            GoTo(
                f, [this](int d, int z) { OpenZoneGrid(d, z); },
                [this](int button) { OnEditor(button); }, [this] { OnOverview(); });
        });
    list.DoModal();
}

bool MainWindow::ConsistentOrWriteAnyway(download::DownloadRun::Job job) {
    // The boot file and the voice file carry nothing of the image.
    if (!checkBeforeWrite_ || job == download::DownloadRun::Job::BootFile ||
        job == download::DownloadRun::Job::VoiceFile) {
        return true;
    }
    auto check = [this] { return CheckSite(site_, settings_.recentSites, {}, PanelIndexFolder()); };
    // An image that cannot be read is the write's to refuse, in its own words.
    const SiteCheck first = check();
    if (!first.imageRead || first.findings.empty()) return true;
    ConsistencyList list(true, check, [this](const documents::Finding& f) {
        GoTo(
            f, [this](int d, int z) { OpenZoneGrid(d, z); },
            [this](int button) { OnEditor(button); }, [this] { OnOverview(); });
    });
    return list.DoModal() == platform::IDOK;
}

}  // namespace app
