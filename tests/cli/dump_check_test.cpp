// The dump comparison: a panel memory that holds the image over every written range, one
// that differs, one that ends too soon, and bytes written outside those ranges.

#include "cli/dump_check.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "download/download_group.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "support/job_counts.h"
#include "support/temp_dir.h"

using namespace model;

namespace {

// The parameters of groups 0 to 15, every one of them in the map.
const int kWrittenParameters = testsupport::WrittenParameterCount();
// This is 65,536 bytes, so the last address is 65,535, which the test of bytes outside the written
// ranges touches.
constexpr uint32_t kPanelMemory = 0x10000;

// Each test gets its own newly made image, opened for reading. The members are destroyed in
// reverse order, so image goes before the directory that holds its file.
class DumpCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir / kImageFileName;
        ASSERT_EQ(ImageStatus::Ok, CreateImageIfMissing(path));
        ASSERT_TRUE(image.OpenRead(path));
    }
    // Erased memory that holds the image's bytes of every parameter the groups write.
    std::vector<uint8_t> WrittenMemory() {
        // A byte sits at the same address in the image and in the panel, so each parameter is read
        // straight to its own offset here. Nothing checks that address plus size stays inside the
        // buffer, so kPanelMemory has to cover every listed parameter.
        std::vector<uint8_t> memory(kPanelMemory, kErased);
        for (int g = 0; g < download::kParamGroupCount; ++g) {
            const download::DownloadGroup& group = download::kDownloadGroups[g];
            for (int e = 0; e < group.count; ++e) {
                ParamItem item;
                EXPECT_TRUE(LookupParam(group.names[e], item)) << group.names[e];
                EXPECT_TRUE(
                    image.ReadAt(item.address, memory.data() + item.address, TotalBytes(item)));
            }
        }
        return memory;
    }

    testsupport::TempDir dir{"dumpcheck"};
    std::string path;
    ConfigImage image;
};

TEST_F(DumpCheckTest, MemoryHoldingTheImageIsEqualAndTheRestErased) {
    const auto r = cli::CompareDumpWithImage(WrittenMemory(), image, "panel.bin");
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.parameters, kWrittenParameters);
    EXPECT_GT(r.bytes, 10000u);
    EXPECT_EQ(r.touched, 0u);
}

TEST_F(DumpCheckTest, BytesOutsideTheWrittenRangesAreCountedNotRefused) {
    std::vector<uint8_t> memory = WrittenMemory();
    // These three addresses must lie outside every written range. Inside one, the changed byte
    // would be reported as a difference in problem instead of being counted in touched.
    for (uint32_t a : {0u, 1u, kPanelMemory - 1}) memory[a] = 0x00;
    const auto r = cli::CompareDumpWithImage(memory, image, "panel.bin");
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.touched, 3u);
}

TEST_F(DumpCheckTest, TheFirstDifferenceIsNamedByAddressAndParameter) {
    std::vector<uint8_t> memory = WrittenMemory();
    ParamItem zoneNames;
    ASSERT_TRUE(LookupParam("ZONE-NAME", zoneNames));
    // The message counts bytes from the start of the parameter, so this offset has to match the
    // "byte 300" in the expected text.
    const uint32_t address = zoneNames.address + 300;
    const uint8_t imageByte = memory[address];
    // Flipping the lowest bit makes a difference whatever the image holds there: 0x20 becomes
    // 0x21, and 0xFF becomes 0xFE.
    memory[address] = static_cast<uint8_t>(imageByte ^ 0x01);
    memory[address + 1] ^= 0x01;  // only the first is reported

    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "a/long/path/to/the/dump/panel.bin differs at panel address %u (ZONE-NAME byte "
                  "300): image 0x%02X, panel 0x%02X",
                  address, imageByte, imageByte ^ 0x01);
    const auto r = cli::CompareDumpWithImage(memory, image, "a/long/path/to/the/dump/panel.bin");
    EXPECT_EQ(r.problem, expected);
}

TEST_F(DumpCheckTest, ADumpThatEndsInsideAParameterIsRefused) {
    // The 10 in the message is the length of this dump, the first address it no longer holds.
    const auto r = cli::CompareDumpWithImage(std::vector<uint8_t>(10, kErased), image, "d");
    EXPECT_EQ(r.problem, "the dump ends at 10, inside P-PWS");
}

}  // namespace
