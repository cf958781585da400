#include "app/handover_action.h"

#include "app/site.h"
#include "app/version.h"
#include "documents/diff.h"
#include "documents/handover_html.h"
#include "link/trace_transport.h"
#include "model/text_rules.h"

namespace app {

void ExportHandover(platform::Dialog& window, const std::string& site) {
    if (!model::TextCodecAvailable()) {
        window.MessageBox(model::kTextCodecMissingMessage);
        return;
    }
    const std::string path = window.ChooseSaveFile(kHandoverSaveTitle, site,
                                                   documents::kHandoverFileName, kHandoverPattern);
    if (path.empty()) return;
    const auto bytes = documents::ReadImageOrSite(site);
    if (!bytes) {
        window.MessageBox("配置文件无法读取，交接文档没有导出。");
        return;
    }
    const bool showPasswords = window.AskYesNo(kHandoverPasswordsQuestion);
    const documents::HandoverFacts facts =
        documents::SiteFacts(site, panel_link::WallClockMs(), kVersion);
    const std::string html =
        documents::HandoverHtml(documents::ImageView(*bytes), facts, showPasswords);
    const std::string refusal = documents::SaveHandover(path, html);
    window.MessageBox(refusal.empty() ? "交接文档已保存到 " + path : refusal);
}

}  // namespace app
