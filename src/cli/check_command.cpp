/*
 * Runs the application's site check from the command line: it settles which folders to search for
 * other sites, prints the findings as text or JSON to standard output, and turns the result into
 * an exit status.
 */
#include "cli/check_command.h"

#include "app/site_consistency.h"
#include "documents/consistency.h"
#include "platform/system/console.h"
#include "platform/system/folders.h"
#include "platform/system/process.h"

namespace console = platform::console;

namespace cli {

int RunCheck(const model::Site& site, Format format, const std::vector<std::string>& roots,
             const std::string& panelIndexFolder) {
    std::vector<std::string> among;
    for (const std::string& root : roots) among.push_back(platform::process::AbsolutePath(root));
    // An installer's sites sit side by side in one folder.
    if (among.empty()) among.push_back(platform::folders::ParentFolder(site.Folder()));
    const app::SiteCheck check = app::CheckSite(site, {}, among, panelIndexFolder);
    // Leaves before anything is printed as findings; otherwise an image that could not be read
    // might pass for a site with nothing to report.
    if (!check.imageRead) return Fail(check.problem);
    console::Write(console::Stream::Out, format == Format::Json
                                             ? documents::FindingsJson(check.findings)
                                             : documents::FindingsText(check.findings));
    return check.findings.empty() ? kExitOk : kExitFailed;
}

}  // namespace cli
