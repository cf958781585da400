#pragma once
// Paths as the tool spells names: UTF-8. path::string() and a path made from a plain
// string use the ANSI code page on Windows and lose every character outside it.

#include <filesystem>
#include <string>

namespace testsupport {

inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path PathOfUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace testsupport
