#include "model/param_map.h"

#include <algorithm>
#include <cstring>

namespace model {

namespace {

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
        const char* p = entry + map_text::kSkipUnread;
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

const ParamRow* FindParam(std::string_view name) {
    for (const ParamRow& prow : Params()) {
        if (prow.name == name) return &prow;
    }
    return nullptr;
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
