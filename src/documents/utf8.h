#pragma once
// UTF-8 as the site's documents write and read it. The files the tool writes for people
// (the zone table, the report) start with a byte-order mark: without one a spreadsheet on
// a Chinese Windows takes a CSV file for GBK.

#include <string_view>

namespace documents {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Lead bytes C2-F4 with their continuation bytes; a GBK text almost never passes.
bool IsValidUtf8(std::string_view text);

}  // namespace documents
