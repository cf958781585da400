#pragma once
// Shared fixture of the editor tests: each test runs in a fresh directory holding a factory
// image, with the headless backend installed, and reads and writes image bytes directly.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "platform/headless/headless_backend.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace model;

namespace editors_testing {

using Bytes = std::vector<uint8_t>;

// The system's own words that begin the lines of the boxes shown, without the places, the
// allowed values and a save's summary line: what a box of one message per line says first.
inline std::vector<std::string> FirstWords(const std::vector<std::string>& boxes) {
    std::vector<std::string> words;
    for (const std::string& box : boxes) {
        size_t at = 0;
        while (at <= box.size()) {
            const size_t end = std::min(box.find('\n', at), box.size());
            const std::string line = box.substr(at, end - at);
            at = end + 1;
            if (line.rfind("已保存：", 0) == 0) continue;
            words.push_back(line.substr(0, std::min(line.find(' '), line.find("（"))));
        }
    }
    return words;
}

inline Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

class EditorImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.Enter();
        platform::InstallBackend(&backend);
        ASSERT_EQ(CreateImageIfMissing(), ImageStatus::Ok);
    }

    void TearDown() override { platform::InstallBackend(nullptr); }

    static ParamItem Item(std::string_view name) {
        ParamItem item;
        EXPECT_TRUE(LookupParam(name, item)) << name;
        return item;
    }

    static uint32_t Offset(std::string_view name, uint32_t row, uint32_t col) {
        return ElementOffset(Item(name), row, col);
    }

    static Bytes ReadImage() { return testsupport::ReadBytes(kImageFileName); }
    static void WriteImage(const Bytes& bytes) { testsupport::WriteBytes(kImageFileName, bytes); }

    static Bytes Element(std::string_view name, uint32_t row = 0, uint32_t col = 0) {
        ParamItem item = Item(name);
        Bytes image = ReadImage();
        uint32_t at = ElementOffset(item, row, col);
        if (at + item.elemSize > image.size()) return {};
        return Bytes(image.begin() + at, image.begin() + at + item.elemSize);
    }

    static void SetElement(std::string_view name, uint32_t row, uint32_t col, const Bytes& v) {
        ParamItem item = Item(name);
        ASSERT_EQ(v.size(), item.elemSize) << name;
        Bytes image = ReadImage();
        std::copy(v.begin(), v.end(), image.begin() + ElementOffset(item, row, col));
        WriteImage(image);
    }

    // Fills every byte of the image with noise, so that a write to a wrong offset cannot
    // hide behind a byte that already held the value written.
    static Bytes FillWithNoise() {
        Bytes image = ReadImage();
        std::mt19937 gen(20240607);
        for (uint8_t& b : image) b = static_cast<uint8_t>(gen());
        WriteImage(image);
        return image;
    }

    // Offsets of the listed elements.
    struct Elem {
        std::string_view name;
        uint32_t row = 0;
        uint32_t col = 0;
    };
    static std::set<uint32_t> Offsets(const std::vector<Elem>& elems) {
        std::set<uint32_t> offsets;
        for (const Elem& e : elems) {
            ParamItem item = Item(e.name);
            uint32_t at = ElementOffset(item, e.row, e.col);
            for (uint32_t i = 0; i < item.elemSize; ++i) offsets.insert(at + i);
        }
        return offsets;
    }

    // Offsets where after differs from before although they belong to none of allowed.
    static std::vector<uint32_t> StrayChanges(const Bytes& before, const Bytes& after,
                                              const std::set<uint32_t>& allowed) {
        std::vector<uint32_t> stray;
        size_t n = std::max(before.size(), after.size());
        for (size_t i = 0; i < n; ++i) {
            int a = i < before.size() ? before[i] : -1;
            int b = i < after.size() ? after[i] : -1;
            if (a != b && !allowed.count(static_cast<uint32_t>(i))) {
                stray.push_back(static_cast<uint32_t>(i));
            }
        }
        return stray;
    }

    const std::vector<std::string>& Messages() const { return backend.Messages(); }

    platform::HeadlessBackend backend;

  private:
    testsupport::TempDir dir_{"editors"};
};

#ifdef _WIN32
// Windows has no per-process limit on a file's size; the tests that need a write to fail
// part-way skip there with this reason.
inline constexpr const char* kNoFileSizeLimit =
    "Windows has no per-process file size limit to make a write fail part-way.";
#else
// Lets writes reach the file only below maxBytes for as long as it lives, so that a save
// over the image fails after the image was opened.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t maxBytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = maxBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};
#endif

}  // namespace editors_testing
