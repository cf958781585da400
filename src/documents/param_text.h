#pragma once
// The image in the installer's terms: every parameter an editor shows, as the editor shows
// it (item texts, dotted addresses, decimal numbers, names in UTF-8), grouped as the
// editors group them. Labels and item lists are the model's (param_labels.h), the same the
// editors' templates show; text decodes through the model's text rules.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/params.h"

namespace documents {

inline constexpr int kDeviceCount = 128;
inline constexpr int kZonesPerDevice = 8;
inline constexpr int kLinksPerZone = 3;
inline constexpr int kKeypadCount = 8;
// What a masked password shows, whatever its length.
inline constexpr const char* kMaskedPassword = "******";

// A whole image as bytes. Bytes past its end read as erased, as ConfigImage reads them.
class ImageView {
  public:
    explicit ImageView(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // The element's elemSize bytes; empty when the parameter lacks the element.
    std::vector<uint8_t> Element(model::Param param, uint32_t row, uint32_t col) const;

  private:
    std::span<const uint8_t> bytes_;
};

using Section = model::Section;
// The section's heading, as the report and the JSON name it.
const char* SectionName(Section section);

// One element of a map parameter: where an entry's value is stored.
struct ElementRef {
    std::string_view name;
    uint32_t row = 0;
    uint32_t col = 0;
    bool operator==(const ElementRef&) const = default;
};

struct ParamEntry {
    Section section = Section::System;
    std::string subject;  // "设备 003", "设备 003 防区 2", "键盘 主键盘", "系统" ...
    std::string label;    // "名称", "报警时间" ...
    std::string value;    // the real value, passwords included
    bool secret = false;  // a password: shown masked unless asked
    // The elements the value is read from, which a copy of the entry takes: a linkage's
    // device and point are one element, a device's zone count its zones' types, a
    // keypad's devices one flag a device.
    std::vector<ElementRef> elements;
};

// value, or kMaskedPassword for a secret entry when passwords are not to be shown.
std::string ShownValue(const ParamEntry& entry, bool showPasswords);

// Every parameter the editors show, devices first, then zones (all eight of every
// device, present or not), keypads, phone numbers, reporting, printer, system, network.
std::vector<ParamEntry> DescribeImage(const ImageView& image);

// --- the zone table ----------------------------------------------------------------------

struct LinkText {
    std::string device, point, property;
};
struct ZoneText {
    std::string name;
    std::string type;  // empty when the stored byte names no item (absent, erased)
    std::array<LinkText, kLinksPerZone> links;
};

// "003": devices as the reports number them.
std::string DeviceNumber(int device);
// The zone as the zone editor shows it; a value no item stands for is empty.
ZoneText DescribeZone(const ImageView& image, int device, int zone);
// The zones the zone editor enables for the device: the leading zones that are present,
// unless the device's attribute forces none or one.
int PresentZones(const ImageView& image, int device);

// The item a typed text names, as the editors' combos resolve it: the trimmed text equal
// to an item's, or digits equal to the number an item begins with. Nothing otherwise.
std::optional<int> ResolveItem(std::span<const std::string> items, std::string_view text);

}  // namespace documents
