/*
 * Checks that a panel memory dump holds the image's bytes at the addresses of the download groups'
 * parameters. VerifyDump loads the dump, opens the image and hands both to CompareDumpWithImage,
 * which walks the groups and calls CompareParameter for each name. A shared map of covered
 * addresses collects what was compared; afterwards it tells which bytes lie outside the
 * parameters. The first problem ends the walk, so the counts mean something only when the problem
 * text is empty.
 */
#include "cli/dump_check.h"

#include <cstdio>

#include "cli/options.h"
#include "download/download_group.h"
#include "model/config_image.h"
#include "model/param_map.h"
#include "platform/system/console.h"
#include "platform/system/folders.h"
#include "platform/system/path.h"
#include "platform/system/process.h"

namespace console = platform::console;

using namespace model;
using namespace download;

namespace cli {

namespace {

// Far beyond any panel's memory; a larger file is no dump.
constexpr size_t kMaxDumpBytes = 64u << 20;

// The whole text, however long the dump's path.
std::string Difference(const std::string& dumpName, uint64_t address, const char* name,
                       uint32_t offset, uint8_t image, uint8_t panel) {
    // The text is 22 characters plus the terminator, since each byte prints as two hex digits, so
    // 40 is enough. The dump's name is joined as a string and needs no bound.
    char bytes[40];
    std::snprintf(bytes, sizeof bytes, "image 0x%02X, panel 0x%02X", image, panel);
    return dumpName + " differs at panel address " + std::to_string(address) + " (" + name +
           " byte " + std::to_string(offset) + "): " + bytes;
}

// One parameter: an empty text when the dump holds it as the image does.
std::string CompareParameter(const std::vector<uint8_t>& dump, ConfigImage& image,
                             const std::string& dumpName, const char* name,
                             std::vector<bool>& covered, DumpComparison& result) {
    ParamItem item;
    if (!LookupParam(name, item)) return "";
    const uint32_t length = TotalBytes(item);
    std::vector<uint8_t> expected(length);
    // The item's address is used as the offset in the image here and as the index into the dump
    // below: both share one address space.
    if (!image.ReadAt(item.address, expected.data(), length)) {
        return std::string("cannot read ") + kImageFileName;
    }
    for (uint32_t k = 0; k < length; ++k) {
        // Added in 64 bits, so an address near the top of the 32-bit range cannot wrap round to
        // the start of the dump.
        const uint64_t address = uint64_t{item.address} + k;
        // Tested before the dump or the map is indexed. With a dump of 100 bytes, a parameter at
        // 98 of length 4 passes for 98 and 99 and is reported at 100.
        if (address >= dump.size()) {
            return "the dump ends at " + std::to_string(dump.size()) + ", inside " + name;
        }
        if (dump[address] != expected[k]) {
            return Difference(dumpName, address, name, k, expected[k], dump[address]);
        }
        // Parameters may overlap: ranges 10 to 13 and 12 to 15 count as two parameters but six
        // bytes, because 12 and 13 are already covered.
        if (!covered[address]) ++result.bytes;
        covered[address] = true;
    }
    ++result.parameters;
    return "";
}

}  // namespace

DumpComparison CompareDumpWithImage(const std::vector<uint8_t>& dump, ConfigImage& image,
                                    const std::string& dumpName) {
    DumpComparison result;
    std::vector<bool> covered(dump.size(), false);
    for (int g = 0; g < kParamGroupCount; ++g) {
        const DownloadGroup& group = kDownloadGroups[g];
        for (int e = 0; e < group.count; ++e) {
            result.problem =
                CompareParameter(dump, image, dumpName, group.names[e], covered, result);
            if (!result.problem.empty()) return result;
        }
    }
    // Runs after the whole walk; earlier, bytes of parameters not yet compared would count as
    // touched.
    for (size_t a = 0; a < dump.size(); ++a) {
        if (!covered[a] && dump[a] != kErased) ++result.touched;
    }
    return result;
}

int VerifyDump(const model::Site& site, const std::string& dumpPath) {
    const std::optional<std::string> bytes =
        platform::folders::ReadSmallFile(dumpPath, kMaxDumpBytes);
    if (!bytes) return Fail("cannot read the dump " + platform::SystemPath(dumpPath).Shown());
    // Converted to unsigned bytes: where char is signed, 0xFF would read as -1 and not equal the
    // erased value.
    const std::vector<uint8_t> dump(bytes->begin(), bytes->end());
    ConfigImage image;
    if (!image.OpenRead(site.Image())) {
        return Fail(std::string("cannot open ") + kImageFileName + " in " + site.Folder());
    }
    const DumpComparison result = CompareDumpWithImage(dump, image, dumpPath);
    if (!result.problem.empty()) return Fail(result.problem);
    image.Close();

    console::Print(console::Stream::Out,
                   "The panel memory equals %s over groups 0 to 15: %d parameters, %llu bytes.\n",
                   kImageFileName, result.parameters,
                   static_cast<unsigned long long>(result.bytes));
    // Bytes outside the parameters are reported but do not change the status, which stays kExitOk
    // either way.
    if (result.touched == 0) {
        console::Print(console::Stream::Out, "The rest of the panel memory is erased (0xFF).\n");
    } else {
        console::Print(console::Stream::Out,
                       "%llu bytes elsewhere in the panel memory are not 0xFF.\n",
                       static_cast<unsigned long long>(result.touched));
    }
    return kExitOk;
}

}  // namespace cli
