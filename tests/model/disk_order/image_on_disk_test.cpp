// What is on the disk when the image's writers say they are done: a save through the
// image, a zone import and a reset each put the image's bytes on the disk before they
// return, and the reset's new image is on the disk before it takes the image's name.

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "disk_order/recorded_calls.h"
#include "documents/zone_table.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace model;
using disk_order::Call;
using disk_order::Calls;

namespace {

class ImageOnDiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.Enter();
        ASSERT_EQ(CreateImageIfMissing(), ImageStatus::Ok);
        image_ = std::filesystem::current_path() / kImageFileName;
        Calls().clear();
    }

    // Whether every write into the file named path came before a sync of it.
    static bool EveryWriteSyncedAfterwards(const std::vector<Call>& calls,
                                           const std::string& path) {
        bool pending = false;
        bool any = false;
        for (const Call& c : calls) {
            if (c.path != path) continue;
            if (c.kind == "write") pending = any = true;
            if (c.kind == "sync") pending = false;
        }
        return any && !pending;
    }

    testsupport::TempDir dir_{"image_on_disk"};
    std::string image_;
};

TEST_F(ImageOnDiskTest, ASaveThroughTheImageIsOnTheDiskWhenItCloses) {
    ConfigImage image;
    ASSERT_TRUE(image.OpenWrite());
    const uint8_t byte = 0x42;
    ASSERT_TRUE(image.WriteAt(4700, &byte, 1));
    ASSERT_TRUE(image.Close());
    EXPECT_TRUE(EveryWriteSyncedAfterwards(Calls(), image_));
}

TEST_F(ImageOnDiskTest, AReadIsNeverSynced) {
    ConfigImage image;
    ASSERT_TRUE(image.OpenRead());
    uint8_t byte = 0;
    ASSERT_TRUE(image.ReadAt(4700, &byte, 1));
    ASSERT_TRUE(image.Close());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ImageOnDiskTest, AZoneImportIsOnTheDiskWhenItSaysSo) {
    const std::string table = documents::ZoneTableHeader() + "\n001,,2,后门" +
                              std::string(3 * documents::kLinksPerZone + 1, ',') + "\n";
    testsupport::WriteBytes("zones.csv", std::vector<uint8_t>(table.begin(), table.end()));
    Calls().clear();
    ASSERT_TRUE(documents::ImportZoneFile("zones.csv", kImageFileName).imported);
    EXPECT_TRUE(EveryWriteSyncedAfterwards(Calls(), image_));
}

TEST_F(ImageOnDiskTest, AResetIsOnTheDiskBeforeItTakesTheImageName) {
    ASSERT_EQ(WriteFactoryDefaults(), ImageStatus::Ok);
    const std::vector<Call>& calls = Calls();
    const auto rename =
        std::find_if(calls.begin(), calls.end(), [&](const Call& c) { return c.kind == "rename"; });
    ASSERT_NE(rename, calls.end()) << "the new image took the name by a rename";
    EXPECT_EQ(rename->path, image_);
    const std::vector<Call> before(calls.begin(), rename);
    ASSERT_FALSE(before.empty());
    const std::string temporary = before.front().path;
    EXPECT_NE(temporary, image_) << "nothing is written into the old image";
    EXPECT_TRUE(EveryWriteSyncedAfterwards(before, temporary));
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                             [&](const Call& c) { return c.kind == "write" && c.path == image_; }));
    // The new name itself is on the disk: the folder is synced after the rename.
    const std::string folder = std::filesystem::path(image_).parent_path().string();
    EXPECT_TRUE(std::any_of(rename, calls.end(), [&](const Call& c) {
        return c.kind == "sync" && c.path == folder;
    })) << "the folder holding the new name was not synced";
}

}  // namespace
