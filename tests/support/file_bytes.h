#pragma once
// Whole files as bytes: tests lay down exact content and compare every byte afterwards.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/utf8_path.h"

namespace testsupport {

// Replaces the file's content with bytes, creating it when missing.
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(PathOfUtf8(path), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The file's content; empty when it cannot be read.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(PathOfUtf8(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testsupport
