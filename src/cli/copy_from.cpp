/*
 * Copies parameters from one configuration into one site or into every site found below given
 * folders. The source is read once into memory and refused before any site is touched; both
 * commands then hand the same bytes to the application's copy for each target. With a dry run the
 * same path is taken and only the wording and the flag passed on differ, apart from the lease
 * check, which is left out. A refused parameter makes the exit status a failure even when others
 * were copied.
 */
#include "cli/copy_from.h"

#include <algorithm>

#include "app/site_copy.h"
#include "app/site_lease.h"
#include "cli/sites.h"
#include "documents/diff.h"
#include "documents/site_versions.h"
#include "download/panel_record.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/text_rules.h"
#include "office/site_template.h"
#include "platform/system/console.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "platform/system/path.h"
#include "platform/system/process.h"

namespace console = platform::console;
namespace folders = platform::folders;

namespace cli {

namespace {

// The bytes are owned here, so one read serves every target and later changes to the source's
// files do not reach the copy.
struct Source {
    std::vector<uint8_t> bytes;
    std::string name;  // as the site's history names it: the folder, the image, 出厂值, DIR@N
    // What the sites remember as their template: a site's folder, or the factory values;
    // empty for an image that lies in no site.
    std::string remembered;
    std::string folder;  // the source's own site, which --sites passes over
};

// The source, or the exit status and message of a refusal.
struct SourceRead {
    std::optional<Source> source;
    // Means something only when source is empty; callers test source first and return this as it
    // is.
    int status = kExitOk;
};

// The order of the tests matters: the factory word is taken before it could be read as a path,
// then a history version, then a panel record, and only what is none of these is opened as an
// image or a site folder.
SourceRead ReadSource(const std::string& given) {
    if (given == documents::kFactoryWord) {
        return {Source{model::FactoryImageBytes(), documents::kFactoryText,
                       office::kFactoryTemplate, ""}};
    }
    const std::string path = folders::Normalized(platform::process::AbsolutePath(given));
    const std::string shown = platform::SystemPath(given).Shown();
    // A version of a site's history: its image, which is no site to follow as a template.
    if (auto version = documents::VersionImageAt(path)) {
        // The outer optional says that the path has the form of a version, the inner one whether
        // that version exists.
        if (!*version) {
            console::Print(console::Stream::Err, "%s: copy-from: %s: '%s'\n", kProgram,
                           documents::kNoSuchVersionMessage, shown.c_str());
            return {std::nullopt, kExitUsage};
        }
        // Cut at the last '@', so that one earlier in the folder's name stays: "a@b@3" gives
        // "a@b". The site is kept as folder, so --sites passes over the site whose history this
        // is, while remembered stays empty.
        const std::string site = path.substr(0, path.rfind('@'));
        return {Source{std::move(**version), platform::SystemPath(path).Shown(), "", site}};
    }
    download::PanelRecord record;
    // The extension alone is enough, so a record that no longer loads is still refused as one;
    // loading catches a record under another name.
    if (given.ends_with(download::kRecordExtension) || record.Load(path)) {
        console::Print(console::Stream::Err,
                       "%s: copy-from: '%s' is a panel record: it holds what a panel took, not a "
                       "configuration to copy\n",
                       kProgram, shown.c_str());
        return {std::nullopt, kExitUsage};
    }
    auto bytes = documents::ReadImageOrSite(path);
    if (!bytes) {
        // Kept because the probes below open files themselves and may replace the last problem; it
        // is put back before the message takes its reason from it.
        const platform::FileProblem why = platform::LastFileProblem();
        // The path may be the image itself or a folder holding it, so both are tried, to tell an
        // image in use from one that cannot be read.
        for (const std::string& image : {path, folders::Join(path, model::kImageFileName)}) {
            model::ConfigImage probe;
            if (!probe.OpenRead(image) &&
                probe.LastOpenError() == platform::BinaryFile::OpenError::InUse) {
                return {std::nullopt, Fail(model::ImageStatusMessage(model::ImageStatus::InUse))};
            }
        }
        platform::SetLastFileProblem(why);
        console::Print(console::Stream::Err, "%s: copy-from: %s\n", kProgram,
                       platform::WithFileReason("cannot read an image at '" + shown + "'").c_str());
        return {std::nullopt, kExitUsage};
    }
    Source source{std::move(*bytes), platform::SystemPath(path).Shown(), "", ""};
    // A folder is its own site and an image with the standard file name belongs to the folder
    // around it. An image under any other name leaves both folder and remembered empty, so --sites
    // skips nothing for it.
    if (folders::IsDirectory(path)) {
        source.folder = path;
    } else if (folders::BaseName(path) == model::kImageFileName) {
        source.folder = folders::ParentFolder(path);
    }
    source.remembered = source.folder;
    return {std::move(source)};
}

app::CopyResult CopyInto(const std::string& folder, const Source& source, const Options& o) {
    return app::CopyItemsInto(folder, source.bytes, o.copyItems, source.remembered, source.name,
                              o.dryRun);
}

// For example "1 parameter changed" or "3 parameters would change, 1 refused"; the refused part is
// left out when there is none.
std::string CountText(const app::CopyResult& r, bool dryRun) {
    const size_t n = r.changed.size();
    std::string text = std::to_string(n) + (n == 1 ? " parameter" : " parameters") +
                       (dryRun ? " would change" : " changed");
    if (!r.refused.empty()) text += ", " + std::to_string(r.refused.size()) + " refused";
    return text;
}

}  // namespace

int RunCopyFrom(const model::Site& site, const Options& o) {
    if (!model::TextCodecAvailable()) return Fail(model::kTextCodecMissingMessage);
    const SourceRead read = ReadSource(o.copySource);
    if (!read.source) return read.status;
    const app::CopyResult r = CopyInto(site.Folder(), *read.source, o);
    // Printed before the failure test so that it is seen either way; it does not alter the exit
    // status.
    if (!r.historyMessage.empty())
        console::Print(console::Stream::Err, "%s: %s\n", kProgram, r.historyMessage.c_str());
    if (!r.failure.empty()) return Fail(r.failure);
    for (const std::string& line : r.changed)
        console::Print(console::Stream::Out, "%s\n", line.c_str());
    for (const std::string& line : r.refused)
        console::Print(console::Stream::Err, "%s: refused: %s\n", kProgram, line.c_str());
    console::Print(console::Stream::Out, "%s%s\n", CountText(r, o.dryRun).c_str(),
                   o.dryRun ? " (nothing was changed)" : "");
    return r.refused.empty() ? kExitOk : kExitFailed;
}

// One site's refusal or failure does not stop the rest: it is reported on that site's line, and
// status stays failed to the end.
int RunCopyFromSites(const Options& o) {
    if (!model::TextCodecAvailable()) return Fail(model::kTextCodecMissingMessage);
    const SourceRead read = ReadSource(o.copySource);
    if (!read.source) return read.status;
    std::vector<std::string> named;
    for (const std::string& f : o.siteFolders)
        named.push_back(folders::Normalized(platform::process::AbsolutePath(f)));
    int status = kExitOk;
    size_t count = 0;
    for (const std::string& folder : SitesOf(named)) {
        // Compares the paths as text, which is why the source path and the given folders are both
        // made absolute and normalized first.
        if (folder == read.source->folder) continue;
        // Counted after the source is passed over, so folders holding only the source's own site
        // end in the message below; a site refused for its lease still counts.
        ++count;
        const std::string shown = platform::SystemPath(folder).Shown();
        // A site a window shows is not changed under it: its editors and markers would
        // go on showing what is no longer so.
        const std::string lease =
            o.dryRun ? "" : app::LeaseRefusal(folder, app::SystemLeaseSystem());
        // Always empty in a dry run, which writes nothing, so sites open in a window still get
        // their counts.
        if (!lease.empty()) {
            console::Print(console::Stream::Out, "%s: refused: %s\n", shown.c_str(), lease.c_str());
            status = kExitFailed;
            continue;
        }
        const app::CopyResult r = CopyInto(folder, *read.source, o);
        if (!r.historyMessage.empty())
            console::Print(console::Stream::Err, "%s: %s: %s\n", kProgram, shown.c_str(),
                           r.historyMessage.c_str());
        if (!r.failure.empty()) {
            console::Print(console::Stream::Out, "%s: not changed: %s\n", shown.c_str(),
                           r.failure.c_str());
            status = kExitFailed;
            continue;
        }
        std::string line = shown + ": " + CountText(r, o.dryRun);
        for (const std::string& refusal : r.refused) line += "\n  refused: " + refusal;
        console::Print(console::Stream::Out, "%s\n", line.c_str());
        if (!r.refused.empty()) status = kExitFailed;
    }
    if (count == 0) return Fail("no site to copy into below the folders given");
    return status;
}

}  // namespace cli
