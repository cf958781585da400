// panelcfg-cli: the main window's write jobs and defaults reset without a display. It gives
// the window the line and the job as typed values, on the headless backend with a
// real-time event loop, so a write from the command line follows exactly the path of a
// write from the window.

#include <cstdio>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/site.h"
#include "app/site_lease.h"
#include "app/version.h"
#include "app/window_texts.h"
#include "cli/check_command.h"
#include "cli/copy_from.h"
#include "cli/document_commands.h"
#include "cli/dump_check.h"
#include "cli/forget_panel.h"
#include "cli/history_commands.h"
#include "documents/site_versions.h"
#include "cli/options.h"
#include "cli/session.h"
#include "cli/sites.h"
#include "platform/system/console.h"
#include "platform/system/folders.h"
#include "platform/system/path.h"
#include "office/panel_index.h"
#include "platform/system/process.h"

namespace console = platform::console;

using namespace cli;
namespace process = platform::process;

namespace {

// A site that a window (another process) shows is not changed under it, unless --force:
// its editors and markers would go on showing what is no longer so.
int RefuseLeasedSite(const Options& o, const model::Site& site) {
    if (!ChangesSite(o.command) || o.force) return kExitOk;
    // A trial only reads.
    if (o.command == Command::CopyFrom && o.dryRun) return kExitOk;
    const std::string refusal = app::LeaseRefusal(site.Folder(), app::SystemLeaseSystem());
    if (refusal.empty()) return kExitOk;
    return Fail(refusal + " (--force changes it all the same)");
}

}  // namespace

int main(int argc, char** argv) {
    // UTF-8 from here on, as every text of the tool: a folder named 三号楼 stays 三号楼.
    const ParseResult parsed = ParseArguments(process::Arguments(argc, argv));
    if (!parsed.options) {
        console::Print(console::Stream::Err, "%s: %s\nTry '%s --help'.\n", kProgram,
                       parsed.error.c_str(), kProgram);
        return kExitUsage;
    }
    Options o = *parsed.options;
    if (o.command == Command::Help) {
        console::Write(console::Stream::Out, HelpText());
        return kExitOk;
    }
    if (o.command == Command::Version) {
        console::Print(console::Stream::Out, "%s %s\n", kProgram, app::kVersion);
        return kExitOk;
    }

    // A relative dump path names a file where the command was given, not in --dir.
    if (o.command == Command::VerifyDump) o.dumpPath = process::AbsolutePath(o.dumpPath);
    if (o.command == Command::ImportZones) o.importPath = process::AbsolutePath(o.importPath);
    if (o.tracePath) o.tracePath = process::AbsolutePath(*o.tracePath);
    if (o.outputPath) o.outputPath = process::AbsolutePath(*o.outputPath);
    if (o.command == Command::Diff) return RunDiff(o.diffPaths[0], o.diffPaths[1]);
    if (o.command == Command::Sites) return RunSites(o.sitesRoot, *o.format, o.search);
    if (o.command == Command::CopyFrom && o.batch) return RunCopyFromSites(o);
    if (o.batch) {
        process::CatchInterrupts();
        return RunBatchWrite(o.siteFolders, *o.parallel);
    }
    // The site the command works on: --dir, or the working directory, read here once.
    if (!o.dir.empty() && !platform::folders::CanListDirectory(o.dir)) {
        console::Print(console::Stream::Err, "%s: --dir: cannot enter '%s'\nTry '%s --help'.\n",
                       kProgram, platform::SystemPath(o.dir).Shown().c_str(), kProgram);
        return kExitUsage;
    }
    const model::Site site(o.dir.empty()
                               ? app::CurrentSite()
                               : platform::folders::Normalized(process::AbsolutePath(o.dir)));
    if (int code = RefuseLeasedSite(o, site); code != kExitOk) return code;
    if (o.command == Command::VerifyDump) return VerifyDump(site, o.dumpPath);
    if (o.command == Command::Export) {
        return RunExport(site, *o.format, o.showPasswords, o.outputPath, o.since);
    }
    if (o.technician) documents::SetTechnician(*o.technician);
    if (o.command == Command::ImportZones) return RunImportZones(site, o.importPath);
    if (o.command == Command::Check) {
        return RunCheck(site, *o.format, o.amongRoots, office::PanelIndexFolder());
    }
    if (o.command == Command::ForgetPanel) return RunForgetPanel(site, o);
    if (o.command == Command::History) return RunHistory(site, *o.format);
    if (o.command == Command::Restore) return RunRestore(site, o.version);
    if (o.command == Command::Label) return RunLabel(site, o.version, o.labelText);
    if (o.command == Command::SiteInfo) return RunSiteInfo(site, o.cardSets, *o.format);
    if (o.command == Command::CopyFrom) return RunCopyFrom(site, o);

    if (!app::StartSocketLayer()) return Fail(app::texts::kSocketLayerFailedMessage);
    process::CatchInterrupts();

    Session session(process::StdoutIsTerminal(), o.progressJson);
    // Start-up creates a missing image. When even that fails, the jobs that read the
    // image end with the run's own message; the boot and voice jobs go on without it.
    session.Open(site);
    const int code = o.command == Command::Write ? session.Write(o) : session.Defaults();
    if (code == kExitInterrupted)
        console::Print(console::Stream::Err, "%s: interrupted\n", kProgram);
    return code;
}
