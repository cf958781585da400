// 站点总览 from the main window: opened on the sites around the current one, its folder
// and the number of sites written at once remembered, and a site chosen in it opened
// here through the one site switch every other way of changing site goes through.

#include "app/main_window.h"
#include "app/record_actions.h"
#include "app/site.h"
#include "app/site_overview.h"
#include "platform/system/child_process.h"
#include "platform/system/folders.h"

namespace app {

namespace {

constexpr const char* kCommandLineName = "panelcfg-cli";

}  // namespace

void MainWindow::ReleaseTraceWhile(const std::function<void()>& work) {
    const bool tracing = !Writer().TracePath().empty();
    if (tracing) Writer().SetTracePath("");
    work();
    if (tracing) TraceIntoSite();
}

void MainWindow::OnOverview() {
    if (WriteInProgress()) return;
    // Unless one was chosen before, the folder holding the site: an installer's sites sit
    // side by side.
    std::string folder = settings_.overviewFolder;
    if (folder.empty() || !platform::folders::IsDirectory(folder)) {
        folder = platform::folders::ParentFolder(site_.Folder());
    }
    const size_t parallel =
        settings_.parallelWrites != 0 ? settings_.parallelWrites : office::kDefaultParallel;
    const std::string program =
        cliProgram_.empty() ? platform::process::ProgramBeside(kCommandLineName) : cliProgram_;
    SiteOverview overview(folder, parallel, program);
    if (lease_) overview.UseLeaseSystem(lease_->System());
    overview.UseSort(settings_.overviewSort, settings_.overviewSortDescending);
    // A batch writes this site too, its trace always on: the window lets go of the trace
    // file while the overview is up (no run of its own can start meanwhile) and takes it
    // again after.
    ReleaseTraceWhile([&] { overview.DoModal(); });
    settings_.overviewFolder = overview.Folder();
    settings_.parallelWrites = overview.Parallel();
    settings_.overviewSort = overview.SortKey();
    settings_.overviewSortDescending = overview.SortDescending();
    SaveSettingsNow();
    if (!overview.SiteToOpen().empty() && overview.SiteToOpen() != site_.Folder()) {
        SwitchToSite(overview.SiteToOpen());
        return;
    }
    // The current site may have been among those written: its markers follow its record.
    ShowRecordState();
}

}  // namespace app
