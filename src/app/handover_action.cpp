/*
 * Exports a site's handover document: asks for the target, reads the image, gathers the facts and
 * saves the HTML. Each obstacle ends the export with a message, except an empty target path, which
 * ends it silently.
 */
#include "app/handover_action.h"

#include "app/site.h"
#include "app/version.h"
#include "documents/diff.h"
#include "documents/handover_html.h"
#include "link/trace_transport.h"
#include "model/factory_defaults.h"
#include "model/site_history.h"
#include "model/text_rules.h"
#include "platform/system/wall_clock.h"

namespace app {

// Walks back from the last version and skips that one even if labelled. For versions labelled 交接,
// 验收 and 验收2 it returns 验收; with fewer than two versions, or no earlier label, it returns an empty
// string.
std::string NewestLabelBefore(const model::SiteHistory& history) {
    const auto& versions = history.Versions();
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        if (it != versions.rbegin() && !it->labels.empty()) return it->labels.back();
    }
    return "";
}

std::string SinceLabelQuestion(const std::string& label) {
    return "交接文档中要附上自“" + label + "”以来的修改吗？";
}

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
        window.MessageBox(std::string(model::kImageUnreadableWords) + "，交接文档没有导出。");
        return;
    }
    const bool showPasswords = window.AskYesNo(kHandoverPasswordsQuestion);
    // Taken once, so the facts carry the same time whichever SiteFacts call supplies them.
    const int64_t now = platform::WallClockMs();
    documents::HandoverFacts facts = documents::SiteFacts(site, now, kVersion);
    // The changes since the newest labelled version (交接, 验收 …), when the installer wants them.
    const std::string label = NewestLabelBefore(model::PeekHistory(model::Site(site)).history);
    if (!label.empty() && window.AskYesNo(SinceLabelQuestion(label))) {
        // If no facts come back for the label, the plain ones gathered above are used.
        if (auto since = documents::SiteFacts(site, now, kVersion, label)) facts = std::move(*since);
    }
    const std::string html =
        documents::HandoverHtml(documents::ImageView(*bytes), facts, showPasswords);
    // An empty refusal means the document was saved.
    const std::string refusal = documents::SaveHandover(path, html);
    window.MessageBox(refusal.empty() ? "交接文档已保存到 " + path : refusal);
}

}  // namespace app
