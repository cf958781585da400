#pragma once
// The items of the choices, as the editors' combos and the documents list them. Each
// parameter's label is its row's in params.h (LabelOf, FieldLabel).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace model {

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
