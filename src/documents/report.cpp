/*
 * Renders an image as plain text or JSON and builds the full report around the text form.
 * ExportText and ExportJson walk the flat list from DescribeImage and notice a new section or
 * subject by comparing an entry with its neighbour, so they depend on that list's grouping.
 * MakeReport puts a header in front and adds the panel record's writes and a comparison with it;
 * WriteReport saves the result and turns a failure into a message.
 */
#include "documents/report.h"

#include <cstdio>

#include "documents/diff.h"
#include "documents/document_file.h"
#include "documents/utf8.h"
#include "download/group_names.h"
#include "download/panel_record.h"
#include "link/trace_transport.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_labels.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "platform/system/wall_clock.h"

using namespace model;

namespace documents {

// The first property item stands for a linkage that is not used, and an empty property for a byte
// no item matches. The device and point are not looked at.
bool LinkInUse(const LinkText& link) {
    return !link.property.empty() && link.property != model::LinkPropertyItems()[0];
}

namespace {

std::string ZoneLine(const ZoneText& zone, int z) {
    std::string line = "    防区 " + std::to_string(z + 1) + "  名称: " + zone.name +
                       "  类型: " + (zone.type.empty() ? "-" : zone.type);
    for (int k = 0; k < kLinksPerZone; ++k) {
        const LinkText& link = zone.links[static_cast<size_t>(k)];
        // Skipped linkages keep their place in the numbering: if only the second is in use, the
        // line shows 联动2.
        if (!LinkInUse(link)) continue;
        line += "  联动" + std::to_string(k + 1) + ": 设备" + link.device + " 点" + link.point +
                " " + link.property;
    }
    return line + "\n";
}

std::string DevicesReport(const ImageView& image, const std::vector<ParamEntry>& entries) {
    std::string text = std::string("【") + SectionName(Section::Devices) + "】\n";
    // Entries carry no device index, so d counts the subjects finished so far. It matches the
    // image only while DescribeImage gives every device at least one entry, in order from 0.
    int d = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ParamEntry& e = entries[i];
        if (e.section != Section::Devices) continue;
        if (i == 0 || entries[i - 1].subject != e.subject) text += "  " + e.subject;
        text += "  " + e.label + ": " + e.value;
        // Stays on the device's line until its last entry; only then do its zones follow, each on
        // a line of its own.
        if (i + 1 < entries.size() && entries[i + 1].subject == e.subject) continue;
        text += "\n";
        // Zones are read from the image again rather than from their entries, which cover all
        // eight of each device; here only the present ones are listed.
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
        // The entry before may be a zone skipped above; its section differs, so the first setting
        // still gets its heading.
        const bool newSection = i == 0 || entries[i - 1].section != e.section;
        if (newSection) text += std::string("\n【") + SectionName(e.section) + "】\n";
        std::string indent = "  ";
        // Single settings have the section's heading as their subject and go straight under it.
        // Others, such as keypads, get a subject line first and a deeper indent.
        if (e.subject != SectionName(e.section)) {
            if (newSection || entries[i - 1].subject != e.subject) text += "  " + e.subject + "\n";
            indent = "    ";
        }
        text += indent + e.label + ": " + ShownValue(e, showPasswords) + "\n";
    }
    return text;
}

// One write the record holds: when, over which line, what it wrote, frames and outcome.
std::string WriteLine(const download::WriteEntry& w) {
    return "  " + download::WriteTimeText(w.startMs, true) + "  " + w.link + "  " +
           download::GroupsInWords(w.groups) + (w.changedOnly ? "（只写已修改部分）" : "") + "  " +
           std::to_string(w.framesAccepted) + " 帧  " + download::OutcomeText(w.outcome) + "\n";
}

}  // namespace

// Bytes from 0x80 up pass through unchanged, so the text must already be UTF-8 for the JSON to be
// valid.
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

std::string ExportText(const ImageView& image, bool showPasswords) {
    const std::vector<ParamEntry> entries = DescribeImage(image);
    return DevicesReport(image, entries) + SettingsReport(entries, showPasswords);
}

std::string ExportJson(const ImageView& image, bool showPasswords) {
    const std::vector<ParamEntry> entries = DescribeImage(image);
    std::string json = "{";
    for (size_t i = 0; i < entries.size(); ++i) {
        const ParamEntry& e = entries[i];
        const bool newSection = i == 0 || entries[i - 1].section != e.section;
        // A new section always starts a new subject, even if the subject's text were the same as
        // before.
        const bool newSubject = newSection || entries[i - 1].subject != e.subject;
        if (newSection) {
            // An open section has two braces to close, its last subject's and its own, while a new
            // subject within a section closes just one.
            json += std::string(i == 0 ? "" : "}},") + "\n  " + JsonString(SectionName(e.section)) +
                    ": {";
        } else if (newSubject) {
            json += "},";
        }
        if (newSubject) json += "\n    " + JsonString(e.subject) + ": {";
        if (!newSubject) json += ", ";
        // Labels become keys, so two equal labels under one subject would give a repeated key.
        json += JsonString(e.label) + ": " + JsonString(ShownValue(e, showPasswords));
    }
    // Closes the last subject, its section and the whole object; with no entries only the outer
    // brace is open.
    return json + (entries.empty() ? "}\n" : "}}\n}\n");
}

std::string ReportHeader(const ReportSource& source, const std::string& panel) {
    const std::string image = platform::folders::Normalized(source.imagePath);
    const size_t cut = image.find_last_of("/\\");
    // A path without a separator is shown whole.
    const std::string folder = cut == std::string::npos ? image : image.substr(0, cut);
    return "站点: " + folder + "\n主机: " + (panel.empty() ? std::string(kNeverWritten) : panel) +
           "\n时间: " + platform::LocalTimeText(source.wallMs, platform::TimeFormat::Second) +
           "\n版本: panelcfg " + source.version + "\n\n";
}

// Gives nullopt only when the image cannot be read. A record that does not load still yields a
// report, which then ends with a note in place of the writes and the comparison.
std::optional<std::string> MakeReport(const ReportSource& source, ReportFormat format) {
    const auto bytes = ReadImageOrSite(source.imagePath);
    if (!bytes) return std::nullopt;
    download::PanelRecord record;
    const bool known = record.Load(source.recordPath);
    // The byte order mark has to come before everything else, as it only counts as one at the very
    // start of a file.
    std::string text = std::string(kUtf8Bom) + ReportHeader(source, known ? record.Panel() : "") +
                       ExportText(ImageView(*bytes), source.showPasswords);
    text += "\n【主机记录】\n";
    if (!known) return text + "  " + kNoRecordMessage + "\n";
    text += "  主机: " + record.Panel() + "\n";
    for (const download::WriteEntry& w : record.Writes()) text += WriteLine(w);
    const Comparison c = CompareImage(source.imagePath, source.recordPath, true);
    text += "\n【与主机记录比较】\n  " + c.summary + "\n";
    for (const std::string& line : c.lines) text += "  " + line + "\n";
    static_cast<void>(format);  // text is the only format so far
    return text;
}

// An empty result means the report was written; otherwise it is the message to show, for an
// unreadable image or a failed save.
std::string WriteReport(const ReportSource& source, const std::string& path, ReportFormat format) {
    const std::optional<std::string> text = MakeReport(source, format);
    if (!text) return model::ImageUnreadableSentence(source.imagePath);
    // Written beside and renamed into place: a link or another user's file at the name
    // is refused, never written through, and a half-written report is never seen.
    if (!SaveDocument(path, *text)) {
        return platform::WithFileReason("报告无法写入: " + path);
    }
    return "";
}

}  // namespace documents
