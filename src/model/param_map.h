#pragma once
// The parameter map: the text that names every panel parameter with its address, shape
// and element size, as the panel reads it: byte for byte the boot file written into the
// panel. It is made at compile time from the parameters' rows (params.h), which are the
// one description of the image layout; LookupParam reads it as the panel does.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/params.h"

namespace model {

// The map text: one entry per parameter of the table (params.h), written back to back:
// name ":" address "," rows "," cols "," elemSize ".". The text is also the boot file the
// panel reads at address 0, so what the panel already knows must keep its bytes: an
// existing entry's name, address and shape never change, and the entries stay in their
// order. A new parameter is a new row at the end of the table, at addresses no other entry
// covers and above the boot file itself (the checks below hold the text to the shape the
// lookup and the panel rely on).
namespace map_text {

constexpr size_t Digits(uint32_t v) {
    size_t n = 1;
    for (; v >= 10; v /= 10) ++n;
    return n;
}

constexpr size_t EntryLength(const ParamRow& p) {
    return p.name.size() + 5 + Digits(p.address) + Digits(p.rows) + Digits(p.cols) +
           Digits(p.elemSize);
}

constexpr size_t TextLength() {
    size_t n = 0;
    for (const ParamRow& p : Params()) n += EntryLength(p);
    return n;
}

// The text and the NUL after it, as one array the boot file's frames are cut from.
struct Text {
    char chars[TextLength() + 1] = {};
};

constexpr void PutNumber(char* chars, size_t& at, uint32_t v, char terminator) {
    const size_t digits = Digits(v);
    for (size_t i = digits; i-- > 0; v /= 10) chars[at + i] = static_cast<char>('0' + v % 10);
    at += digits;
    chars[at++] = terminator;
}

constexpr Text MakeText() {
    Text text;
    size_t at = 0;
    for (const ParamRow& p : Params()) {
        for (char c : p.name) text.chars[at++] = c;
        text.chars[at++] = ':';
        PutNumber(text.chars, at, p.address, ',');
        PutNumber(text.chars, at, p.rows, ',');
        PutNumber(text.chars, at, p.cols, ',');
        PutNumber(text.chars, at, p.elemSize, '.');
    }
    return text;
}

inline constexpr Text kText = MakeText();

}  // namespace map_text

inline constexpr auto& ParamMap = map_text::kText.chars;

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

// The parameter's place and shape, from its row: no lookup, no name to misspell.
constexpr ParamItem ItemOf(Param p) {
    const ParamRow& prow = ParamRowOf(p);
    ParamItem item;
    for (size_t i = 0; i < prow.name.size() && i < sizeof item.name - 1; ++i) {
        item.name[i] = prow.name[i];
    }
    item.address = prow.address;
    item.rows = prow.rows;
    item.cols = prow.cols;
    item.elemSize = prow.elemSize;
    return item;
}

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
        ok = colon != std::string_view::npos && colon > start && colon - start <= kMaxNameLength;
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
