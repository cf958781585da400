#pragma once
// Files the fuzz targets lay down and read back after every input.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fuzz_files {

// In one read, not byte by byte: at a million inputs the reading was most of a run.
inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

}  // namespace fuzz_files
