#pragma once
// The parameter map: one constant text that names every panel parameter with its
// address, shape and element size. It is the only description of the image layout and,
// byte for byte, the boot file written into the panel.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace model {

// One entry per parameter, written back to back: name ":" address "," rows "," cols ","
// elemSize ".". The text is also the boot file the panel reads at address 0, so what the
// panel already knows must keep its bytes: an existing entry's name, address and shape
// never change, and the entries stay in their order. A new parameter is a new entry at
// the end, at addresses no other entry covers and above the boot file itself (the checks
// below hold the text to the shape the lookup and the panel rely on).
inline constexpr char ParamMap[] =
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

// The map text's characters; the boot file is these and the NUL after them.
inline constexpr size_t kParamMapLength = sizeof(ParamMap) - 1;

struct ParamItem {
    char name[20] = {};  // set by the caller before the lookup
    uint32_t address = 0;
    uint8_t rows = 0;
    uint32_t cols = 0;
    uint8_t elemSize = 0;
};

// Finds item.name in the map by scanning the text, and fills the other fields.
// False (item untouched) when the map has no entry of exactly that name.
bool LookupParam(ParamItem& item);
// Copies name into item (at most 19 characters) and looks it up.
bool LookupParam(std::string_view name, ParamItem& item);

// Every name of the map, in the map's order.
std::vector<std::string_view> ParamNames();

// Byte offset of element (row, col).
inline uint32_t ElementOffset(const ParamItem& item, uint32_t row, uint32_t col) {
    return item.address + (row * item.cols + col) * item.elemSize;
}
// Bytes the whole parameter covers.
inline uint32_t TotalBytes(const ParamItem& item) {
    return static_cast<uint32_t>(item.rows) * item.cols * item.elemSize;
}

namespace map_text {

// Characters of an entry the lookup passes over unread when its name does not match:
// every entry must be longer than this.
inline constexpr size_t kSkipUnread = 16;
// A name fills at most ParamItem::name less its NUL.
inline constexpr size_t kMaxNameLength = sizeof(ParamItem::name) - 1;

// The number in text at i up to the terminator it must end with; i is left after the
// terminator. Nothing (0 digits) is reported through ok.
constexpr uint32_t TakeNumber(std::string_view text, size_t& i, char terminator, bool& ok) {
    uint32_t value = 0;
    const size_t first = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        ++i;
    }
    ok = ok && i > first && i < text.size() && text[i] == terminator;
    ++i;
    return value;
}

// Whether every entry of the text has the shape above and a length the lookup can skip,
// and whether every parameter lies above the boot file that holds the text.
constexpr bool IsWellFormed(std::string_view text) {
    bool ok = !text.empty();
    for (size_t start = 0; ok && start < text.size();) {
        const size_t colon = text.find(':', start);
        ok = colon != std::string_view::npos && colon > start &&
             colon - start <= kMaxNameLength;
        if (!ok) break;
        size_t i = colon + 1;
        const uint32_t address = TakeNumber(text, i, ',', ok);
        TakeNumber(text, i, ',', ok);
        TakeNumber(text, i, ',', ok);
        TakeNumber(text, i, '.', ok);
        ok = ok && i - start > kSkipUnread && address > text.size();
        start = i;
    }
    return ok;
}

}  // namespace map_text

static_assert(map_text::IsWellFormed(ParamMap), "an entry of the map text is malformed");

}  // namespace model
