#pragma once
// What the fuzz targets share: a check that names what failed before it stops the run,
// and reading back the files they lay down after every input.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

// A failed check stops the run where libFuzzer keeps the input; the line says which rule
// the input broke.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            __builtin_trap();                                                             \
        }                                                                                 \
    } while (0)

namespace fuzz_files {

// In one read, not byte by byte: at a million inputs the reading was most of a run.
// Into a buffer the caller keeps: a target reading a quarter-megabyte file per input
// spends most of its time faulting in fresh pages otherwise.
inline void ReadFileInto(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        bytes.clear();
        return;
    }
    bytes.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    ReadFileInto(path, bytes);
    return bytes;
}

}  // namespace fuzz_files
