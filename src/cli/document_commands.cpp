#include "cli/document_commands.h"

#include "app/version.h"
#include "documents/diff.h"
#include "documents/handover_html.h"
#include "documents/report.h"
#include "documents/zone_table.h"
#include "link/trace_transport.h"
#include "model/config_image.h"
#include "platform/system/console.h"
#include "platform/system/path.h"
#include "platform/system/process.h"

namespace console = platform::console;

using namespace documents;
using namespace model;

namespace cli {

int RunDiff(const std::string& before, const std::string& after) {
    const auto a = ReadDiffSide(before);
    const auto b = ReadDiffSide(after);
    for (const auto* side : {&before, &after}) {
        if (!(side == &before ? a : b)) {
            console::Print(console::Stream::Err, "%s: diff: cannot read an image at '%s'\n",
                           kProgram, platform::SystemPath(*side).Shown().c_str());
            return kExitUsage;
        }
    }
    const std::vector<std::string> lines = DiffSides(*a, *b);
    for (const std::string& line : lines) {
        console::Print(console::Stream::Out, "%s\n", line.c_str());
    }
    return lines.empty() ? kExitOk : kExitFailed;
}

int RunExport(Format format, bool showPasswords, const std::optional<std::string>& output) {
    const auto bytes = ReadImageOrSite(".");
    if (!bytes) return Fail(std::string("cannot read ") + kImageFileName);
    const ImageView image(*bytes);
    const std::string site = platform::process::CurrentDirectory();
    const std::string out =
        format == Format::Csv    ? ExportCsv(image)
        : format == Format::Json ? ExportJson(image, showPasswords)
        : format == Format::Html
            ? HandoverHtml(image, SiteFacts(site, panel_link::WallClockMs(), app::kVersion),
                           showPasswords)
            : ExportText(image, showPasswords);
    if (!output && format != Format::Html) {
        console::Write(console::Stream::Out, out);
        return kExitOk;
    }
    const std::string path = platform::process::AbsolutePath(output.value_or(kHandoverFileName));
    if (!SaveOwnerOnly(path, out)) return Fail("cannot write " + path);
    console::Print(console::Stream::Out, "written to %s\n", platform::SystemPath(path).Shown().c_str());
    return kExitOk;
}

int RunImportZones(const std::string& path) {
    const ImportResult result = ImportZoneFile(path, kImageFileName);
    for (const std::string& e : result.errors)
        console::Print(console::Stream::Err, "%s: %s\n", platform::SystemPath(path).Shown().c_str(),
                       e.c_str());
    if (!result.imported) return Fail(result.message);
    console::Print(console::Stream::Out, "%s\n", result.message.c_str());
    return kExitOk;
}

}  // namespace cli
