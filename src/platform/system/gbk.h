#pragma once
// GBK text codec. Controls hold UTF-8; the image and the panel hold GBK (code page 936).

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to GBK. A character GBK cannot encode (or malformed UTF-8) becomes '?'.
std::string Utf8ToGbk(std::string_view utf8);

// GBK to UTF-8. A byte sequence that is not GBK becomes '?'.
std::string GbkToUtf8(std::string_view gbk);

// The longest prefix of GBK text that fits maxBytes without ending in half a
// double-byte character.
std::string_view CutGbk(std::string_view gbk, size_t maxBytes);

}  // namespace platform
