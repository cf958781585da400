/*
 * Settles which site start-up works in, then runs the main window there. A site named by the
 * argument is tried first; when it yields nothing or cannot be entered, the choice is made from
 * the current folder, the recent sites and the first-site folder. Problems met on the way collect
 * in messages_, which moves into the window just before its modal loop, so everything to be said
 * must be queued by then.
 */
#include "app/application.h"

#include <utility>

#include "app/main_window.h"
#include "app/settings.h"
#include "app/site.h"
#include "app/site_lease.h"
#include "app/window_texts.h"
#include "platform/dialog/backend.h"
#include "platform/system/child_process.h"
#include "platform/system/folders.h"
#include "platform/system/process.h"

namespace app {

namespace folders = platform::folders;

bool StartSocketLayer() { return platform::process::IgnoreBrokenPipe(); }

std::string Application::SiteGiven() {
    if (pathGiven_.empty()) return {};
    platform::Backend& backend = platform::CurrentBackend();
    const std::string site = SiteOfPath(pathGiven_);
    if (site.empty()) {
        messages_.push_back(NotASiteMessage(pathGiven_));
        return {};
    }
    // As 打开站点: an empty folder becomes a site at once, one with other files after a
    // question.
    if (!HoldsImage(site) && !folders::IsEmptyDirectory(site) &&
        !backend.AskYesNo(nullptr, NewSiteQuestion(site))) {
        // Declining queues no message: the empty result just sends InitInstance on to SiteChosen.
        return {};
    }
    return site;
}

std::string Application::SiteChosen(const std::vector<std::string>& recent) {
    StartPlaces places;
    places.cwd = CurrentSite();
    places.recent = recent;
    places.programFolder = !programFolder_.empty()
                               ? programFolder_
                               : folders::ParentFolder(platform::process::OwnProgramPath());
    places.firstSite = !firstSite_.empty() ? firstSite_ : FirstSiteFolder();
    const std::string site = ChooseStartSite(places);
    // Only the first-site folder may need making; another choice, or a first site that already
    // holds an image, is returned as it is.
    if (site != places.firstSite || HoldsImage(site)) return site;
    if (site.empty() || !folders::CreateDirectories(site)) {
        messages_.push_back(FirstSiteFailedMessage(site));
        // This is the folder the program already works in, so InitInstance has nothing to enter.
        return places.cwd;
    }
    messages_.push_back(FirstSiteMessage(site));
    return site;
}

int Application::InitInstance() {
    if (!StartSocketLayer()) {
        platform::CurrentBackend().MessageBox(nullptr, texts::kSocketLayerFailedMessage);
        return 1;
    }
    // The site opens before the window, which creates its image where it works.
    const std::string settingsPath = SettingsFilePath();
    const WindowSettings settings = LoadSettings(settingsPath);
    std::string site = SiteGiven();
    // The current site needs no entering. After a failed entry, clearing site leads into the
    // choice below.
    if (!site.empty() && site != CurrentSite() && !EnterSite(site)) {
        messages_.push_back(NotASiteMessage(pathGiven_));
        site.clear();
    }
    if (site.empty()) {
        site = SiteChosen(settings.recentSites);
        if (site != CurrentSite()) EnterSite(site);
    }
    MainWindow window;
    window.CheckBeforeWrite(true);
    window.UseSettingsFile(settingsPath);
    window.UseSiteLease(SystemLeaseSystem());
    window.SayAtStart(std::move(messages_));
    window.DoModal();
    return 0;
}

}  // namespace app
