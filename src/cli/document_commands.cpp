/*
 * Turns the documents library's results into output and an exit status. RunDiff compares two
 * sides, RunExport renders one image to stdout or a file, and RunImportZones changes the image
 * between two steps of the site's history. Why a read failed sits in shared state
 * (LastFileProblem) that a later file access may replace, so RunDiff and RunExport save it before
 * ImageHeld probes the image and put it back before they compose the message.
 */
#include "cli/document_commands.h"

#include "app/version.h"
#include "cli/history_commands.h"
#include "documents/diff.h"
#include "documents/handover_html.h"
#include "documents/report.h"
#include "documents/site_versions.h"
#include "documents/zone_table.h"
#include "download/panel_record.h"
#include "link/trace_transport.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/text_rules.h"
#include "platform/system/console.h"
#include "platform/system/folders.h"
#include "platform/system/file.h"
#include "platform/system/path.h"
#include "platform/system/process.h"
#include "platform/system/wall_clock.h"

namespace console = platform::console;

using namespace documents;
using namespace model;

namespace cli {

namespace {

// None and Unreadable share the general text after the switch. Having no default case lets a
// compiler warn when a new SideProblem has no text here.
std::string SideRefusal(SideProblem problem, const std::string& path) {
    switch (problem) {
        case SideProblem::Empty:
            return "'" + path + "' is empty: not an image";
        case SideProblem::DamagedRecord:
            return "'" + path + "' is a damaged or cut-off panel record";
        case SideProblem::None:
        case SideProblem::Unreadable:
            break;
    }
    return "cannot read an image at '" + path + "'";
}

// Whether the image at path is there but held by another program, as the image's own
// open finds it: what a command says instead of "cannot read" when that is why.
bool ImageHeld(const std::string& path) {
    ConfigImage probe;
    return !probe.OpenRead(path) && probe.LastOpenError() == platform::BinaryFile::OpenError::InUse;
}

}  // namespace

int RunDiff(const std::string& before, const std::string& after) {
    // Both sides' names and texts are compared as the installer reads them, in UTF-8.
    if (!TextCodecAvailable()) return Fail(kTextCodecMissingMessage);
    // Why a side could not be read (a FIFO, a link) is known only right after its read.
    const SideRead a = ReadDiffSide(before);
    const platform::FileProblem whyA = platform::LastFileProblem();
    const SideRead b = ReadDiffSide(after);
    const platform::FileProblem whyB = platform::LastFileProblem();
    // Looping over the addresses lets path == &before pick the side even when both arguments hold
    // the same text. When both sides fail, the first one is reported and the second is not
    // mentioned.
    for (const auto* path : {&before, &after}) {
        const SideRead& side = path == &before ? a : b;
        if (!side.side) {
            // The argument may be an image or a site folder, so the path itself is probed first
            // and then the image's file name joined to it.
            for (const std::string& image :
                 {*path, platform::folders::Join(*path, kImageFileName)}) {
                if (ImageHeld(image)) return Fail(ImageStatusMessage(ImageStatus::InUse));
            }
            // The probes above may have replaced the shared reason; without this, WithFileReason
            // could explain the wrong file access.
            platform::SetLastFileProblem(path == &before ? whyA : whyB);
            const std::string refusal = SideRefusal(side.problem, platform::SystemPath(*path).Shown());
            console::Print(console::Stream::Err, "%s: diff: %s\n", kProgram,
                           platform::WithFileReason(refusal).c_str());
            return kExitUsage;
        }
    }
    const std::vector<std::string> lines = DiffSides(*a.side, *b.side);
    for (const std::string& line : lines) console::Print(console::Stream::Out, "%s\n", line.c_str());
    // No lines means equal and gives 0. A difference gives kExitFailed, the same status Fail
    // returns for a missing codec or a held image, while an unreadable side gave kExitUsage above.
    return lines.empty() ? kExitOk : kExitFailed;
}

int RunExport(const model::Site& site, Format format, bool showPasswords,
              const std::optional<std::string>& output, const std::optional<std::string>& since) {
    // Every format shows the names, which the image holds in GBK.
    if (!TextCodecAvailable()) return Fail(kTextCodecMissingMessage);
    const auto bytes = ReadImageOrSite(site.Folder());
    if (!bytes) {
        // Saved before ImageHeld opens the image again, which may overwrite the reason of the
        // failed read.
        const platform::FileProblem why = platform::LastFileProblem();
        if (ImageHeld(site.Image())) return Fail(ImageStatusMessage(ImageStatus::InUse));
        platform::SetLastFileProblem(why);
        return Fail(platform::WithFileReason(std::string("cannot read ") + kImageFileName));
    }
    const ImageView image(*bytes);
    std::string out;
    if (format == Format::Csv) {
        out = ExportCsv(image);
    } else if (format == Format::Json) {
        out = ExportJson(image, showPasswords);
    } else if (format == Format::Html) {
        const int64_t now = platform::WallClockMs();
        // The overload that takes a version returns an optional, empty when the history lacks that
        // version. The plain result is wrapped so that both branches have the same type.
        const auto facts = since ? SiteFacts(site.Folder(), now, app::kVersion, *since)
                                 : std::optional(SiteFacts(site.Folder(), now, app::kVersion));
        if (!facts) return Fail("--since: the site's history has no version '" + *since + "'");
        out = HandoverHtml(image, *facts, showPasswords);
    } else {
        const ReportSource source{site.Image(), site.Record(), app::kVersion,
                                  platform::WallClockMs(), showPasswords};
        out = MakeReport(source, ReportFormat::Text).value_or("");
    }
    // Text, csv and json without an output path end here on stdout. Html without one goes on to
    // the site's handover file.
    if (!output && format != Format::Html) {
        console::Write(console::Stream::Out, out);
        return kExitOk;
    }
    const std::string path = output ? platform::process::AbsolutePath(*output)
                                    : site.File(kHandoverFileName);
    if (!SaveOwnerOnly(path, out)) return Fail(platform::WithFileReason("cannot write " + path));
    console::Print(console::Stream::Out, "written to %s\n", platform::SystemPath(path).Shown().c_str());
    return kExitOk;
}

int RunImportZones(const model::Site& site, const std::string& path) {
    // Must run before the import, while the image still holds its old values; its number is what
    // KeptVersionLine tells the user to restore.
    const VersionResult before = KeepCurrent(site);
    const ImportResult result = ImportZoneFile(path, site.Image());
    for (const std::string& e : result.errors)
        console::Print(console::Stream::Err, "%s: %s\n", platform::SystemPath(path).Shown().c_str(),
                       e.c_str());
    // A refused import leaves here, after its row errors were listed, so no second version is
    // recorded for it.
    if (!result.imported) return Fail(result.message);
    console::Print(console::Stream::Out, "%s\n", result.message.c_str());
    console::Write(console::Stream::Out, KeptVersionLine(before.number));
    const VersionResult after = RecordVersion(site, kImportWhat);
    // What the history had to say goes to stderr and leaves the status at 0, because the import
    // itself has been done.
    for (const std::string& said : {before.message, after.message}) {
        if (!said.empty()) console::Print(console::Stream::Err, "%s: %s\n", kProgram, said.c_str());
    }
    return kExitOk;
}

}  // namespace cli
