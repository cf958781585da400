#pragma once
// The binary file tests' fixture: a fresh directory with one data file in it, read and
// written directly so every byte the object leaves can be compared.

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/system/file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace file_testing {

using platform::BinaryFile;
using Mode = BinaryFile::Mode;
using Bytes = std::vector<uint8_t>;
using OpenError = BinaryFile::OpenError;

class BinaryFileTest : public ::testing::Test {
  protected:
    void Put(const Bytes& bytes) { testsupport::WriteBytes(path_, bytes); }
    Bytes Get() const { return testsupport::ReadBytes(path_); }
    // The names in the test directory (UTF-8), sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
            names.push_back(testsupport::Utf8(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static Bytes Pattern(size_t n) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
        return b;
    }

    testsupport::TempDir dir_{"file_test"};
    const std::string path_ = dir_ / "data.bin";
};

}  // namespace file_testing
