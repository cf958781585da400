#pragma once
// How far the parameters of the map reach, read from the map text itself, so that a test
// of the image's length never holds a figure a new parameter would change.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/config_image.h"
#include "model/param_map.h"

namespace testsupport {

// The end of the highest parameter of the map.
inline uint32_t MapEnd() {
    uint32_t end = 0;
    const std::string_view text(model::ParamMap, model::kParamMapLength);
    for (size_t start = 0; start < text.size();) {
        const size_t colon = text.find(':', start);
        model::ParamItem item;
        if (colon != std::string_view::npos &&
            model::LookupParam(text.substr(start, colon - start), item)) {
            end = std::max(end, item.address + model::TotalBytes(item));
        }
        start = text.find('.', start) + 1;
    }
    return end;
}

// The length of the image a new site starts with: the erased fill, and past it the
// factory values up to the highest parameter.
inline uint32_t FreshImageLength() { return std::max(model::kImageFillLength, MapEnd()); }

}  // namespace testsupport
