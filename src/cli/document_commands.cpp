#include "cli/document_commands.h"

#include <cstdio>

#include "documents/diff.h"
#include "documents/report.h"
#include "documents/zone_table.h"
#include "model/config_image.h"

using namespace documents;
using namespace model;

namespace cli {

int RunDiff(const std::string& before, const std::string& after) {
    const auto a = ReadDiffSide(before);
    const auto b = ReadDiffSide(after);
    for (const auto* side : {&before, &after}) {
        if (!(side == &before ? a : b)) {
            std::fprintf(stderr, "%s: diff: cannot read an image at '%s'\n", kProgram,
                         side->c_str());
            return kExitUsage;
        }
    }
    const std::vector<std::string> lines = DiffSides(*a, *b);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return lines.empty() ? kExitOk : kExitFailed;
}

int RunExport(Format format, bool showPasswords) {
    const auto bytes = ReadImageOrSite(".");
    if (!bytes) return Fail(std::string("cannot read ") + kImageFileName);
    const ImageView image(*bytes);
    const std::string out = format == Format::Csv    ? ExportCsv(image)
                            : format == Format::Json ? ExportJson(image, showPasswords)
                                                     : ExportText(image, showPasswords);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
}

int RunImportZones(const std::string& path) {
    const ImportResult result = ImportZoneFile(path, kImageFileName);
    for (const std::string& e : result.errors)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.c_str());
    if (!result.imported) return Fail(result.message);
    std::printf("%s\n", result.message.c_str());
    return kExitOk;
}

}  // namespace cli
