#include "app/application.h"

#include "app/main_window.h"
#include "app/settings.h"
#include "app/site.h"
#include "app/site_lease.h"
#include "platform/dialog/backend.h"
#include "platform/system/process.h"

namespace app {

bool StartSocketLayer() { return platform::process::IgnoreBrokenPipe(); }

int Application::InitInstance() {
    if (!StartSocketLayer()) {
        platform::CurrentBackend().MessageBox(nullptr, "Windows 通信端口初始化失败。");
        return 1;
    }
    // The site opens before the window, which creates its image where it works.
    const std::string settingsPath = SettingsFilePath();
    const WindowSettings settings = LoadSettings(settingsPath);
    const std::string site = ChooseStartSite(CurrentSite(), settings.recentSites);
    if (site != CurrentSite()) EnterSite(site);
    MainWindow window;
    window.UseSettingsFile(settingsPath);
    window.UseSiteLease(SystemLeaseSystem());
    window.DoModal();
    return 0;
}

}  // namespace app
