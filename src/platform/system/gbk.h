#pragma once
// GBK text codec. Controls hold UTF-8; the image and the panel hold GBK (code page 936).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Whether the system's converter can be used. Without it (on POSIX: the system's
// conversion modules cannot be loaded) both conversions below give '?' for every byte, so
// whatever stores, shows or compares text asks here first and refuses.
bool GbkAvailable();

// UTF-8 to GBK. A character GBK cannot encode (or malformed UTF-8) becomes '?'.
std::string Utf8ToGbk(std::string_view utf8);

// GBK to UTF-8. A byte sequence that is not GBK becomes '?'.
std::string GbkToUtf8(std::string_view gbk);

// GBK to UTF-8 only when every byte is part of a GBK character: nullopt otherwise, and
// always when the converter is missing.
std::optional<std::string> GbkToUtf8Exact(std::string_view gbk);

// The longest prefix of GBK text that fits maxBytes without ending in half a
// double-byte character.
std::string_view CutGbk(std::string_view gbk, size_t maxBytes);

}  // namespace platform
