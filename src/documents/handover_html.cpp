/*
 * Builds the printable handover page as one HTML string and gathers the facts it states. SiteFacts
 * reads a site's record, card, image and history into HandoverFacts; HandoverHtml describes the
 * image once, passes the entries to the builder of each part and closes with the lists of
 * differences. Values reach the page through Cell, which escapes them, so strings joined directly
 * must be markup and nothing else. Devices, keypads and phone numbers are cut down to those in
 * use, and a sentence counts the ones left out. SaveHandover writes the finished string.
 */
#include "documents/handover_html.h"

#include <algorithm>
#include <iterator>

#include "documents/diff.h"
#include "documents/document_file.h"
#include "documents/report.h"
#include "documents/site_versions.h"
#include "download/group_names.h"
#include "link/trace_transport.h"
#include "model/config_image.h"
#include "model/param_labels.h"
#include "model/params.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "platform/system/wall_clock.h"

namespace documents {

namespace {

// Printers keep their own margins; the sides' leave 186 mm of A4 for the tables, and a
// table never grows past it: fixed layout, and long words break where they must.
std::string PageRule() {
    // A4 is 210 mm wide, so 186 mm for the tables means 12 mm a side. The screen rule in kStyle
    // repeats 186mm as a literal and has to follow when the margin constant changes.
    const std::string side = std::to_string(kHandoverSideMarginMm) + "mm";
    return "\n@page { size: A4 portrait; margin: 14mm " + side + " 16mm " + side + "; }";
}

constexpr const char* kStyle = R"(
* { box-sizing: border-box; }
html { font-family: "Noto Sans CJK SC", "Source Han Sans SC", "Microsoft YaHei", SimSun,
       sans-serif; font-size: 9.5pt; color: #000; background: #fff;
       -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { margin: 0; }
@media screen { body { max-width: 186mm; margin: 8mm auto; } }
h1 { font-size: 16pt; margin: 0 0 4mm 0; }
h2 { font-size: 13pt; margin: 0 0 3mm 0; break-after: avoid; page-break-after: avoid; }
h3 { font-size: 11pt; margin: 5mm 0 2mm 0; break-after: avoid; page-break-after: avoid; }
header { margin-bottom: 6mm; }
section + section { break-before: page; page-break-before: always; }
table { width: 100%; border-collapse: collapse; table-layout: fixed; margin: 0 0 4mm 0; }
thead { display: table-header-group; }
tbody, tr { break-inside: avoid; page-break-inside: avoid; }
th, td { border: 0.5pt solid #555; padding: 0.8mm 1.5mm; text-align: left;
         vertical-align: top; overflow-wrap: anywhere; word-wrap: break-word; }
thead th { background: #e4e4e4; }
tr.device th { background: #f3f3f3; }
table.zones { font-size: 8pt; line-height: 1.3; }
table.zones td, table.zones th { padding: 0.5mm 1.2mm; }
p.agreement { font-weight: bold; margin: 0 0 4mm 0; }
table.signatures td { height: 16mm; }
ul.lines { margin: 0 0 4mm 0; padding-left: 6mm; }
)";

// Zones, their linkages and a device's line share one table: the zone's number, name and
// type, then one column a linkage, narrow enough for three devices to a page.
constexpr const char* kZoneColumns[] = {"防区", "名称", "类型"};
// These three take 29% of the width, and each linkage adds kLinkWidth: three linkages would bring
// the sum to 99.8%. Changing kLinksPerZone or adding a column means sharing out the widths again,
// because the fixed layout follows them and not the contents.
constexpr const char* kZoneWidths[] = {"5%", "15.5%", "8.5%"};
constexpr const char* kLinkWidth = "23.6%";
constexpr int kZoneTableColumns = static_cast<int>(std::size(kZoneColumns)) + kLinksPerZone;

using Entries = std::vector<ParamEntry>;

// The text is escaped here, the tag and attributes are not: pass only literals or numbers in those
// two. Text that is already HTML must not come through here, or its tags would show on the page as
// characters.
std::string Cell(const char* tag, std::string_view text, std::string_view attributes = "") {
    return std::string("<") + tag + std::string(attributes) + ">" + EscapeHtml(text) + "</" + tag +
           ">";
}

// The length of the UTF-8 sequence that starts text[i]; 0 when none does (a stray byte,
// a cut or overlong sequence, a surrogate, a code point past U+10FFFF).
size_t Utf8Length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The leading bits of the first byte give the length: 110 means two bytes, 1110 three, 11110
    // four. A continuation byte (10xxxxxx) matches none of them and yields 0.
    const size_t n = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
    if (n == 0 || i + n > text.size()) return 0;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For E8 AE BE the code goes 0x8, 0x22E, 0x8BBE, which is 设.
    uint32_t code = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // The smallest code point that needs n bytes, indexed by n. C0 80 decodes to 0, below the 0x80
    // that two bytes must reach, so it is refused as overlong.
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

std::string Timestamp(int64_t wallMs) {
    return platform::LocalTimeText(wallMs, platform::TimeFormat::Second);
}

// The job of a write, as the item boxes name what it wrote.
std::string JobText(const download::WriteEntry& w) { return download::GroupsInWords(w.groups); }

std::string LastWriteText(const std::optional<download::WriteEntry>& w) {
    if (!w) return "未写入过";
    return download::WriteTimeText(w->startMs) + "　" + JobText(*w) +
           (w->changedOnly ? "（只写已修改部分）" : "") + "　" + download::OutcomeText(w->outcome) +
           "　" + std::to_string(w->framesAccepted) + " 帧　" + w->link;
}

std::string VersionText(const HandoverFacts& f) {
    // Number 0 stands for no match; SiteFacts fills the number in only when the newest version's
    // image equals the site's current one.
    if (f.siteVersion == 0) return "站点历史中没有与本文档相同的版本";
    std::string text = "第 " + std::to_string(f.siteVersion) + " 版";
    if (!f.versionLabels.empty()) {
        text += "（标签：";
        for (size_t i = 0; i < f.versionLabels.size(); ++i) text += (i ? "，" : "") + f.versionLabels[i];
        text += "）";
    }
    return text;
}

// The customer, where the panel is and who installed it: the site card, every field.
std::string CardTable(const model::SiteCard& card) {
    std::string html =
        "<table class=\"card\"><colgroup><col style=\"width:22%\"><col>"
        "</colgroup><tbody>\n";
    for (const model::CardFieldInfo& info : model::kCardFields) {
        html += "<tr>" + Cell("th", info.label) + Cell("td", card.Get(info.field)) + "</tr>\n";
    }
    return html + "</tbody></table>\n";
}

// Room for both parties to sign, and the date, on the first page.
std::string SignatureBlock() {
    return "<table class=\"signatures\"><thead><tr>" + Cell("th", "安装单位签字") +
           Cell("th", "用户签字") + Cell("th", "日期") +
           "</tr></thead>\n<tbody><tr><td></td><td></td><td></td></tr></tbody></table>\n";
}

// "设备 001 属性: …" as its device's number and the rest; nothing for another line.
std::optional<std::pair<int, std::string>> DeviceLine(const std::string& line) {
    const std::string head = "设备 ";
    // Offsets are in bytes: "设备 " takes seven in UTF-8, the number bytes 7 to 9 and the space byte
    // 10, so a shorter line cannot match. An already joined "设备 001-059" has "-" where the space
    // must be and is passed over.
    if (!line.starts_with(head) || line.size() < head.size() + 4) return std::nullopt;
    const std::string number = line.substr(head.size(), 3);
    if (number.find_first_not_of("0123456789") != std::string::npos || line[head.size() + 3] != ' ') {
        return std::nullopt;
    }
    // Three checked digits can neither make stoi throw nor overflow. The rest keeps its leading
    // space, so a number or a range can be put straight in front of it.
    return std::make_pair(std::stoi(number), line.substr(head.size() + 3));
}

std::string DeviceNumberText(int d) {
    std::string text = std::to_string(d);
    // Pads to three digits, 7 becoming "007". The size test comes before the subtraction because
    // size_t is unsigned and 3 - size would wrap for a longer number.
    return std::string(text.size() < 3 ? 3 - text.size() : 0, '0') + text;
}

// Devices in a row that changed alike read as one line ("设备 001-059 属性: 1：模块 →
// 0：禁止"): a job that turns off the devices it does not use changes a hundred of them.
std::vector<std::string> JoinedDeviceLines(const std::vector<std::string>& lines) {
    struct Run {
        int first, last;
        std::string rest;
    };
    std::vector<Run> runs;       // of the device lines, by their rest
    std::vector<std::string> out;
    // runAt runs parallel to runs. The text of a run is known only after the last line has been
    // seen, so an empty line holds its place in out from the first device on, and the order of the
    // list is kept.
    std::vector<size_t> runAt;   // where each run's line goes in out
    for (const std::string& line : lines) {
        const auto device = DeviceLine(line);
        if (!device) {
            out.push_back(line);
            continue;
        }
        bool joined = false;
        // All runs are searched, not just the latest, since a device that changed in two
        // parameters gives two lines and the runs of both grow in turn. Devices 001, 002 and 004
        // with the same rest become "001-002" and "004": a gap starts a new run.
        for (Run& run : runs) {
            if (run.rest == device->second && run.last + 1 == device->first) {
                run.last = device->first;
                joined = true;
                break;
            }
        }
        if (!joined) {
            runs.push_back({device->first, device->first, device->second});
            runAt.push_back(out.size());
            out.emplace_back();
        }
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        // A run of one device keeps its single number, so a line that found no neighbour comes out
        // as it went in.
        out[runAt[i]] = "设备 " + DeviceNumberText(run.first) +
                        (run.last > run.first ? "-" + DeviceNumberText(run.last) : "") + run.rest;
    }
    return out;
}

std::string LinesList(const std::vector<std::string>& lines) {
    std::string html = "<ul class=\"lines\">\n";
    for (const std::string& line : JoinedDeviceLines(lines)) html += Cell("li", line) + "\n";
    return html + "</ul>\n";
}

// What the document ends with: what differs from the factory values, what the panel
// does not hold, and the changes since a labelled version.
std::string EndSection(const HandoverFacts& f) {
    std::string html = "<section class=\"end\">\n" + Cell("h2", "与出厂值不同的参数") + "\n";
    html += f.factoryDifferences.empty() ? Cell("p", "没有与出厂值不同的参数。") + "\n"
                                         : LinesList(f.factoryDifferences);
    // Only the Differs state brings this list; AgreementSentence points the reader to it with
    // "见文末", so the two must stay in step.
    if (f.agreement == PanelAgreement::Differs) {
        html += Cell("h3", "与主机不一致的项目（共 " + std::to_string(f.panelDifferences.size()) + " 项）") +
                "\n" + LinesList(f.panelDifferences);
    }
    if (f.since) {
        html += Cell("h3", "自“" + f.since->name + "”（第 " + std::to_string(f.since->number) +
                               " 版）以来的修改") + "\n";
        if (f.since->later.empty()) html += Cell("p", "此后没有修改。") + "\n";
        for (const model::HistoryVersion& v : f.since->later) {
            html += Cell("p", "第 " + std::to_string(v.number) + " 版　" + download::WriteTimeText(v.timeMs) +
                                  "　" + model::AuthorText(v.author) + "　" + v.what + "（修改 " +
                                  std::to_string(v.changedCount) + " 项）") +
                    "\n";
            // A copy, because a closing line may be added to it. The history may hold fewer lines
            // than it counted: with 100 lines kept of 120 changes, "……另有 20 项" is added. That line
            // does not begin with "设备 ", so the joining leaves it last.
            std::vector<std::string> lines = v.changes;
            if (static_cast<int>(lines.size()) < v.changedCount) {
                lines.push_back("……另有 " + std::to_string(v.changedCount - static_cast<int>(lines.size())) + " 项");
            }
            if (!lines.empty()) html += LinesList(lines);
        }
    }
    return html + "</section>\n";
}

std::string FactsTable(const HandoverFacts& f) {
    const std::pair<const char*, std::string> rows[] = {
        {"站点", f.site},
        {"主机", f.panel.empty() ? "未写入过" : f.panel},
        {"生成时间", Timestamp(f.madeMs)},
        {"配置工具版本", f.version},
        {"最后一次写入", LastWriteText(f.lastWrite)},
        {"站点版本", VersionText(f)},
    };
    std::string html =
        "<table class=\"facts\"><colgroup><col style=\"width:22%\"><col>"
        "</colgroup><tbody>\n";
    for (const auto& [label, value] : rows) {
        html += "<tr>" + Cell("th", label) + Cell("td", value) + "</tr>\n";
    }
    return html + "</tbody></table>\n";
}

std::string ZoneRow(const ZoneText& zone, int z) {
    std::string html = "<tr class=\"zone\">" + Cell("td", std::to_string(z + 1)) +
                       Cell("td", zone.name) + Cell("td", zone.type.empty() ? "-" : zone.type);
    // Each linkage in use as the text report words it; one that drives nothing stays empty.
    for (const LinkText& link : zone.links) {
        // An unused linkage still gets its cell, otherwise the linkages after it would slide one
        // column to the left.
        html += Cell("td", LinkInUse(link)
                               ? "设备" + link.device + " 点" + link.point + " " + link.property
                               : "");
    }
    return html + "</tr>\n";
}

std::string ZoneHead() {
    std::string html = "<table class=\"zones\"><colgroup>";
    for (const char* width : kZoneWidths)
        html += std::string("<col style=\"width:") + width + "\">";
    // The columns made here, in the heading row and in ZoneRow must agree in number with
    // kZoneTableColumns, which the device line uses as its colspan.
    for (int k = 0; k < kLinksPerZone; ++k)
        html += std::string("<col style=\"width:") + kLinkWidth + "\">";
    html += "</colgroup>\n<thead><tr>";
    for (const char* column : kZoneColumns) html += Cell("th", column);
    for (int k = 0; k < kLinksPerZone; ++k) html += Cell("th", "联动" + std::to_string(k + 1));
    return html + "</tr></thead>\n";
}

// Each device a body of its own, its line of settings over its present zones, so a page
// breaks between devices rather than inside one.
std::string DevicesTable(const ImageView& image, const Entries& entries) {
    std::string html = ZoneHead();
    // The device number is counted, not read from the subject: one for each run of Devices entries
    // with the same subject. This relies on the description giving the devices in order from 0,
    // and on both branches below advancing the count, or the zones of another device would be
    // shown.
    int device = 0;
    int leftOut = 0;
    for (size_t i = 0; i < entries.size();) {
        if (entries[i].section != Section::Devices) {
            ++i;
            continue;
        }
        const std::string& subject = entries[i].subject;
        std::string line = subject;
        // Takes in the whole run of one subject, which is also what moves the outer loop on, as
        // that loop has no step of its own. The reference stays on the first entry of the run
        // while i advances.
        for (; i < entries.size() && entries[i].subject == subject; ++i) {
            line += "　" + entries[i].label + ": " + entries[i].value;
        }
        // Only what is installed: a device that is off or has no zone is counted, not shown.
        if (!DeviceInUse(image, device)) {
            ++leftOut;
            ++device;
            continue;
        }
        html += "<tbody><tr class=\"device\">" +
                Cell("th", line, " colspan=\"" + std::to_string(kZoneTableColumns) + "\"") +
                "</tr>\n";
        for (int z = 0; z < PresentZones(image, device); ++z) {
            html += ZoneRow(DescribeZone(image, device, z), z);
        }
        html += "</tbody>\n";
        ++device;
    }
    html += "</table>\n";
    if (leftOut > 0) html += Cell("p", LeftOutDevicesSentence(leftOut)) + "\n";
    return html;
}

// What a part lists of a section: keypads that own devices and the phone numbers that
// are set; everything of the others.
Entries InUse(const Entries& entries, Section section) {
    if (section == Section::Keypads) {
        // Two passes are needed: a keypad's device list is one entry among its others, and whether
        // to keep the others depends on it. The first pass notes the subjects that own devices,
        // the second keeps every entry of those subjects.
        const std::string devices(model::LabelOf(model::Param::ZdsbKeypad));
        std::vector<std::string> owners;
        for (const ParamEntry& e : entries) {
            if (e.label == devices && e.value != "无") owners.push_back(e.subject);
        }
        Entries out;
        for (const ParamEntry& e : entries) {
            if (std::find(owners.begin(), owners.end(), e.subject) != owners.end()) out.push_back(e);
        }
        return out;
    }
    if (section == Section::Phone) {
        Entries out;
        for (const ParamEntry& e : entries) {
            // A number made up of spaces alone counts as not set, the same as an empty one.
            if (e.value.find_first_not_of(' ') != std::string::npos) out.push_back(e);
        }
        return out;
    }
    return entries;
}

Entries Of(const Entries& entries, Section section) {
    Entries out;
    for (const ParamEntry& e : entries) {
        if (e.section == section) out.push_back(e);
    }
    return out;
}

// One line a parameter, for the settings of which the panel has one each.
std::string ValueTable(const Entries& entries, bool showPasswords) {
    std::string html =
        "<table class=\"values\"><colgroup><col style=\"width:40%\"><col>"
        "</colgroup>\n<thead><tr>" +
        Cell("th", "参数") + Cell("th", "设置值") + "</tr></thead>\n<tbody>\n";
    for (const ParamEntry& e : entries) {
        html += "<tr class=\"param\">" + Cell("th", e.label) +
                Cell("td", ShownValue(e, showPasswords)) + "</tr>\n";
    }
    return html + "</tbody></table>\n";
}

// The subject as a column heading: without the section's name when it starts with it
// ("键盘 从键盘1" under 键盘 is "从键盘1").
std::string ColumnName(const std::string& subject, Section section) {
    const std::string prefix = std::string(SectionName(section)) + " ";
    return subject.starts_with(prefix) ? subject.substr(prefix.size()) : subject;
}

template <typename T>
size_t IndexOf(std::vector<T>& list, const T& value) {
    // Gives the position of value, adding it at the end when it is new, so rows and columns appear
    // in the order in which the entries first name them. The list passed in may grow with the
    // call.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == value) return i;
    }
    list.push_back(value);
    return list.size() - 1;
}

// Parameters down, subjects across: the settings of which each keypad has its own.
std::string MatrixTable(const Entries& entries, Section section, bool showPasswords) {
    std::vector<std::string> subjects, labels;
    std::vector<std::vector<std::string>> cells;
    for (const ParamEntry& e : entries) {
        const size_t column = IndexOf(subjects, e.subject);
        const size_t row = IndexOf(labels, e.label);
        // The table grows as names turn up, but only the row being written is widened. With
        // keypads A and B, a label given for A alone leaves its row one cell long; the loop that
        // writes the rows pads it.
        cells.resize(labels.size());
        cells[row].resize(subjects.size());
        cells[row][column] = ShownValue(e, showPasswords);
    }
    std::string html =
        "<table class=\"matrix\"><colgroup><col style=\"width:20%\">"
        "</colgroup>\n<thead><tr>" +
        Cell("th", "参数");
    for (const std::string& s : subjects) html += Cell("th", ColumnName(s, section));
    html += "</tr></thead>\n<tbody>\n";
    for (size_t row = 0; row < labels.size(); ++row) {
        // Brings short rows up to the full number of subjects, so a parameter that a subject lacks
        // shows as an empty cell and the borders stay whole.
        cells[row].resize(subjects.size());
        html += "<tr class=\"param\">" + Cell("th", labels[row]);
        for (const std::string& value : cells[row]) html += Cell("td", value);
        html += "</tr>\n";
    }
    return html + "</tbody></table>\n";
}

size_t Subjects(const Entries& entries) {
    std::vector<std::string> seen;
    for (const ParamEntry& e : entries) {
        if (std::find(seen.begin(), seen.end(), e.subject) == seen.end()) seen.push_back(e.subject);
    }
    return seen.size();
}

// What was left out of a section, counted as the devices are.
std::string LeftOutSentence(const Entries& all, const Entries& shown, Section section) {
    // Keypads are counted by subject, since each has several entries, and phone numbers by entry.
    // Eight keypads of which two own devices give "另有 6 个".
    if (section == Section::Keypads && Subjects(all) > Subjects(shown)) {
        return Cell("p", "另有 " + std::to_string(Subjects(all) - Subjects(shown)) +
                             " 个不管理设备的键盘未列出") + "\n";
    }
    if (section == Section::Phone && all.size() > shown.size()) {
        return Cell("p", "另有 " + std::to_string(all.size() - shown.size()) + " 个未设置的号码未列出") +
               "\n";
    }
    return "";
}

std::string SectionTables(const Entries& all, Section section, bool showPasswords) {
    const Entries ofSection = Of(all, section);
    const Entries entries = InUse(ofSection, section);
    const std::string leftOut = LeftOutSentence(ofSection, entries, section);
    // With nothing in use there is no empty table, but the sentence about what was left out still
    // appears, so the reader can tell the section was looked at.
    if (entries.empty()) return leftOut;
    for (const ParamEntry& e : entries) {
        // One entry with a subject other than the section's own name means the section has several
        // holders of settings, and a table of two columns could not say whose value it shows. The
        // matrix gives each subject a column.
        if (e.subject != SectionName(section)) {
            return MatrixTable(entries, section, showPasswords) + leftOut;
        }
    }
    return ValueTable(entries, showPasswords) + leftOut;
}

std::string PartHtml(const ImageView& image, const Entries& entries, const HandoverPart& part,
                     bool showPasswords) {
    std::string html = "<section>\n" + Cell("h2", part.title) + "\n";
    for (Section section : part.sections) {
        if (section == Section::Zones) continue;  // in the devices' table
        if (section == Section::Devices) {
            html += DevicesTable(image, entries);
            continue;
        }
        // A part with a single section already carries that section's name as its h2, so the h3
        // appears only where several share a part.
        if (part.sections.size() > 1) html += Cell("h3", SectionName(section)) + "\n";
        html += SectionTables(entries, section, showPasswords);
    }
    return html + "</section>\n";
}

// "A、B与C" of the sections' own names.
std::string TitleOf(const std::vector<Section>& sections) {
    std::string title;
    for (size_t i = 0; i < sections.size(); ++i) {
        // The last name is joined with "与", earlier ones with "、": three sections read "A、B与C",
        // two read "A与B", and one stands alone.
        if (i > 0) title += i + 1 == sections.size() ? "与" : "、";
        title += SectionName(sections[i]);
    }
    return title;
}

}  // namespace

const std::vector<HandoverPart>& HandoverParts() {
    using S = Section;
    // Built on the first call and shared from then on, so the returned reference stays valid for
    // callers. The groups set both the order of the page and its headings, as TitleOf derives each
    // title from the sections listed.
    static const std::vector<HandoverPart> parts = [] {
        const std::vector<std::vector<Section>> groups = {{S::Devices, S::Zones},
                                                          {S::Keypads},
                                                          {S::Phone, S::Reporting},
                                                          {S::Printer, S::System, S::Network}};
        std::vector<HandoverPart> out;
        for (const auto& sections : groups) out.push_back({TitleOf(sections), sections});
        return out;
    }();
    return parts;
}

std::string AgreementSentence(const HandoverFacts& f) {
    switch (f.agreement) {
        // The sentence names the panel and, when a write is on record, its start time. A record
        // without writes leaves the time out instead of reading an absent value.
        case PanelAgreement::Same:
            return "主机中的配置与本文档一致（依据 " + f.panel +
                   (f.lastWrite ? " " + download::WriteTimeText(f.lastWrite->startMs) : std::string()) +
                   " 的写入记录）";
        case PanelAgreement::Differs:
            return "注意：主机中的配置与本文档不一致（共 " + std::to_string(f.panelDifferences.size()) +
                   " 项，见文末）";
        case PanelAgreement::NeverWritten:
            break;
    }
    return "注意：主机尚未写入本文档中的配置";
}

std::string LeftOutDevicesSentence(int count) {
    return "另有 " + std::to_string(count) + " 个未使用的设备未列出";
}

bool DeviceInUse(const ImageView& image, int device) {
    // An image that yields no bytes for the attribute counts as not in use. The test on empty has
    // to come before attr[0], and an attribute other than 0 is still not enough: the device must
    // have at least one zone.
    const std::vector<uint8_t> attr = image.Element(model::Param::ZdsbAttr, 0, static_cast<uint32_t>(device));
    return !attr.empty() && attr[0] != 0 && PresentZones(image, device) > 0;
}

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(text, i);
        const char c = text[i];
        // Tab and newline are let through; other control characters, carriage return among them,
        // and DEL become the replacement character.
        const bool control =
            n == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n';
        if (n == 0 || control || c == 0x7F) {
            out += "\xEF\xBF\xBD";  // U+FFFD
        } else if (n > 1) {
            out.append(text.substr(i, n));
        } else {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&#39;";
                    break;
                default:
                    out += c;
            }
        }
        // After a bad byte the scan moves on by one, so the next valid character is not lost. A
        // three-byte sequence cut after E8 AE gives two replacement characters, one for E8 and one
        // for the AE left on its own.
        i += n == 0 ? 1 : n;
    }
    return out;
}

std::string HandoverHtml(const ImageView& image, const HandoverFacts& facts, bool showPasswords) {
    // Described once for the whole page: the parts pick their sections out of this list, while the
    // zone rows go back to the image itself.
    const Entries entries = DescribeImage(image);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n" +
        Cell("title", "交接文档 " + facts.site) + "\n<style>" + PageRule() + kStyle +
        "</style>\n</head>\n<body>\n<header>\n" + Cell("h1", "交接文档") + "\n" +
        CardTable(facts.card) + FactsTable(facts) + Cell("p", AgreementSentence(facts), " class=\"agreement\"") +
        "\n" + SignatureBlock() + "</header>\n";
    for (const HandoverPart& part : HandoverParts()) {
        html += PartHtml(image, entries, part, showPasswords);
    }
    return html + EndSection(facts) + "</body>\n</html>\n";
}

HandoverFacts SiteFacts(const std::string& folder, int64_t nowMs, const std::string& version) {
    HandoverFacts facts;
    facts.site = folder;
    facts.madeMs = nowMs;
    facts.version = version;
    const model::Site site(folder);
    download::PanelRecord record;
    // A record that does not load leaves the panel and the last write unset and skips the
    // comparison below; the rest of the facts are still gathered.
    const bool recorded = record.Load(site.Record());
    if (recorded) {
        facts.panel = record.Panel();
        if (!record.Writes().empty()) facts.lastWrite = record.Writes().back();
    }
    facts.card = model::ReadCard(site);
    const auto image = ReadImageOrSite(site.Image());
    // The card and the write are kept when the image cannot be read. Version, agreement and both
    // lists of differences need its bytes, so they stay at their defaults.
    if (!image) return facts;
    const model::HistoryLoad history = model::PeekHistory(site);
    const model::HistoryVersion* newest = history.history.Newest();
    // Only the newest version is compared. When the image was edited since, or equals just an
    // older version, the number is left unset and the page says that no version matches.
    if (newest && history.history.NewestImage() == *image) {
        facts.siteVersion = newest->number;
        facts.versionLabels = newest->labels;
    }
    if (recorded && !facts.panel.empty()) {
        const DiffSide held = RecordSide(record);
        // A record that knows no byte of the panel says nothing of what it holds.
        const bool knowsSome = std::find(held.unknown.begin(), held.unknown.end(), false) != held.unknown.end();
        if (knowsSome) {
            // The panel is the first side, so a line reads from what the panel holds to what the
            // document says. A parameter the record does not know is listed too, which means Same
            // is reached only when every parameter is known and equal.
            facts.panelDifferences = DiffSides(held, ImageSide(*image));
            facts.agreement = facts.panelDifferences.empty() ? PanelAgreement::Same : PanelAgreement::Differs;
        }
    }
    // Done whether or not there is a record, since the list of changes from the factory values
    // depends on the image alone.
    for (Difference& d : FactoryDifferences(ImageSide(*image)))
        facts.factoryDifferences.push_back(std::move(d.line));
    return facts;
}

std::optional<HandoverFacts> SiteFacts(const std::string& folder, int64_t nowMs,
                                       const std::string& version, const std::string& since) {
    HandoverFacts facts = SiteFacts(folder, nowMs, version);
    const model::HistoryLoad history = model::PeekHistory(model::Site(folder));
    const model::HistoryVersion* from = FindVersion(history.history, since);
    // An unknown version name gives no facts at all, so the caller can refuse the request instead
    // of producing a page without the asked-for list.
    if (!from) return std::nullopt;
    ChangesSince changes{since, from->number, {}};
    for (const model::HistoryVersion& v : history.history.Versions()) {
        // The named version itself is not a change since it, hence the strict comparison. From
        // version 4 in a history of 6, versions 5 and 6 are listed; from version 6 the list is
        // empty and the page says nothing was changed.
        if (v.number > from->number) changes.later.push_back(v);
    }
    facts.since = std::move(changes);
    return facts;
}

// The system part makes every new file its owner's alone, keeps the mode of one it
// replaces only as far as it is no wider than that, and refuses a link or another user's
// file at path; the bytes appear under path only when they are all on the disk.
bool SaveOwnerOnly(const std::string& path, const std::string& bytes) {
    return SaveDocument(path, bytes);
}

std::string SaveHandover(const std::string& path, const std::string& html) {
    // An empty string means the file was written; otherwise the result is the sentence to show,
    // with the path and the reason added.
    return SaveOwnerOnly(path, html) ? "" : platform::WithFileReason("交接文档无法写入: " + path);
}

}  // namespace documents
