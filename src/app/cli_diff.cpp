#include "app/cli_diff.h"

#include <cstdio>

#include "app/cli_options.h"
#include "app/param_text.h"
#include "model/config_image.h"

using namespace model;

namespace app::cli {

namespace {

std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path) {
    ConfigImage image;
    if (!image.OpenRead(path)) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(image.Length()));
    const bool read = image.ReadAt(0, bytes.data(), bytes.size());
    if (!image.Close() || !read) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadImageOrSite(const std::string& path) {
    // A regular file never has a file inside it, so trying the folder's image first
    // cannot mistake a file for a folder.
    if (auto site = ReadWhole(path + "/" + kImageFileName)) return site;
    return ReadWhole(path);
}

std::vector<std::string> DiffLines(const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after) {
    const std::vector<ParamEntry> a = DescribeImage(ImageView(before));
    const std::vector<ParamEntry> b = DescribeImage(ImageView(after));
    std::vector<std::string> lines;
    // Both descriptions list the same parameters in the same order: the map decides them.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].value == b[i].value) continue;
        lines.push_back(a[i].subject + " " + a[i].label + ": " + ShownValue(a[i], false) + " → " +
                        ShownValue(b[i], false));
    }
    return lines;
}

int RunDiff(const std::string& before, const std::string& after) {
    const auto a = ReadImageOrSite(before);
    const auto b = ReadImageOrSite(after);
    for (const auto* side : {&before, &after}) {
        if (!(side == &before ? a : b)) {
            std::fprintf(stderr, "%s: diff: cannot read an image at '%s'\n", kProgram,
                         side->c_str());
            return kExitUsage;
        }
    }
    const std::vector<std::string> lines = DiffLines(*a, *b);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return lines.empty() ? kExitOk : kExitFailed;
}

}  // namespace app::cli
