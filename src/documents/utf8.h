#pragma once
// UTF-8 as the site's documents write and read it. The files the tool writes for people
// (the zone table, the report) start with a byte-order mark: without one a spreadsheet on
// a Chinese Windows takes a CSV file for GBK.

#include <cstddef>
#include <string>
#include <string_view>

namespace documents {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Lead bytes C2-F4 with their continuation bytes, as RFC 3629 has them (no overlong
// form, no surrogate); a GBK text almost never passes.
bool IsValidUtf8(std::string_view text);
// The length of the valid sequence at text[i]; 0 when none starts there.
size_t Utf8SequenceAt(std::string_view text, size_t i);
// U+FFFD, what stands for a byte that is not UTF-8 where text must be (JSON, CSV).
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
// text with each byte that starts no valid sequence replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view text);

}  // namespace documents
