#include "documents/zone_table.h"

#include <algorithm>

#include "documents/diff.h"
#include "documents/document_file.h"
#include "documents/utf8.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_labels.h"
#include "model/param_map.h"
#include "model/params.h"
#include "model/text_rules.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "platform/system/gbk.h"
#include "platform/system/path.h"

using namespace model;

namespace documents {

namespace {

// Far beyond 1024 zones in any spelling; a larger file is no zone table.
constexpr size_t kMaxZoneTableBytes = 16u << 20;
// The columns of the table as it is exported; a table with the English header of
// earlier versions has no device name, and is read with an empty one put in.
constexpr size_t kDeviceColumn = 0;
constexpr size_t kDeviceNameColumn = 1;
constexpr size_t kZoneColumn = 2;
constexpr size_t kNameColumn = 3;
constexpr size_t kTypeColumn = 4;
constexpr size_t kFirstLinkColumn = 5;
constexpr size_t kColumns = kFirstLinkColumn + 3 * kLinksPerZone;

// The link parts as the zone editor labels them, in the order of a link's columns.
std::string LinkPart(size_t part) {
    const char* parts[] = {"设备", "点数", nullptr};
    return part < 2 ? std::string(parts[part]) : std::string(LabelOf(Param::LdAttr));
}

// "联动1 设备": a link's column, as its heading and its messages name it.
std::string LinkColumn(size_t k, size_t part) {
    return std::string(LabelOf(Param::ZoneLd)) + std::to_string(k + 1) + " " + LinkPart(part);
}

std::vector<std::string> HeaderCells(bool english) {
    if (english) {
        std::vector<std::string> cells = {"device", "zone", "name", "type"};
        for (int k = 1; k <= kLinksPerZone; ++k) {
            const std::string slot = "link" + std::to_string(k);
            for (const char* part : {" device", " point", " property"})
                cells.push_back(slot + part);
        }
        return cells;
    }
    std::vector<std::string> cells = {"设备号", "设备名称", "防区号",
                                      "防区" + std::string(LabelOf(Param::ZoneName)),
                                      "防区" + std::string(LabelOf(Param::ZoneSort))};
    for (size_t k = 0; k < kLinksPerZone; ++k) {
        for (size_t part = 0; part < 3; ++part) cells.push_back(LinkColumn(k, part));
    }
    return cells;
}

std::string Joined(const std::vector<std::string>& cells) {
    std::string text;
    for (const std::string& c : cells) text += (text.empty() ? "" : ",") + c;
    return text;
}

// A name as the table shows it: without the spaces the factory names begin or end with
// (" 003设备防区1"), which a spreadsheet would drop anyway.
std::string Shown(const std::string& name) {
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string DeviceNameOf(const ImageView& image, int device) {
    return Shown(platform::GbkToUtf8(
        DecodeTextField(image.Element(Param::ZdsbName, 0, static_cast<uint32_t>(device)))));
}

// The bytes of GBK a zone name may take: its field less the zero that ends it.
size_t NameBytes() { return NameTextBytes(ItemOf(Param::ZoneName).elemSize); }

// What is wrong with a row, and in which column (counted from 0; none for the whole row).
struct Problem {
    std::optional<size_t> column;
    std::string text;
};

// "第 4 行第 4 列（防区名称）：…": the column as the file counts it, with its heading there.
std::string ErrorLine(int line, const Problem& p, bool english = false) {
    std::string where = "第 " + std::to_string(line) + " 行";
    if (p.column) {
        const size_t column = english && *p.column > kDeviceNameColumn ? *p.column - 1 : *p.column;
        const std::vector<std::string> header = HeaderCells(english);
        const std::string name = column < header.size() ? header[column] : "";
        where += "第 " + std::to_string(column + 1) + " 列（" + name + "）";
    }
    return where + "：" + p.text;
}

// A cell named in a message by its start only: a table may hold a megabyte in one cell.
std::string Quoted(const std::string& text) { return "“" + Excerpt(text) + "”"; }

struct Record {
    int line = 0;
    std::vector<std::string> fields;
    // The columns whose bytes are no GBK text, in a table that is not UTF-8.
    std::vector<size_t> undecodable;
};

// Quoted fields may hold commas, doubled quotes and line ends; a record's line is the one
// it starts on.
std::vector<Record> ParseCsv(std::string_view text) {
    std::vector<Record> records;
    Record current{1, {""}, {}};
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
            current = Record{++line, {""}, {}};
        } else {
            current.fields.back() += c;
        }
    }
    if (current.fields.size() > 1 || !current.fields[0].empty()) records.push_back(current);
    return records;
}

// A row of bare commas is blank as well, so it is skipped before its columns are counted.
bool IsBlankRecord(const Record& r) {
    for (const std::string& f : r.fields) {
        if (f.find_first_not_of(" \t") != std::string::npos) return false;
    }
    return true;
}

// A list cell: empty keeps the byte; otherwise it must name an item. offset turns the
// item's index into the stored byte. what is the cell as the zone editor labels it.
std::optional<uint8_t> ListCell(const std::vector<std::string>& items, const Record& r,
                                size_t column, const std::string& what, int offset,
                                std::vector<Problem>& problems) {
    const std::string& cell = r.fields[column];
    // No value stands for both an empty cell and an unknown item; only the latter adds a problem,
    // and that is what stops the import.
    if (cell.find_first_not_of(" \t") == std::string::npos) return std::nullopt;
    const std::optional<int> index = ResolveItem(items, cell);
    if (!index) {
        problems.push_back({column, what + Quoted(cell) + "不是可选的一项"});
        return std::nullopt;
    }
    return static_cast<uint8_t>(*index + offset);
}

void TakeLinks(const Record& r, ZoneEdit& edit, std::vector<Problem>& problems) {
    for (size_t k = 0; k < kLinksPerZone; ++k) {
        const size_t at = kFirstLinkColumn + 3 * k;
        edit.linkDevice[k] = ListCell(LinkDeviceItems(), r, at, LinkColumn(k, 0), 0, problems);
        edit.linkPoint[k] = ListCell(LinkPointItems(), r, at + 1, LinkColumn(k, 1), 1, problems);
        edit.linkProperty[k] =
            ListCell(LinkPropertyItems(), r, at + 2, LinkColumn(k, 2), 0, problems);
    }
}

void TakeName(const std::string& name, ZoneEdit& edit, std::vector<Problem>& problems) {
    edit.nameGbk = platform::Utf8ToGbk(name);
    // A name is one line of a keypad's display; a NUL would also end it early in the
    // image and leave what follows it hidden there.
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (control) {
        problems.push_back({kNameColumn, std::string(LabelOf(Param::ZoneName)) +
                                             "含有控制字符（如换行、制表符）"});
    } else if (platform::GbkToUtf8(edit.nameGbk) != name) {
        problems.push_back({kNameColumn, std::string(LabelOf(Param::ZoneName)) + Quoted(name) +
                                             "含有 GBK 无法表示的字符"});
    } else if (edit.nameGbk.size() > NameBytes()) {
        problems.push_back({kNameColumn, std::string(LabelOf(Param::ZoneName)) + Quoted(name) +
                                             "有 " + std::to_string(edit.nameGbk.size()) +
                                             " 字节（GBK），最多 " + std::to_string(NameBytes()) +
                                             " 字节"});
    }
}

// The edit of one row, its problems added to problems.
ZoneEdit TakeRow(const Record& r, std::vector<Problem>& problems) {
    ZoneEdit edit;
    edit.line = r.line;
    const std::string& deviceCell = r.fields[kDeviceColumn];
    const std::optional<uint32_t> device = ParseBoundedNumber(deviceCell, kDeviceCount);
    if (!device) {
        problems.push_back({kDeviceColumn, "设备号" + Quoted(deviceCell) + "不在 " +
                                               DeviceNumber(0) + " 至 " +
                                               DeviceNumber(kDeviceCount - 1) + " 之间"});
    }
    edit.deviceName = r.fields[kDeviceNameColumn];
    const std::string& zoneCell = r.fields[kZoneColumn];
    const std::optional<uint32_t> zone = ParseBoundedNumber(zoneCell, kZonesPerDevice + 1);
    if (!zone || *zone == 0) {
        problems.push_back({kZoneColumn, "防区号" + Quoted(zoneCell) + "不在 1 至 " +
                                             std::to_string(kZonesPerDevice) + " 之间"});
    }
    edit.device = static_cast<int>(device.value_or(0));
    edit.zone = static_cast<int>(zone.value_or(1)) - 1;
    TakeName(r.fields[kNameColumn], edit, problems);
    edit.type = ListCell(ZoneTypeItems(zone && *zone > 0 ? edit.zone : 0), r, kTypeColumn,
                         std::string(LabelOf(Param::ZoneSort)), 0, problems);
    TakeLinks(r, edit, problems);
    return edit;
}

bool WriteElement(ConfigImage& image, Param param, uint32_t row, uint32_t col,
                  const std::vector<uint8_t>& bytes) {
    return image.WriteElement(ItemOf(param), row, col, bytes);
}

// The name, then the type, then each linkage: changed where the row says, written. The
// image is written through a write-only open, so what an element holds comes from current.
bool ApplyEdit(ConfigImage& image, const ImageView& current, const ZoneEdit& e) {
    const auto col = static_cast<uint32_t>(e.device * kZonesPerDevice + e.zone);
    const std::vector<uint8_t> name = current.Element(Param::ZoneName, 0, col);
    // Compared as the export shows it: a name whose bytes are not all GBK reads with '?'
    // there, and the same table read back keeps those bytes rather than store the '?'.
    if (!name.empty() &&
        Shown(DescribeZone(current, e.device, e.zone).name) != platform::GbkToUtf8(e.nameGbk) &&
        !WriteElement(image, Param::ZoneName, 0, col,
                      EncodeGbkText(e.nameGbk, name.size(), NameTextBytes(name.size())))) {
        return false;
    }
    if (e.type && !WriteElement(image, Param::ZoneSort, 0, col, {*e.type})) return false;
    for (size_t k = 0; k < kLinksPerZone; ++k) {
        const auto row = static_cast<uint32_t>(k);
        std::vector<uint8_t> link = current.Element(Param::ZoneLd, row, col);
        if (link.size() >= 2 && (e.linkDevice[k] || e.linkPoint[k])) {
            if (e.linkDevice[k]) link[0] = *e.linkDevice[k];
            if (e.linkPoint[k]) link[1] = *e.linkPoint[k];
            if (!WriteElement(image, Param::ZoneLd, row, col, link)) return false;
        }
        if (e.linkProperty[k] &&
            !WriteElement(image, Param::LdAttr, row, col, {*e.linkProperty[k]})) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ZoneTableHeader() { return Joined(HeaderCells(false)); }

std::string CsvField(const std::string& text) {
    // ParseCsv undoes this quoting: a"b is written as "a""b" and read back as a"b.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string ExportCsv(const ImageView& image) {
    std::string csv = std::string(kUtf8Bom) + ZoneTableHeader() + "\n";
    for (int d = 0; d < kDeviceCount; ++d) {
        for (int z = 0; z < PresentZones(image, d); ++z) {
            const ZoneText zone = DescribeZone(image, d, z);
            csv += DeviceNumber(d) + "," + CsvField(DeviceNameOf(image, d)) + "," +
                   std::to_string(z + 1) + "," + CsvField(Shown(zone.name)) + "," +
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
    std::string_view text = fileBytes;
    // The mark must go before parsing, or it would become part of the first header cell and the
    // header would not match.
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    if (IsValidUtf8(text)) return std::string(text);
    return platform::GbkToUtf8(fileBytes);
}

namespace {

// The records of the file, their cells in UTF-8. A table that is not UTF-8 is GBK, and is
// split into cells before it is decoded: no byte of a GBK character is a comma, a quote or
// a line end, so the cells are the same either way, and a cell whose bytes do not decode
// is known by its line and column instead of being read as '?' and stored.
std::vector<Record> TableRecords(std::string_view fileBytes) {
    std::string_view text = fileBytes;
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    if (IsValidUtf8(text)) return ParseCsv(text);
    std::vector<Record> records = ParseCsv(fileBytes);
    for (Record& r : records) {
        for (size_t c = 0; c < r.fields.size(); ++c) {
            if (std::optional<std::string> utf8 = platform::GbkToUtf8Exact(r.fields[c])) {
                r.fields[c] = std::move(*utf8);
            } else {
                r.fields[c].clear();
                r.undecodable.push_back(c);
            }
        }
    }
    return records;
}

// A row of a table with the English header, as a row of today's: an empty device name
// put in its place.
void AddDeviceNameCell(Record& r) {
    if (r.fields.size() <= kDeviceNameColumn) return;
    r.fields.insert(r.fields.begin() + kDeviceNameColumn, "");
    for (size_t& c : r.undecodable) {
        if (c >= kDeviceNameColumn) ++c;
    }
}

}  // namespace

ZoneTable ParseZoneTable(std::string_view fileBytes) {
    ZoneTable table;
    std::vector<Record> records = TableRecords(fileBytes);
    const std::string header = records.empty() ? "" : Joined(records[0].fields);
    const bool english = header == Joined(HeaderCells(true));
    if (header != ZoneTableHeader() && !english) {
        table.errors.push_back(ErrorLine(1, {std::nullopt, "表头应为 " + ZoneTableHeader()}));
        return table;
    }
    if (english) {
        for (size_t i = 1; i < records.size(); ++i) AddDeviceNameCell(records[i]);
    }
    std::vector<int> seen(kDeviceCount * kZonesPerDevice, 0);
    for (size_t i = 1; i < records.size(); ++i) {
        const Record& r = records[i];
        if (IsBlankRecord(r)) continue;
        std::vector<Problem> problems;
        ZoneEdit edit;
        if (!r.undecodable.empty()) {
            // What such a cell says cannot be known, so the rest of the row is not judged.
            for (size_t c : r.undecodable) {
                problems.push_back({c, "含有不是 GBK 编码的字节，无法识别"});
            }
        } else if (r.fields.size() != kColumns) {
            const size_t want = english ? kColumns - 1 : kColumns;
            const size_t has = english ? r.fields.size() - 1 : r.fields.size();
            problems.push_back({std::nullopt, "有 " + std::to_string(has) + " 列，应为 " +
                                                  std::to_string(want) + " 列"});
        } else {
            edit = TakeRow(r, problems);
            // Only a row whose device and zone were taken names a place in the table.
            if (problems.empty()) {
                int& first = seen[static_cast<size_t>(edit.device * kZonesPerDevice + edit.zone)];
                if (first != 0) {
                    problems.push_back(
                        {std::nullopt, "该防区已在第 " + std::to_string(first) + " 行给出"});
                } else {
                    first = r.line;
                }
            }
        }
        for (const Problem& p : problems) table.errors.push_back(ErrorLine(r.line, p, english));
        if (problems.empty()) table.edits.push_back(std::move(edit));
    }
    if (!table.errors.empty()) table.edits.clear();
    return table;
}

bool ApplyZoneTable(ConfigImage& image, const ImageView& current,
                    const std::vector<ZoneEdit>& edits) {
    // current is not refreshed between edits, so a zone should appear once in the list;
    // ParseZoneTable sees to that. The first failed write ends the loop, and nothing here undoes
    // earlier ones.
    for (const ZoneEdit& e : edits) {
        if (!ApplyEdit(image, current, e)) return false;
    }
    return true;
}

ImportResult ImportZoneFile(const std::string& path, const std::string& imagePath) {
    ImportResult result;
    // Every name of the table becomes GBK: without the converter each would be '?'.
    if (!TextCodecAvailable()) {
        result.message = kTextCodecMissingMessage;
        return result;
    }
    const std::string shown = platform::SystemPath(path).Shown();
    const std::optional<unsigned long long> size = platform::folders::FileSize(path);
    if (size && *size > kMaxZoneTableBytes) {
        result.message = "防区表文件过大（超过 " + std::to_string(kMaxZoneTableBytes >> 20) +
                         " MiB），不是防区表: " + shown;
        return result;
    }
    const std::optional<std::string> bytes =
        platform::folders::ReadSmallFile(path, kMaxZoneTableBytes);
    if (!bytes) {
        result.message = "无法读取防区表: " + shown;
        return result;
    }
    const ZoneTable table = ParseZoneTable(*bytes);
    if (!table.errors.empty()) {
        result.errors = table.errors;
        result.message = "未导入任何数据：共 " + std::to_string(table.errors.size()) + " 处错误";
        return result;
    }
    const auto current = ReadImageOrSite(imagePath);
    ConfigImage image;
    if (!current || !image.OpenWrite(imagePath)) {
        // Another program's hold is said as such: "cannot open" sends one looking for a fault.
        ConfigImage probe;
        const bool held = image.LastOpenError() == platform::BinaryFile::OpenError::InUse ||
                          (!probe.OpenRead(imagePath) &&
                           probe.LastOpenError() == platform::BinaryFile::OpenError::InUse);
        result.message =
            held ? ImageStatusMessage(ImageStatus::InUse) : "无法打开配置文件: " + imagePath;
        return result;
    }
    // Refused whole, like any other bad cell: the table shows a device's name to find it by.
    for (const ZoneEdit& e : table.edits) {
        const std::string name = DeviceNameOf(ImageView(*current), e.device);
        if (e.deviceName.empty() || e.deviceName == name) continue;
        result.errors.push_back(ErrorLine(
            e.line, {kDeviceNameColumn, "设备名称" + Quoted(e.deviceName) + "与设备 " +
                                            DeviceNumber(e.device) + " 的名称" + Quoted(name) +
                                            "不同；设备名称请在终端设备中修改"}));
    }
    if (!result.errors.empty()) {
        result.message = "未导入任何数据：共 " + std::to_string(result.errors.size()) + " 处错误";
        return result;
    }
    const bool written = ApplyZoneTable(image, ImageView(*current), table.edits);
    if (!image.Close() || !written) {
        result.message = "写入配置文件失败: " + imagePath;
        return result;
    }
    result.imported = true;
    result.message =
        "已导入 " + std::to_string(table.edits.size()) + " 个防区到 " + imagePath + "。";
    return result;
}

std::string ExportZoneFile(const std::string& imagePath, const std::string& path) {
    if (!TextCodecAvailable()) return kTextCodecMissingMessage;
    const auto bytes = ReadImageOrSite(imagePath);
    if (!bytes) {
        ConfigImage probe;
        if (!probe.OpenRead(imagePath) &&
            probe.LastOpenError() == platform::BinaryFile::OpenError::InUse) {
            return ImageStatusMessage(ImageStatus::InUse);
        }
        return platform::WithFileReason("无法读取配置文件: " + imagePath);
    }
    if (!SaveDocument(path, ExportCsv(ImageView(*bytes)))) {
        return platform::WithFileReason("防区表无法保存: " + platform::SystemPath(path).Shown());
    }
    return "";
}

}  // namespace documents
