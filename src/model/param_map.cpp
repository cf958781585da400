#include "model/param_map.h"

#include <algorithm>
#include <cstring>

namespace model {

// One entry per parameter, written back to back: name ":" address "," rows "," cols ","
// elemSize ".". This text is also the boot file, so it must not change by a single byte.
// Every entry is at least 17 characters long; the lookup relies on that to pass over the
// first 16 characters of an entry that does not match.
extern const char ParamMap[] =
    "P-PWS:4000,1,1,6."
    "P-PWP:4010,8,1,6."
    "P-PWU:4100,8,8,6."
    "P-AL8X:4600,1,1,6."
    "ALARM-TIME:4700,8,1,2."
    "EXIT-TIME:4716,8,1,2."
    "ENTER-TIME:4732,8,1,2."
    "FOLLOW-ALARM:4770,8,1,1."
    "FOLLOW-OPT:4780,8,1,1."
    "ZDSB-KEYPAD:4900,8,128,1."
    "ZDSB-ATTR:6000,1,128,1."
    "TEL-NUM:6200,1,11,15."
    "TEL-RING-NUM:6501,1,1,1."
    "TEL-ARM-REPORT:6502,1,1,1."
    "TEL-TEST-TIME:6503,1,1,2."
    "TEL-ALARM-ID:6505,1,1,2."
    "TEL-ALARM-ATTR:6507,1,1,1."
    "TEL-ARM-ATTR:6508,1,1,1."
    "IP-ADDR:6510,1,1,4."
    "GATE-ADDR:6514,1,1,4."
    "UDP-S-PORT:6518,1,1,2."
    "UDP-PORT:6518,1,1,2."
    "UDP-D-PORT:6520,1,1,2."
    "CENTER-IP-ADDR:6522,1,2,4."
    "CENTER1-IP-ADDR:6522,1,1,4."
    "CENTER2-IP-ADDR:6526,1,1,4."
    "IP-MASK:6530,1,1,4."
    "COMM-ADDR:6534,1,1,1."
    "PRN-ENABLE:6536,1,1,1."
    "PRN-ALARM-EN:6537,1,1,1."
    "PRN-TRL-EN:6538,1,1,1."
    "PRN-OPT-EN:6539,1,1,1."
    "PRN-TEST-TIME:6540,1,1,2."
    "PWU-DISARM-EN:6542,8,1,1."
    "IP-CEN-SPEC:6550,1,2,1."
    "RS232-SPEC:6552,1,1,1."
    "BAT-TRL-EN:6553,1,1,1."
    "ALARM-RECORD:7000,1,500,8."
    "OPT-RECORD:11000,1,500,8."
    "ZONE-NAME:15000,1,1024,16."
    "ZDSB-NAME:32768,1,128,16."
    "ZONE-SORT:35000,1,1024,1."
    "ZONE-LD:37000,3,1024,2."
    "LD-ATTR:44000,3,1024,1.";

static_assert(sizeof(ParamMap) == kParamMapLength + 1, "the boot file is the map text and a NUL");

namespace {

// Characters of an entry passed over unread when its name does not match.
constexpr size_t kSkipUnread = 16;

// Reads the decimal number at p up to its ',' or '.' terminator and leaves p after it.
uint32_t TakeNumber(const char*& p) {
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    if (*p == ',' || *p == '.') ++p;
    return value;
}

}  // namespace

bool LookupParam(ParamItem& item) {
    // A name without its NUL inside the field is no name of the map (they are at most 19
    // characters), and comparing it would read past the field.
    const size_t nameLength = ::strnlen(item.name, sizeof item.name);
    if (nameLength == sizeof item.name) return false;

    const char* entry = ParamMap;
    while (*entry != '\0') {
        // The comparison stops at the first difference, so it never passes the map's NUL:
        // that NUL differs from every character of a non-empty rest of the name.
        size_t i = 0;
        while (i < nameLength && entry[i] == item.name[i]) ++i;
        if (i == nameLength && entry[i] == ':') {
            const char* p = entry + i + 1;
            const uint32_t address = TakeNumber(p);
            const uint32_t rows = TakeNumber(p);
            const uint32_t cols = TakeNumber(p);
            const uint32_t elemSize = TakeNumber(p);
            item.address = address;
            item.rows = static_cast<uint8_t>(rows);
            item.cols = cols;
            item.elemSize = static_cast<uint8_t>(elemSize);
            return true;
        }
        const char* p = entry + kSkipUnread;
        while (*p != '.' && *p != '\0') ++p;
        if (*p == '\0') break;
        entry = p + 1;
    }
    return false;
}

bool LookupParam(std::string_view name, ParamItem& item) {
    const size_t copied = std::min(name.size(), sizeof item.name - 1);
    std::memcpy(item.name, name.data(), copied);
    std::memset(item.name + copied, 0, sizeof item.name - copied);
    // A longer name, or one with a NUL inside, would otherwise be looked up cut short.
    if (copied != name.size() || name.find('\0') != std::string_view::npos) return false;
    return LookupParam(item);
}

std::vector<std::string_view> ParamNames() {
    std::vector<std::string_view> names;
    const std::string_view map(ParamMap, kParamMapLength);
    for (size_t start = 0; start < map.size();) {
        const size_t colon = map.find(':', start);
        const size_t end = map.find('.', start);
        if (colon == std::string_view::npos || end == std::string_view::npos) break;
        names.push_back(map.substr(start, colon - start));
        start = end + 1;
    }
    return names;
}

}  // namespace model
