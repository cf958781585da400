/*
 * Turns a configuration image into a text report, a CSV zone table or a JSON object. The text and
 * JSON forms walk one flat list of entries from DescribeImage and find their headings by comparing
 * an entry with its neighbours, so the entries of a section, and of a subject within it, must
 * stand next to each other. The CSV form asks for the zones directly. RunExport reads the image,
 * picks the form and writes the finished string in one go.
 */
#include "app/cli_export.h"

#include <cstdio>

#include "app/cli_diff.h"
#include "app/cli_options.h"
#include "model/config_image.h"
#include "platform/console.h"

namespace console = platform::console;

using namespace model;

namespace app::cli {

namespace {

// A linkage whose property is the first item drives nothing.
bool LinkInUse(const LinkText& link) {
    // A blank property counts as unused too, besides the first item.
    return !link.property.empty() && link.property != LinkPropertyItems()[0];
}

std::string ZoneLine(const ZoneText& zone, int z) {
    std::string line = "    防区 " + std::to_string(z + 1) + "  名称: " + zone.name +
                       "  类型: " + (zone.type.empty() ? "-" : zone.type);
    for (int k = 0; k < kLinksPerZone; ++k) {
        const LinkText& link = zone.links[static_cast<size_t>(k)];
        // The number printed is the slot's own, so with just the third slot in use the line shows
        // 联动3, not 联动1.
        if (!LinkInUse(link)) continue;
        line += "  联动" + std::to_string(k + 1) + ": 设备" + link.device + " 点" + link.point +
                " " + link.property;
    }
    return line + "\n";
}

std::string DevicesReport(const ImageView& image, const std::vector<ParamEntry>& entries) {
    std::string text = std::string("【") + SectionName(Section::Devices) + "】\n";
    // Devices are numbered by counting subjects, so the subjects must come in device order for the
    // right zones to appear under each.
    int d = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ParamEntry& e = entries[i];
        if (e.section != Section::Devices) continue;
        if (i == 0 || entries[i - 1].subject != e.subject) text += "  " + e.subject;
        text += "  " + e.label + ": " + e.value;
        // The line stays open until the subject's last entry; then its zones follow and d moves on
        // by one.
        if (i + 1 < entries.size() && entries[i + 1].subject == e.subject) continue;
        text += "\n";
        for (int z = 0; z < PresentZones(image, d); ++z) {
            text += ZoneLine(DescribeZone(image, d, z), z);
        }
        ++d;
    }
    return text;
}

// Every section after the zones, one heading a section and one line a parameter.
std::string SettingsReport(const std::vector<ParamEntry>& entries, bool showPasswords) {
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ParamEntry& e = entries[i];
        if (e.section == Section::Devices || e.section == Section::Zones) continue;
        // The i == 0 test comes first so that entries[i - 1] is not read before the start.
        const bool newSection = i == 0 || entries[i - 1].section != e.section;
        if (newSection) text += std::string("\n【") + SectionName(e.section) + "】\n";
        std::string indent = "  ";
        // A subject named like its section gets no heading of its own, and its parameters are
        // indented by two spaces instead of four.
        if (e.subject != SectionName(e.section)) {
            if (newSection || entries[i - 1].subject != e.subject) text += "  " + e.subject + "\n";
            indent = "    ";
        }
        text += indent + e.label + ": " + ShownValue(e, showPasswords) + "\n";
    }
    return text;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string ZoneTableHeader() {
    std::string header = "device,zone,name,type";
    // Each link slot adds three columns after the first four, in the order in which ExportCsv
    // writes them.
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
        // A quote inside the field is doubled: a"b comes out as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string ExportText(const ImageView& image, bool showPasswords) {
    const std::vector<ParamEntry> entries = DescribeImage(image);
    return DevicesReport(image, entries) + SettingsReport(entries, showPasswords);
}

std::string ExportCsv(const ImageView& image) {
    std::string csv = ZoneTableHeader() + "\n";
    for (int d = 0; d < kDeviceCount; ++d) {
        for (int z = 0; z < PresentZones(image, d); ++z) {
            const ZoneText zone = DescribeZone(image, d, z);
            csv += DeviceNumber(d) + "," + std::to_string(z + 1) + "," + CsvField(zone.name) + "," +
                   CsvField(zone.type);
            // Unused links are written too, so that the columns of a row stay under their
            // headings.
            for (const LinkText& link : zone.links) {
                csv += "," + CsvField(link.device) + "," + CsvField(link.point) + "," +
                       CsvField(link.property);
            }
            csv += "\n";
        }
    }
    return csv;
}

std::string ExportJson(const ImageView& image, bool showPasswords) {
    const std::vector<ParamEntry> entries = DescribeImage(image);
    std::string json = "{";
    for (size_t i = 0; i < entries.size(); ++i) {
        const ParamEntry& e = entries[i];
        const bool newSection = i == 0 || entries[i - 1].section != e.section;
        const bool newSubject = newSection || entries[i - 1].subject != e.subject;
        // A new section first closes the subject and the section before it; the very first has
        // nothing to close. A new subject within a section closes just the subject before it.
        if (newSection) {
            json += std::string(i == 0 ? "" : "}},") + "\n  " + JsonString(SectionName(e.section)) +
                    ": {";
        } else if (newSubject) {
            json += "},";
        }
        if (newSubject) json += "\n    " + JsonString(e.subject) + ": {";
        if (!newSubject) json += ", ";
        json += JsonString(e.label) + ": " + JsonString(ShownValue(e, showPasswords));
    }
    // With no entries nothing was opened and the result is {}; otherwise the last subject, its
    // section and the outer object are closed.
    return json + (entries.empty() ? "}\n" : "}}\n}\n");
}

int RunExport(Format format, bool showPasswords) {
    const auto bytes = ReadImageOrSite(".");
    if (!bytes) return Fail(std::string("cannot read ") + kImageFileName);
    const ImageView image(*bytes);
    // The password switch has no effect on the CSV form.
    const std::string out = format == Format::Csv    ? ExportCsv(image)
                            : format == Format::Json ? ExportJson(image, showPasswords)
                                                     : ExportText(image, showPasswords);
    console::Write(console::Stream::Out, out);
    return kExitOk;
}

}  // namespace app::cli
