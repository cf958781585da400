// panelcfg-cli: the main window's write jobs and defaults reset without a display. It sets
// the controls and presses the buttons a person would press, on the headless backend with
// a real-time event loop, so a write from the command line follows exactly the path of a
// write from the window.

#include <cstdio>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/version.h"
#include "cli/document_commands.h"
#include "cli/dump_check.h"
#include "cli/options.h"
#include "cli/session.h"
#include "platform/system/process.h"

using namespace cli;
namespace process = platform::process;

int main(int argc, char** argv) {
    const ParseResult parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, parsed.error.c_str(),
                     kProgram);
        return kExitUsage;
    }
    Options o = *parsed.options;
    if (o.command == Command::Help) {
        std::fputs(HelpText().c_str(), stdout);
        return kExitOk;
    }
    if (o.command == Command::Version) {
        std::printf("%s %s\n", kProgram, app::kVersion);
        return kExitOk;
    }

    // A relative dump path names a file where the command was given, not in --dir.
    if (o.command == Command::VerifyDump) o.dumpPath = process::AbsolutePath(o.dumpPath);
    if (o.command == Command::ImportZones) o.importPath = process::AbsolutePath(o.importPath);
    if (o.tracePath) o.tracePath = process::AbsolutePath(*o.tracePath);
    if (o.outputPath) o.outputPath = process::AbsolutePath(*o.outputPath);
    if (o.command == Command::Diff) return RunDiff(o.diffPaths[0], o.diffPaths[1]);
    if (!o.dir.empty() && !process::ChangeDirectory(o.dir)) {
        std::fprintf(stderr, "%s: --dir: cannot enter '%s'\nTry '%s --help'.\n", kProgram,
                     o.dir.c_str(), kProgram);
        return kExitUsage;
    }
    if (o.command == Command::VerifyDump) return VerifyDump(o.dumpPath);
    if (o.command == Command::Export) return RunExport(*o.format, o.showPasswords, o.outputPath);
    if (o.command == Command::ImportZones) return RunImportZones(o.importPath);

    if (!app::StartSocketLayer()) return Fail("Windows 通信端口初始化失败。");
    process::CatchInterrupts();

    Session session(process::StdoutIsTerminal());
    // Start-up creates a missing image. When even that fails, the jobs that read the
    // image end with the run's own message; the boot and voice jobs go on without it.
    session.Open();
    const int code = o.command == Command::Write ? session.Write(o) : session.Defaults();
    if (code == kExitInterrupted) std::fprintf(stderr, "%s: interrupted\n", kProgram);
    return code;
}
