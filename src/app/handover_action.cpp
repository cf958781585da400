#include "app/handover_action.h"

#include "app/cli_diff.h"
#include "app/handover_html.h"
#include "app/site.h"
#include "app/version.h"
#include "link/trace_transport.h"
#include "platform/folders.h"

namespace app {

void ExportHandover(platform::Dialog& window) {
    const std::string site = CurrentSite();
    const std::string folder = window.ChooseFolder(kHandoverFolderTitle, site);
    if (folder.empty()) return;
    const auto bytes = cli::ReadImageOrSite(site);
    if (!bytes) {
        window.MessageBox("配置文件无法读取，交接文档没有导出。");
        return;
    }
    const bool showPasswords = window.AskYesNo(kHandoverPasswordsQuestion);
    const std::string path = platform::folders::Join(folder, kHandoverFileName);
    const std::string html = HandoverHtml(
        ImageView(*bytes), SiteFacts(site, panel_link::WallClockMs(), kVersion), showPasswords);
    const std::string refusal = SaveHandover(path, html);
    window.MessageBox(refusal.empty() ? "交接文档已保存到 " + path : refusal);
}

}  // namespace app
