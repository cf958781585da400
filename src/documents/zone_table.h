#pragma once
// The zone table: every present zone with its name, type and linkages as CSV, and the
// same table read back into the image. A file is checked as a whole before anything is
// written: one bad row refuses the whole import.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/param_text.h"

namespace model {
class ConfigImage;
}

namespace documents {

// The zone table's header line, without its line end: Chinese headings, the device's name
// beside its number. A table with the English header of earlier versions
// ("device,zone,name,type,link1 device,…", without the device's name) is read too.
std::string ZoneTableHeader();
// One CSV field: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);
// The byte-order mark, the header and one line per present zone, in UTF-8; names as the
// table shows them, without the spaces the factory names begin or end with.
std::string ExportCsv(const ImageView& image);
// The zone table of the image at imagePath saved at path (导出防区表 in the window): the
// message to show when it could not be, "" once it is on the disk.
std::string ExportZoneFile(const std::string& imagePath, const std::string& path);

// What one row asks for. A link cell left empty keeps its byte, as a combo showing no item
// keeps its element in the editor.
struct ZoneEdit {
    int line = 0;
    int device = 0;
    // The device's name as the row gives it, to find the device by (empty: not given); a
    // table cannot rename a device, so one that differs from the image's is refused.
    std::string deviceName;
    int zone = 0;         // 0 to 7
    std::string nameGbk;  // at most 15 bytes
    std::optional<uint8_t> type;
    std::array<std::optional<uint8_t>, kLinksPerZone> linkDevice, linkPoint, linkProperty;
};

struct ZoneTable {
    std::vector<ZoneEdit> edits;
    std::vector<std::string> errors;  // "line N: ...", every one found
};

// The file's text as UTF-8: UTF-8 with or without a byte-order mark as it is (without the
// mark), anything else as GBK.
std::string ZoneTableText(std::string_view fileBytes);
// The edits of a zone table file, or every error in it.
ZoneTable ParseZoneTable(std::string_view fileBytes);
// Writes the edits into image (open for writing) through element writes with the zone
// editor's encodings; current is what the image holds. A name the image already shows
// (as the export shows it) keeps its bytes, so bytes behind a name's end, and bytes that
// are no GBK, survive a round trip. False when a write
// failed.
bool ApplyZoneTable(model::ConfigImage& image, const ImageView& current,
                    const std::vector<ZoneEdit>& edits);

// The zone table at path read into the image at imagePath, checked whole first. The
// message to show: how many zones were imported, or why nothing was.
struct ImportResult {
    bool imported = false;
    std::string message;
    std::vector<std::string> errors;  // "line N: ..." when the table was refused
};
ImportResult ImportZoneFile(const std::string& path, const std::string& imagePath);

}  // namespace documents
