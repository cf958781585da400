#include "documents/zone_table.h"

#include "documents/diff.h"
#include "model/config_image.h"
#include "model/param_map.h"
#include "model/text_rules.h"
#include "platform/system/folders.h"
#include "platform/system/gbk.h"
#include "platform/system/path.h"

using namespace model;

namespace documents {

namespace {

// Far beyond 1024 zones in any spelling; a larger file is no zone table.
constexpr size_t kMaxZoneTableBytes = 16u << 20;
constexpr size_t kNameBytes = 15;
constexpr size_t kColumns = 4 + 3 * kLinksPerZone;

// Lead bytes C2-F4 with their continuation bytes; a GBK text almost never passes.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
        } else if (c >= 0x80) {
            return false;
        }
        if (i + extra >= text.size() && extra > 0) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

struct Record {
    int line = 0;
    std::vector<std::string> fields;
};

// Quoted fields may hold commas, doubled quotes and line ends; a record's line is the one
// it starts on.
std::vector<Record> ParseCsv(std::string_view text) {
    std::vector<Record> records;
    Record current{1, {""}};
    int line = 1;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                current.fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++line;
                current.fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            current.fields.emplace_back();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            records.push_back(std::move(current));
            current = Record{++line, {""}};
        } else {
            current.fields.back() += c;
        }
    }
    if (current.fields.size() > 1 || !current.fields[0].empty()) records.push_back(current);
    return records;
}

bool IsBlankRecord(const Record& r) {
    for (const std::string& f : r.fields) {
        if (f.find_first_not_of(" \t") != std::string::npos) return false;
    }
    return true;
}

// A list cell: empty keeps the byte; otherwise it must name an item. offset turns the
// item's index into the stored byte.
std::optional<uint8_t> ListCell(const std::vector<std::string>& items, const std::string& cell,
                                const char* what, int offset, std::vector<std::string>& problems) {
    if (cell.find_first_not_of(" \t") == std::string::npos) return std::nullopt;
    const std::optional<int> index = ResolveItem(items, cell);
    if (!index) {
        problems.push_back(std::string("unknown ") + what + " '" + cell + "'");
        return std::nullopt;
    }
    return static_cast<uint8_t>(*index + offset);
}

void TakeLinks(const Record& r, ZoneEdit& edit, std::vector<std::string>& problems) {
    for (size_t k = 0; k < kLinksPerZone; ++k) {
        const std::string slot = "link" + std::to_string(k + 1);
        const size_t at = 4 + 3 * k;
        edit.linkDevice[k] =
            ListCell(LinkDeviceItems(), r.fields[at], (slot + " device").c_str(), 0, problems);
        edit.linkPoint[k] =
            ListCell(LinkPointItems(), r.fields[at + 1], (slot + " point").c_str(), 1, problems);
        edit.linkProperty[k] = ListCell(LinkPropertyItems(), r.fields[at + 2],
                                        (slot + " property").c_str(), 0, problems);
    }
}

void TakeName(const std::string& name, ZoneEdit& edit, std::vector<std::string>& problems) {
    edit.nameGbk = platform::Utf8ToGbk(name);
    if (platform::GbkToUtf8(edit.nameGbk) != name) {
        problems.push_back("name '" + name + "' has characters GBK cannot hold");
    } else if (edit.nameGbk.size() > kNameBytes) {
        problems.push_back("name '" + name + "' is " + std::to_string(edit.nameGbk.size()) +
                           " GBK bytes, at most 15");
    }
}

// The edit of one row, its problems added to problems.
ZoneEdit TakeRow(const Record& r, std::vector<std::string>& problems) {
    ZoneEdit edit;
    edit.line = r.line;
    const std::optional<uint32_t> device = ParseBoundedNumber(r.fields[0], kDeviceCount);
    if (!device) problems.push_back("unknown device '" + r.fields[0] + "' (000 to 127)");
    const std::optional<uint32_t> zone = ParseBoundedNumber(r.fields[1], kZonesPerDevice + 1);
    if (!zone || *zone == 0) problems.push_back("zone '" + r.fields[1] + "' is not 1 to 8");
    edit.device = static_cast<int>(device.value_or(0));
    edit.zone = static_cast<int>(zone.value_or(1)) - 1;
    TakeName(r.fields[2], edit, problems);
    edit.type = ListCell(ZoneTypeItems(zone && *zone > 0 ? edit.zone : 0), r.fields[3], "type", 0,
                         problems);
    TakeLinks(r, edit, problems);
    return edit;
}

bool WriteElement(ConfigImage& image, const char* name, uint32_t row, uint32_t col,
                  const std::vector<uint8_t>& bytes) {
    ParamItem item;
    if (!LookupParam(name, item)) return true;
    return image.WriteElement(item, row, col, bytes);
}

// The name, then the type, then each linkage: changed where the row says, written. The
// image is written through a write-only open, so what an element holds comes from current.
bool ApplyEdit(ConfigImage& image, const ImageView& current, const ZoneEdit& e) {
    const auto col = static_cast<uint32_t>(e.device * kZonesPerDevice + e.zone);
    const std::vector<uint8_t> name = current.Element("ZONE-NAME", 0, col);
    if (!name.empty() && DecodeTextField(name) != e.nameGbk &&
        !WriteElement(image, "ZONE-NAME", 0, col,
                      EncodeTextField(e.nameGbk, name.size(), name.size() - 1))) {
        return false;
    }
    if (e.type && !WriteElement(image, "ZONE-SORT", 0, col, {*e.type})) return false;
    for (size_t k = 0; k < kLinksPerZone; ++k) {
        const auto row = static_cast<uint32_t>(k);
        std::vector<uint8_t> link = current.Element("ZONE-LD", row, col);
        if (link.size() >= 2 && (e.linkDevice[k] || e.linkPoint[k])) {
            if (e.linkDevice[k]) link[0] = *e.linkDevice[k];
            if (e.linkPoint[k]) link[1] = *e.linkPoint[k];
            if (!WriteElement(image, "ZONE-LD", row, col, link)) return false;
        }
        if (e.linkProperty[k] && !WriteElement(image, "LD-ATTR", row, col, {*e.linkProperty[k]})) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ZoneTableHeader() {
    std::string header = "device,zone,name,type";
    for (int k = 1; k <= kLinksPerZone; ++k) {
        const std::string slot = "link" + std::to_string(k);
        header += "," + slot + " device," + slot + " point," + slot + " property";
    }
    return header;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string ExportCsv(const ImageView& image) {
    std::string csv = ZoneTableHeader() + "\n";
    for (int d = 0; d < kDeviceCount; ++d) {
        for (int z = 0; z < PresentZones(image, d); ++z) {
            const ZoneText zone = DescribeZone(image, d, z);
            csv += DeviceNumber(d) + "," + std::to_string(z + 1) + "," + CsvField(zone.name) + "," +
                   CsvField(zone.type);
            for (const LinkText& link : zone.links) {
                csv += "," + CsvField(link.device) + "," + CsvField(link.point) + "," +
                       CsvField(link.property);
            }
            csv += "\n";
        }
    }
    return csv;
}

std::string ZoneTableText(std::string_view fileBytes) {
    if (!IsValidUtf8(fileBytes)) return platform::GbkToUtf8(fileBytes);
    if (fileBytes.starts_with("\xEF\xBB\xBF")) fileBytes.remove_prefix(3);
    return std::string(fileBytes);
}

ZoneTable ParseZoneTable(std::string_view fileBytes) {
    ZoneTable table;
    const std::vector<Record> records = ParseCsv(ZoneTableText(fileBytes));
    std::string header;
    if (!records.empty()) {
        for (const std::string& f : records[0].fields) header += (header.empty() ? "" : ",") + f;
    }
    if (header != ZoneTableHeader()) {
        table.errors.push_back("line 1: the header must be " + ZoneTableHeader());
        return table;
    }
    std::vector<int> seen(kDeviceCount * kZonesPerDevice, 0);
    for (size_t i = 1; i < records.size(); ++i) {
        const Record& r = records[i];
        if (IsBlankRecord(r)) continue;
        std::vector<std::string> problems;
        ZoneEdit edit;
        if (r.fields.size() != kColumns) {
            problems.push_back(std::to_string(r.fields.size()) + " columns, not " +
                               std::to_string(kColumns));
        } else {
            edit = TakeRow(r, problems);
            // Only a row whose device and zone were taken names a place in the table.
            if (problems.empty()) {
                int& first = seen[static_cast<size_t>(edit.device * kZonesPerDevice + edit.zone)];
                if (first != 0) {
                    problems.push_back("the zone was already given on line " +
                                       std::to_string(first));
                } else {
                    first = r.line;
                }
            }
        }
        for (const std::string& p : problems) {
            table.errors.push_back("line " + std::to_string(r.line) + ": " + p);
        }
        if (problems.empty()) table.edits.push_back(std::move(edit));
    }
    if (!table.errors.empty()) table.edits.clear();
    return table;
}

bool ApplyZoneTable(ConfigImage& image, const ImageView& current,
                    const std::vector<ZoneEdit>& edits) {
    for (const ZoneEdit& e : edits) {
        if (!ApplyEdit(image, current, e)) return false;
    }
    return true;
}

ImportResult ImportZoneFile(const std::string& path, const std::string& imagePath) {
    ImportResult result;
    const std::optional<std::string> bytes =
        platform::folders::ReadSmallFile(path, kMaxZoneTableBytes);
    if (!bytes) {
        result.message = "cannot read the zone table " + platform::SystemPath(path).Shown();
        return result;
    }
    const ZoneTable table = ParseZoneTable(*bytes);
    if (!table.errors.empty()) {
        result.errors = table.errors;
        result.message = "nothing imported: " + std::to_string(table.errors.size()) + " errors";
        return result;
    }
    const auto current = ReadImageOrSite(imagePath);
    ConfigImage image;
    if (!current || !image.OpenWrite(imagePath)) {
        result.message = "cannot open " + imagePath;
        return result;
    }
    const bool written = ApplyZoneTable(image, ImageView(*current), table.edits);
    if (!image.Close() || !written) {
        result.message = "writing " + imagePath + " failed";
        return result;
    }
    result.imported = true;
    result.message =
        "Imported " + std::to_string(table.edits.size()) + " zones into " + imagePath + ".";
    return result;
}

}  // namespace documents
