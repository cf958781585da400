/*
 * Checks a configuration image for settings that contradict one another, and renders the findings
 * as text or JSON. CheckImage runs the checks in a fixed order, and each appends to one vector, so
 * the findings come out grouped by check: linkages, keypads, gateway, then zone types. The checks
 * only read the image and keep nothing between calls. CheckSharedPanel needs no image; it compares
 * the panel one site names with those that other sites claim. Devices, zones and links are counted
 * from 0 inside, and converted where they are shown.
 */
#include "documents/consistency.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "documents/report.h"
#include "model/config_image.h"
#include "model/param_labels.h"
#include "model/params.h"
#include "model/text_rules.h"

using namespace model;

namespace documents {

namespace {

// Points count from 1, so the number of items in the list is also the last valid point: 10 items
// allow 1 to 10. A stored 0 means that no point was chosen.
constexpr int kFirstPoint = 1;
// The points a linkage can name: the zone editor's point list.
int LastPoint() { return static_cast<int>(LinkPointItems().size()); }

// An element that reads as empty counts as an erased byte, unless the caller names another value.
uint8_t FirstByte(const std::vector<uint8_t>& bytes, uint8_t otherwise = kErased) {
    return bytes.empty() ? otherwise : bytes[0];
}

uint8_t Attribute(const ImageView& image, int device) {
    return FirstByte(image.Element(model::Param::ZdsbAttr, 0, static_cast<uint32_t>(device)));
}

// A device is there when its attribute names a kind of device other than "禁止".
bool DeviceExists(const ImageView& image, int device) {
    // Item 0 and values past the end of the list both mean no device: with 5 items, 1 to 4 exist.
    const uint8_t attr = Attribute(image, device);
    return attr != 0 && attr < DeviceAttributeItems().size();
}

// Attribute 0 is shown with the list's own name for it; a value past the list has no name and is
// called not set.
std::string AttributeText(uint8_t attr) {
    return attr < DeviceAttributeItems().size() ? "属性“" + DeviceAttributeItems()[attr] + "”"
                                                : "属性未设置";
}

std::string PointText(int point) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", point);
    return text;
}

std::string ZoneSubject(int device, int zone) {
    return "设备 " + DeviceNumber(device) + " 防区 " + std::to_string(zone + 1);
}

// A device's zones lie side by side in the image. Were there 4 zones a device, zone 1 of device 2
// would be column 2 * 4 + 1 = 9.
uint32_t ZoneColumn(int device, int zone) {
    return static_cast<uint32_t>(device * kZonesPerDevice + zone);
}

// A linkage drives something when its property is one of the list's and not its first
// item ("0:禁止联动").
bool LinkDrives(const ImageView& image, int device, int zone, int link) {
    const uint8_t property = FirstByte(
        image.Element(model::Param::LdAttr, static_cast<uint32_t>(link), ZoneColumn(device, zone)));
    return property != 0 && property < LinkPropertyItems().size();
}

void CheckLinks(const ImageView& image, int device, std::vector<Finding>& out) {
    // Stops at the zones the device has; types left in later ones are the business of
    // CheckAbsentZones.
    for (int z = 0; z < PresentZones(image, device); ++z) {
        for (int k = 0; k < kLinksPerZone; ++k) {
            if (!LinkDrives(image, device, z, k)) continue;
            const std::vector<uint8_t> link = image.Element(
                model::Param::ZoneLd, static_cast<uint32_t>(k), ZoneColumn(device, z));
            // Byte 0 is the target device and byte 1 the point, so a shorter element cannot be
            // judged.
            if (link.size() < 2) continue;
            // One Finding serves both checks below: each sets its own kind and text and pushes a
            // copy. A linkage to a missing device with point 0 thus gives two findings for the
            // same place.
            Finding f;
            f.place = FindingPlace::Zone;
            f.subject = ZoneSubject(device, z) + " " + std::string(LabelOf(model::Param::ZoneLd)) +
                        std::to_string(k + 1);
            f.device = device;
            f.zone = z;
            f.link = k;
            const int target = link[0];
            const int point = link[1];
            // The range is tested first, so that DeviceExists is asked only about devices below
            // kDeviceCount.
            if (target >= kDeviceCount) {
                f.kind = FindingKind::LinkDeviceMissing;
                f.text = "联动设备号 " + std::to_string(target) + " 不在 " + DeviceNumber(0) +
                         " 至 " + DeviceNumber(kDeviceCount - 1) + " 之间";
                out.push_back(f);
            } else if (!DeviceExists(image, target)) {
                f.kind = FindingKind::LinkDeviceMissing;
                f.text = "联动设备 " + DeviceNumber(target) + " 不存在（" +
                         AttributeText(Attribute(image, target)) + "）";
                out.push_back(f);
            }
            if (point < kFirstPoint || point > LastPoint()) {
                f.kind = FindingKind::LinkPointMissing;
                f.text = point == 0 ? "联动未选点数"
                                    : "联动点数 " + std::to_string(point) + " 不在 " +
                                          PointText(kFirstPoint) + " 至 " + PointText(LastPoint()) +
                                          " 之间，设备没有这个点";
                out.push_back(f);
            }
        }
    }
}

// A zone past the device's zones with a type the panel could still read as one: after a
// zone marked absent, or past the one zone of a device whose kind has one.
void CheckAbsentZones(const ImageView& image, int device, std::vector<Finding>& out) {
    // A disabled device has nothing the panel uses; its bytes are no finding.
    if (!DeviceExists(image, device)) return;
    const int present = PresentZones(image, device);
    // Counts the zones before the first one marked absent. This can differ from present, which is
    // what the device is taken to have; the two together decide whether the stored types matter.
    int typed = 0;
    while (typed < kZonesPerDevice &&
           FirstByte(image.Element(model::Param::ZoneSort, 0, ZoneColumn(device, typed))) !=
               kAbsentZoneType) {
        ++typed;
    }
    // A kind of device without zones (an output board, an audio device): its zone bytes
    // play no part, and the factory leaves types there.
    if (present == 0 && typed > 0) return;
    std::string zones;
    int first = -1;
    for (int z = present; z < kZonesPerDevice; ++z) {
        const uint8_t type =
            FirstByte(image.Element(model::Param::ZoneSort, 0, ZoneColumn(device, z)));
        // Only a type within the zone's own list is reported; the absent mark and values past the
        // list are passed over.
        if (type == kAbsentZoneType || type >= ZoneTypeItems(z).size()) continue;
        if (first < 0) first = z;
        zones += (zones.empty() ? "" : "、") + std::to_string(z + 1);
    }
    // All stray zones of a device go into one finding: the text names each, while the position
    // holds the first. With one zone present and types stored at indexes 1 and 2, the text says
    // "2、3" and zone is 1.
    if (first < 0) return;
    Finding f;
    f.kind = FindingKind::TypeOnAbsentZone;
    f.place = FindingPlace::Zone;
    f.subject = "设备 " + DeviceNumber(device);
    f.device = device;
    f.zone = first;
    f.text = "防区 " + zones + " 不存在（该设备有 " + std::to_string(present) +
             " 个防区），却存有防区类型；在终端设备编程中保存该设备即可清除";
    out.push_back(f);
}

void CheckKeypads(const ImageView& image, std::vector<Finding>& out) {
    std::string empty;
    int first = -1;
    int owners = 0;
    for (int kp = 0; kp < kKeypadCount; ++kp) {
        bool owns = false;
        // Ends at the first device the keypad owns, since one is enough. Only a stored 1 counts as
        // owning.
        for (int d = 0; d < kDeviceCount && !owns; ++d) {
            owns = FirstByte(image.Element(model::Param::ZdsbKeypad, static_cast<uint32_t>(kp),
                                           static_cast<uint32_t>(d)),
                             0) == 1;
        }
        if (owns) {
            ++owners;
            continue;
        }
        if (first < 0) first = kp;
        empty += (empty.empty() ? "" : "、") + KeypadNames()[static_cast<size_t>(kp)];
    }
    // No keypad owning any device is how the factory leaves them; a keypad left without
    // one while others have theirs is the one forgotten.
    if (first < 0 || owners == 0) return;
    Finding f;
    f.kind = FindingKind::KeypadWithoutDevice;
    f.place = FindingPlace::Keypad;
    f.subject = "键盘";
    // The finding points at the first empty keypad, though its text names them all.
    f.keypad = first;
    f.text = empty + " 不含任何设备";
    out.push_back(f);
}

// Gives no value unless exactly four bytes are read, so CheckGateway skips an image that lacks one
// of its addresses.
std::optional<std::array<uint8_t, 4>> Address(const ImageView& image, Param name) {
    const std::vector<uint8_t> bytes = image.Element(name, 0, 0);
    if (bytes.size() != 4) return std::nullopt;
    return std::array<uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]};
}

bool Unset(const std::array<uint8_t, 4>& a) { return a == std::array<uint8_t, 4>{}; }

void CheckGateway(const ImageView& image, std::vector<Finding>& out) {
    const auto ip = Address(image, model::Param::IpAddr);
    const auto mask = Address(image, model::Param::IpMask);
    const auto gateway = Address(image, model::Param::GateAddr);
    // An address left at 0.0.0.0 is one not yet set, not a subnet to hold the other to.
    if (!ip || !mask || !gateway || Unset(*ip) || Unset(*gateway)) return;
    for (size_t i = 0; i < 4; ++i) {
        if (((*ip)[i] & (*mask)[i]) == ((*gateway)[i] & (*mask)[i])) continue;
        Finding f;
        f.kind = FindingKind::GatewayOutsideSubnet;
        f.place = FindingPlace::System;
        f.subject = "系统";
        f.text = std::string(LabelOf(model::Param::GateAddr)) + " " + FormatIpv4(*gateway) +
                 " 不在" + std::string(LabelOf(model::Param::IpAddr)) + " " + FormatIpv4(*ip) +
                 "（" + std::string(LabelOf(model::Param::IpMask)) + " " + FormatIpv4(*mask) +
                 "）的子网内";
        out.push_back(f);
        return;
    }
}

// A negative value means the field does not apply and is left out. The text starts with a comma,
// so it must follow another field of the object.
std::string JsonNumberField(const char* key, int value) {
    return value < 0 ? "" : std::string(", \"") + key + "\": " + std::to_string(value);
}

}  // namespace

std::vector<Finding> CheckImage(const ImageView& image) {
    std::vector<Finding> out;
    for (int d = 0; d < kDeviceCount; ++d) {
        if (DeviceExists(image, d)) CheckLinks(image, d, out);
    }
    CheckKeypads(image, out);
    CheckGateway(image, out);
    // Runs over all devices, since CheckAbsentZones itself skips the ones that do not exist.
    for (int d = 0; d < kDeviceCount; ++d) CheckAbsentZones(image, d, out);
    return out;
}

std::vector<Finding> CheckSharedPanel(const std::string& folder, const std::string& panel,
                                      const std::vector<SitePanelClaim>& others) {
    std::vector<Finding> out;
    // A site that names no panel cannot share one; without this, all sites with an empty panel
    // would match each other.
    if (panel.empty()) return out;
    for (const SitePanelClaim& other : others) {
        // The site's own entry may be among the claims and is skipped by its folder. Both
        // comparisons are of exact strings, so folders must be spelled alike.
        if (other.folder == folder || other.panel != panel) continue;
        Finding f;
        f.kind = FindingKind::PanelOfAnotherSite;
        f.place = FindingPlace::Sites;
        f.subject = "站点";
        f.site = other.folder;
        f.text = "站点 " + other.folder + " 也记录着这台主机 " + panel +
                 "：两个站点中有一个对主机内容的记录是错的";
        out.push_back(f);
    }
    return out;
}

const char* FindingKey(FindingKind kind) {
    switch (kind) {
        case FindingKind::LinkDeviceMissing:
            return "link-device";
        case FindingKind::LinkPointMissing:
            return "link-point";
        case FindingKind::KeypadWithoutDevice:
            return "keypad-without-device";
        case FindingKind::GatewayOutsideSubnet:
            return "gateway-outside-subnet";
        case FindingKind::TypeOnAbsentZone:
            return "type-on-absent-zone";
        case FindingKind::PanelOfAnotherSite:
            return "panel-of-another-site";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::string FindingLine(const Finding& finding) { return finding.subject + "：" + finding.text; }

std::string FindingsText(const std::vector<Finding>& findings) {
    if (findings.empty()) return "未发现问题。\n";
    std::string text;
    for (const Finding& f : findings) text += FindingLine(f) + "\n";
    return text + "共 " + std::to_string(findings.size()) + " 处问题。\n";
}

std::string FindingsJson(const std::vector<Finding>& findings) {
    std::string json = "{\"findings\": [";
    for (size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        // Zones and links are written counting from 1, as in the texts, while device and keypad
        // stay counted from 0. The -1 of an unset zone or link is passed on as it is, because
        // adding 1 would turn it into a 0 that JsonNumberField prints.
        json += std::string(i == 0 ? "" : ",") +
                "\n  {\"kind\": " + JsonString(FindingKey(f.kind)) +
                ", \"subject\": " + JsonString(f.subject) + ", \"text\": " + JsonString(f.text) +
                JsonNumberField("device", f.device) +
                JsonNumberField("zone", f.zone < 0 ? -1 : f.zone + 1) +
                JsonNumberField("link", f.link < 0 ? -1 : f.link + 1) +
                JsonNumberField("keypad", f.keypad) +
                (f.site.empty() ? "" : ", \"site\": " + JsonString(f.site)) + "}";
    }
    // With no findings the array closes on the same line, as [], and the count is 0.
    return json + (findings.empty() ? "" : "\n") +
           "], \"count\": " + std::to_string(findings.size()) + "}\n";
}

}  // namespace documents
