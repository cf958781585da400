// The zone table as a spreadsheet, a colleague or a damaged disk may leave it: a table
// either reads whole, with every row naming a zone that exists and values its fields can
// hold, or is refused with a message for each fault and leaves the image as it was. What
// an import writes stays inside the zones' own parameters and exports back without fault.
//
// Input: the file's bytes. Every eighth input is also imported into a factory image.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "documents/zone_table.h"
#include "fuzz_support.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"

using namespace documents;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using fuzz_files::ReadFile;

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Rig {
    fs::path dir;
    Bytes factory;
    std::vector<bool> zoneBytes;  // bytes of the parameters a zone table may write

    Rig() {
        // In memory where the system has it: an import syncs the image it writes.
        const fs::path shm = "/dev/shm";
        std::string pattern =
            ((fs::is_directory(shm) ? shm : fs::temp_directory_path()) / "fuzz-zones-XXXXXX")
                .string();
        if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
        dir = pattern;
        if (model::CreateImageIfMissing(Image()) != model::ImageStatus::Ok) __builtin_trap();
        factory = ReadFile(Image());
        zoneBytes.assign(factory.size(), false);
        for (const char* name : {"ZONE-NAME", "ZONE-SORT", "ZONE-LD", "LD-ATTR"}) {
            model::ParamItem item;
            if (!model::LookupParam(name, item)) __builtin_trap();
            for (uint32_t a = item.address; a < item.address + model::TotalBytes(item); ++a) {
                if (a < zoneBytes.size()) zoneBytes[a] = true;
            }
        }
    }
    ~Rig() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string Image() const { return (dir / model::kImageFileName).string(); }
    std::string Table() const { return (dir / "zones.csv").string(); }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void CheckParsed(const ZoneTable& table) {
    if (!table.errors.empty()) return;
    for (const ZoneEdit& e : table.edits) {
        FUZZ_CHECK(e.line > 1);
        FUZZ_CHECK(e.device >= 0 && e.device < 128 && e.zone >= 0 && e.zone < 8);
        FUZZ_CHECK(e.nameGbk.size() <= 15 && e.nameGbk.find('\0') == std::string::npos);
    }
}

void CheckImport(std::string_view text) {
    Rig& rig = TheRig();
    WriteFile(rig.Table(), text);
    const ImportResult result = ImportZoneFile(rig.Table(), rig.Image());
    const Bytes after = ReadFile(rig.Image());
    FUZZ_CHECK(!result.message.empty());
    if (!result.imported) {
        FUZZ_CHECK(after == rig.factory);
        return;
    }
    FUZZ_CHECK(after.size() == rig.factory.size());
    for (size_t a = 0; a < after.size(); ++a) {
        FUZZ_CHECK(after[a] == rig.factory[a] || rig.zoneBytes[a]);
    }
    // What was imported is a table again.
    const ZoneTable again = ParseZoneTable(ExportCsv(ImageView(after)));
    FUZZ_CHECK(again.errors.empty());
    WriteFile(rig.Image(), std::string_view(reinterpret_cast<const char*>(rig.factory.data()),
                                            rig.factory.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckParsed(ParseZoneTable(text));
    if (size % 8 == 0) CheckImport(text);
    return 0;
}
