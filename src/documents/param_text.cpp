/*
 * Turns the raw bytes of an image into labelled, readable entries, driven by the model's parameter
 * rows. DescribeImage walks devices, zones, keypads and then the single settings of kScalars; each
 * step fetches bytes through ImageView::Element, decodes them by the row's kind or an item list,
 * and appends a ParamEntry that also names the elements it came from. Zones are decoded by
 * DescribeZone, which callers can also use on its own, like PresentZones. ResolveItem goes the
 * other way, from typed text to an item's index. Secrets are decoded in clear here and masked only
 * by ShownValue.
 */
#include "documents/param_text.h"

#include <algorithm>
#include <cstdio>

#include "model/config_image.h"
#include "model/param_labels.h"
#include "model/param_map.h"
#include "model/params.h"
#include "model/text_rules.h"
#include "platform/system/gbk.h"

using namespace model;

namespace documents {

namespace {

// The zones of all devices lie in one row, eight columns a device, with both arguments counted
// from 0: device 3, zone index 2 is column 3 * 8 + 2 = 26.
uint32_t ZoneColumn(int device, int zone) {
    return static_cast<uint32_t>(device * kZonesPerDevice + zone);
}

// The ZONE-SORT byte of a zone the device does not have.
constexpr uint8_t kAbsentZone = 254;

// A text element as the editors' fields decode it: GBK up to the first zero, in UTF-8.
std::string GbkText(const std::vector<uint8_t>& bytes) {
    // Unlike TextValue, this keeps a field of nothing but spaces as it is stored.
    return platform::GbkToUtf8(DecodeTextField(bytes));
}

// Reads the bytes with the most significant first: 01 2C is 1 * 256 + 44 = 300. An empty element
// reads as 0, and beyond eight bytes the leading ones are shifted out.
uint64_t Number(const std::vector<uint8_t>& bytes) {
    uint64_t v = 0;
    for (uint8_t b : bytes) v = v * 256 + b;
    return v;
}

// The item text a stored value selects, "未知(N)" when none does.
std::string ChoiceText(const std::vector<std::string>& items, uint64_t stored, int base,
                       bool zeroShowsFirst) {
    // Signed, so that a value below base gives a negative index for the range check to catch
    // instead of wrapping. With base 1, a stored 3 picks items[2]; a stored 0 gives -1 and shows
    // as unknown, unless zeroShowsFirst makes it pick items[0].
    const int64_t value = static_cast<int64_t>(stored);
    const int64_t index = value == 0 && zeroShowsFirst ? 0 : value - base;
    if (index >= 0 && index < static_cast<int64_t>(items.size())) {
        return items[static_cast<size_t>(index)];
    }
    return "未知(" + std::to_string(stored) + ")";
}

// A text element as its edit shows it: blank (only spaces) shows empty.
std::string TextValue(const std::vector<uint8_t>& bytes) {
    // The blank test runs on the GBK bytes, before the conversion; a field that decodes to no
    // characters passes it too and shows empty.
    const std::string gbk = DecodeTextField(bytes);
    if (gbk.find_first_not_of(' ') == std::string::npos) return "";
    return platform::GbkToUtf8(gbk);
}

// Only the exact value 1 is a yes; 0 and anything else, such as 255, reads as a no.
std::string FlagText(const std::vector<uint8_t>& bytes) { return Number(bytes) == 1 ? "是" : "否"; }

using S = Section;
using K = ValueKind;
using P = Param;

// The documents' reading order of the one-of-a-kind settings, section by section; how each
// reads (kind, items) is its row's.
struct Scalar {
    Param param;
    // The column within row 0, so a parameter with several elements takes one line here for each.
    uint32_t col = 0;
};

// Entries of one section must stay adjacent: the reports start a heading whenever the section
// differs from the entry before, so a split section would get two headings and a repeated key in
// the JSON. DescribeImage shows a single setting only if it is listed here.
const Scalar kScalars[] = {
    {P::TelNum, 0},    {P::TelNum, 1},    {P::TelNum, 2},   {P::TelNum, 3},     {P::TelNum, 4},
    {P::TelNum, 5},    {P::TelNum, 6},    {P::TelNum, 7},   {P::TelNum, 8},     {P::TelNum, 9},
    {P::TelNum, 10},   {P::TelRingNum},   {P::TelAlarmId},  {P::TelArmReport},  {P::TelTestTime},
    {P::TelAlarmAttr}, {P::TelArmAttr},   {P::PrnEnable},   {P::PrnAlarmEn},    {P::PrnTrlEn},
    {P::PrnOptEn},     {P::PrnTestTime},  {P::PPws},        {P::CommAddr},      {P::Rs232Protocol},
    {P::PAl8x},        {P::BatTrlEn},     {P::PwuDisarmEn}, {P::IpAddr},        {P::GateAddr},
    {P::IpMask},       {P::UdpSPort},     {P::UdpDPort},    {P::Center1IpAddr}, {P::Center2IpAddr},
    {P::IpCenProtocol, 0}, {P::IpCenProtocol, 1},
};

// A secret decodes like other text and leaves here unmasked; its caller marks the entry as secret.
// Link and Record rows have no value text here and give an empty string.
std::string ValueText(const ParamRow& s, const std::vector<uint8_t>& bytes) {
    switch (s.kind) {
        case K::Text:
        case K::Name:
        case K::Secret:
            return TextValue(bytes);
        case K::Number:
            return std::to_string(Number(bytes));
        case K::Flag:
            return FlagText(bytes);
        case K::Choice:
            // A choice row without an item list shows empty, as there is nothing to call.
            if (!s.items) return "";
            return ChoiceText(s.items(), Number(bytes), s.choiceBase, s.zeroShowsFirst);
        case K::Ip:
            // The span below has a fixed length of four, so a shorter element would be read past
            // its end.
            if (bytes.size() != 4) return "";
            return FormatIpv4(std::span<const uint8_t, 4>(bytes.data(), 4));
        case K::Link:
        case K::Record:
            break;
    }
    return "";
}

// Ticked devices as runs: "000-015,127"; "无" when none is ticked.
std::string DeviceRuns(const std::vector<bool>& ticked) {
    // ticked must hold kDeviceCount flags, as the indexes are not checked.
    std::string text;
    for (int d = 0; d < kDeviceCount; ++d) {
        if (!ticked[static_cast<size_t>(d)]) continue;
        int last = d;
        while (last + 1 < kDeviceCount && ticked[static_cast<size_t>(last + 1)]) ++last;
        if (!text.empty()) text += ",";
        text += DeviceNumber(d);
        if (last > d) text += "-" + DeviceNumber(last);
        // Resumes at the end of the run, and the loop's increment steps past it. Without this,
        // ticks on 0 to 2 would give "000-002,001-002,002".
        d = last;
    }
    return text.empty() ? "无" : text;
}

// kp is the row of every keypad parameter and also the index into KeypadNames, which must
// therefore hold at least kKeypadCount names.
void AddKeypad(const ImageView& image, int kp, std::vector<ParamEntry>& out) {
    const auto row = static_cast<uint32_t>(kp);
    const std::string subject = "键盘 " + KeypadNames()[static_cast<size_t>(kp)];
    // Each of a keypad's parameters in the map's order, its devices last, as runs.
    for (const ParamRow& s : Params()) {
        // The device flags are left out of this loop because they become one entry below instead
        // of one for each device.
        if (s.section != S::Keypads || s.id == P::ZdsbKeypad) continue;
        for (uint32_t col = 0; col < ShownColumns(s.id); ++col) {
            const std::vector<uint8_t> bytes = image.Element(s.id, row, col);
            if (bytes.empty()) continue;
            out.push_back({S::Keypads,
                           subject,
                           std::string(LabelOf(s.id, col)),
                           ValueText(s, bytes),
                           s.kind == K::Secret,
                           {{NameOf(s.id), row, col}}});
        }
    }
    // A flag element the parameter lacks counts as not ticked.
    std::vector<bool> ticked(kDeviceCount, false);
    std::vector<ElementRef> flags;
    for (int d = 0; d < kDeviceCount; ++d) {
        // Every device's flag is recorded, ticked or not, so that a copy of the entry carries the
        // cleared flags as well.
        flags.push_back({NameOf(P::ZdsbKeypad), row, static_cast<uint32_t>(d)});
        const std::vector<uint8_t> bytes =
            image.Element(P::ZdsbKeypad, row, static_cast<uint32_t>(d));
        ticked[static_cast<size_t>(d)] = !bytes.empty() && Number(bytes) == 1;
    }
    out.push_back({S::Keypads, subject, std::string(LabelOf(P::ZdsbKeypad)), DeviceRuns(ticked),
                   false, std::move(flags)});
}

// The attribute and the name are left out when their element is missing, but the zone count is
// appended regardless. Each device thus gives at least one entry, which DevicesReport needs to
// keep its device count in step.
void AddDevice(const ImageView& image, int d, std::vector<ParamEntry>& out) {
    const std::string subject = "设备 " + DeviceNumber(d);
    const auto col = static_cast<uint32_t>(d);
    const std::vector<uint8_t> attr = image.Element(P::ZdsbAttr, 0, col);
    if (!attr.empty()) {
        out.push_back({S::Devices,
                       subject,
                       std::string(LabelOf(P::ZdsbAttr)),
                       ChoiceText(DeviceAttributeItems(), Number(attr), 0, false),
                       false,
                       {{NameOf(P::ZdsbAttr), 0, col}}});
    }
    const std::vector<uint8_t> name = image.Element(P::ZdsbName, 0, col);
    if (!name.empty()) {
        out.push_back({S::Devices,
                       subject,
                       std::string(LabelOf(P::ZdsbName)),
                       GbkText(name),
                       false,
                       {{NameOf(P::ZdsbName), 0, col}}});
    }
    // All eight type elements are listed even when fewer zones are present, since the count is
    // worked out from them and copying only the leading ones could change it.
    std::vector<ElementRef> types;
    for (int z = 0; z < kZonesPerDevice; ++z)
        types.push_back({NameOf(P::ZoneSort), 0, ZoneColumn(d, z)});
    out.push_back({S::Devices, subject, "防区个数", std::to_string(PresentZones(image, d)), false,
                   std::move(types)});
}

// Appends 2 + 3 * 3 = 11 entries whatever is stored, so absent zones appear too, with empty text
// where nothing decodes. The subject counts zones from 1, while z counts from 0.
void AddZone(const ImageView& image, int d, int z, std::vector<ParamEntry>& out) {
    const std::string subject = "设备 " + DeviceNumber(d) + " 防区 " + std::to_string(z + 1);
    const ZoneText zone = DescribeZone(image, d, z);
    const uint32_t col = ZoneColumn(d, z);
    out.push_back({S::Zones,
                   subject,
                   std::string(LabelOf(P::ZoneName)),
                   zone.name,
                   false,
                   {{NameOf(P::ZoneName), 0, col}}});
    out.push_back({S::Zones,
                   subject,
                   std::string(LabelOf(P::ZoneSort)),
                   zone.type,
                   false,
                   {{NameOf(P::ZoneSort), 0, col}}});
    for (int k = 0; k < kLinksPerZone; ++k) {
        const LinkText& link = zone.links[static_cast<size_t>(k)];
        // A linkage's element holds its output device and point; its property is LD-ATTR.
        const std::string slot = std::string(LabelOf(P::ZoneLd)) + std::to_string(k + 1) + " ";
        // For linkages the row is the slot and the column is the zone: the second linkage of
        // device 3's third zone is row 1, column 26.
        const auto row = static_cast<uint32_t>(k);
        out.push_back({S::Zones,
                       subject,
                       slot + "设备",
                       link.device,
                       false,
                       {{NameOf(P::ZoneLd), row, col}}});
        out.push_back(
            {S::Zones, subject, slot + "点数", link.point, false, {{NameOf(P::ZoneLd), row, col}}});
        out.push_back({S::Zones,
                       subject,
                       slot + std::string(LabelOf(P::LdAttr)),
                       link.property,
                       false,
                       {{NameOf(P::LdAttr), row, col}}});
    }
}

// A missing byte reads as 0, which for a linkage's point becomes index -1 and so shows empty.
uint8_t ByteAt(const std::vector<uint8_t>& bytes, size_t i) {
    return i < bytes.size() ? bytes[i] : 0;
}

// The item a byte selects (index = byte - base), or empty.
std::string ItemAt(const std::vector<std::string>& items, int index) {
    // Callers pass -1 for a missing element. Unlike ChoiceText, a value outside the list gives
    // empty text and no "未知(N)".
    if (index < 0 || index >= static_cast<int>(items.size())) return "";
    return items[static_cast<size_t>(index)];
}

}  // namespace

// An empty result means the parameter has no such row or column. A valid element always comes back
// at full size: if a four-byte element starts two bytes before the end of the image, it has two
// real bytes and two of kErased.
std::vector<uint8_t> ImageView::Element(Param param, uint32_t row, uint32_t col) const {
    const ParamItem item = ItemOf(param);
    if (row >= item.rows || col >= item.cols) return {};
    std::vector<uint8_t> bytes(item.elemSize, kErased);
    const size_t offset = ElementOffset(item, row, col);
    for (size_t i = 0; i < bytes.size() && offset + i < bytes_.size(); ++i) {
        bytes[i] = bytes_[offset + i];
    }
    return bytes;
}

// DescribeImage also uses this text as the subject of the single settings, and SettingsReport
// compares the two to leave out the subject line, so both must come from here.
const char* SectionName(Section section) {
    switch (section) {
        case S::Devices:
            return "终端设备";
        case S::Zones:
            return "防区";
        case S::Keypads:
            return "键盘";
        case S::Phone:
            return "电话号码";
        case S::Reporting:
            return "中心报警";
        case S::Printer:
            return "打印机";
        case S::System:
            return "系统";
        case S::Network:
            return "网络";
    }
    return "";
}

// An empty secret is masked as well, so the output does not show whether a password is set.
std::string ShownValue(const ParamEntry& entry, bool showPasswords) {
    return entry.secret && !showPasswords ? kMaskedPassword : entry.value;
}

// The order is part of the contract: consumers find a new section or subject by comparing
// neighbouring entries, so the entries of each must stay together. That is why zones get a loop of
// their own after all the devices.
std::vector<ParamEntry> DescribeImage(const ImageView& image) {
    std::vector<ParamEntry> out;
    for (int d = 0; d < kDeviceCount; ++d) AddDevice(image, d, out);
    for (int d = 0; d < kDeviceCount; ++d) {
        for (int z = 0; z < kZonesPerDevice; ++z) AddZone(image, d, z, out);
    }
    for (int kp = 0; kp < kKeypadCount; ++kp) AddKeypad(image, kp, out);
    for (const Scalar& s : kScalars) {
        const std::vector<uint8_t> bytes = image.Element(s.param, 0, s.col);
        if (bytes.empty()) continue;
        const ParamRow& prow = ParamRowOf(s.param);
        // A single setting has no subject of its own and takes its section's heading instead.
        out.push_back({prow.section,
                       SectionName(prow.section),
                       std::string(LabelOf(s.param, s.col)),
                       ValueText(prow, bytes),
                       prow.kind == K::Secret,
                       {{NameOf(s.param), 0, s.col}}});
    }
    return out;
}

std::string DeviceNumber(int device) {
    // Room to spare for 000 to 127; snprintf would cut a longer number short rather than overrun.
    char text[8];
    std::snprintf(text, sizeof text, "%03d", device);
    return text;
}

ZoneText DescribeZone(const ImageView& image, int device, int zone) {
    ZoneText out;
    const uint32_t col = ZoneColumn(device, zone);
    out.name = GbkText(image.Element(P::ZoneName, 0, col));
    const std::vector<uint8_t> type = image.Element(P::ZoneSort, 0, col);
    // The type byte is the index itself, with no base taken off, into the list for this zone
    // position. A missing element becomes -1 and gives an empty type.
    out.type = ItemAt(ZoneTypeItems(zone), type.empty() ? -1 : type[0]);
    for (int k = 0; k < kLinksPerZone; ++k) {
        const auto row = static_cast<uint32_t>(k);
        const std::vector<uint8_t> link = image.Element(P::ZoneLd, row, col);
        const std::vector<uint8_t> attr = image.Element(P::LdAttr, row, col);
        LinkText& text = out.links[static_cast<size_t>(k)];
        if (!link.empty()) {
            // The device byte is an index from 0, while the point byte counts from 1: bytes 3 and
            // 5 pick device item 3 and point item 4. A point of 0 shows empty.
            text.device = ItemAt(LinkDeviceItems(), ByteAt(link, 0));
            text.point = ItemAt(LinkPointItems(), ByteAt(link, 1) - 1);  // points 1 to 64
        }
        if (!attr.empty()) text.property = ItemAt(LinkPropertyItems(), attr[0]);
    }
    return out;
}

// Some attributes settle the count without a look at the types: 0, 5 and 6 give none, 3 gives one.
// Otherwise the count stops at the first absent zone, so types 2, 5, 254, 1 give 2 and the fourth
// zone is not counted. Any byte other than 254 counts as present, even one no item stands for.
int PresentZones(const ImageView& image, int device) {
    const std::vector<uint8_t> attr = image.Element(P::ZdsbAttr, 0, static_cast<uint32_t>(device));
    const int a = attr.empty() ? -1 : attr[0];
    if (a == 0 || a == 5 || a == 6) return 0;
    if (a == 3) return 1;
    int count = 0;
    while (count < kZonesPerDevice) {
        const std::vector<uint8_t> type = image.Element(P::ZoneSort, 0, ZoneColumn(device, count));
        if (type.empty() || type[0] == kAbsentZone) break;
        ++count;
    }
    return count;
}

std::optional<int> ResolveItem(std::span<const std::string> items, std::string_view text) {
    auto trim = [](std::string_view t) {
        const size_t first = t.find_first_not_of(" \t");
        if (first == std::string_view::npos) return std::string_view();
        return t.substr(first, t.find_last_not_of(" \t") - first + 1);
    };
    const std::string_view typed = trim(text);
    if (typed.empty()) return std::nullopt;
    // Whole texts are tried across the entire list before numbers, so an exact match wins over an
    // earlier item that merely begins with the same number. Among equal items the first one wins.
    for (size_t i = 0; i < items.size(); ++i) {
        if (trim(items[i]) == typed) return static_cast<int>(i);
    }
    const std::optional<uint32_t> number = ParseDecimalDigits(typed);
    if (!number) return std::nullopt;
    for (size_t i = 0; i < items.size(); ++i) {
        size_t n = 0;
        while (n < items[i].size() && items[i][n] >= '0' && items[i][n] <= '9') ++n;
        // With items "1 A" and "2 B", a typed "2" gives index 1. An item without leading digits is
        // skipped by n > 0, and one whose digits do not parse gives nullopt, which never equals
        // the number held here.
        if (n > 0 && ParseDecimalDigits(std::string_view(items[i]).substr(0, n)) == number) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

}  // namespace documents
