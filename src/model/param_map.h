#pragma once
// The parameter map: one constant text that names every panel parameter with its
// address, shape and element size. It is the only description of the image layout and,
// byte for byte, the boot file written into the panel.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace model {

// The map text, kParamMapLength characters followed by a NUL (the boot file's last byte).
extern const char ParamMap[];
inline constexpr size_t kParamMapLength = 1002;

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

}  // namespace model
