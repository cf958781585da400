#pragma once
// How the installer reads each parameter of the map: the label of its field (as the
// editor shows it, and as diff, export and the report name it) and the items of a choice.
// The editors' templates take their texts from here, and so do the site's documents: a
// parameter is described once, beside the map. Every parameter of the map has a row; one
// no editor shows says so, so that a parameter added without a row fails a test.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// A row for every column of the parameter, or for one.
inline constexpr uint32_t kEveryColumn = UINT32_MAX;

struct ParamLabel {
    std::string_view name;
    uint32_t col = kEveryColumn;
    // Empty for a parameter the installer never sees (the panel's own event records, and
    // names that cover other parameters' bytes).
    std::string_view label;
};

std::span<const ParamLabel> ParamLabels();
// The label of element column col of name; empty when the installer does not see it.
std::string_view LabelOf(std::string_view name, uint32_t col = 0);
// The label as an editor puts it before its field: "网关：".
std::string FieldLabel(std::string_view name, uint32_t col = 0);
// Whether the table has a row for name (shown or not).
bool HasLabelRow(std::string_view name);

// The items of a choice, in the order of the stored values they stand for.
const std::vector<std::string>& DeviceAttributeItems();   // ZDSB-ATTR
const std::vector<std::string>& ZoneTypeItems(int zone);  // ZONE-SORT of the zone (0 to 7)
const std::vector<std::string>& LinkDeviceItems();        // ZONE-LD, its first byte
const std::vector<std::string>& LinkPointItems();         // ZONE-LD, its second byte (1 up)
const std::vector<std::string>& LinkPropertyItems();      // LD-ATTR
const std::vector<std::string>& KeypadNames();            // the rows of the keypad parameters
const std::vector<std::string>& RingCountItems();         // TEL-RING-NUM
const std::vector<std::string>& ReportTargetItems();      // TEL-ALARM-ATTR, TEL-ARM-ATTR
const std::vector<std::string>& Rs232ProtocolItems();     // RS232-SPEC
const std::vector<std::string>& CentreProtocolItems();    // IP-CEN-SPEC

}  // namespace model
