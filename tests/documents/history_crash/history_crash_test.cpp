// A crash while a version is written: the process ends half-way through the history's new
// file. The image, the history and every earlier version are then as they were, and the
// next version is made as if nothing had happened.

#include <gtest/gtest.h>

#include "documents/site_versions.h"
#include "history_crash/crash_writes.h"
#include "image_fixture.h"
#include "platform/system/gbk.h"
#include "support/child_process.h"

using namespace documents;

namespace {

constexpr int64_t kT0 = 1798989784000;
VersionContext At(int minutes) { return {{"wang", "PC-01", ""}, kT0 + minutes * 60000}; }

void Name(const model::Site& site, uint32_t device, const char* name) {
    imagetest::Bytes image = testsupport::ReadBytes(site.Image());
    imagetest::Put(image, "ZDSB-NAME", 0, device, imagetest::Gbk(platform::Utf8ToGbk(name)));
    testsupport::WriteBytes(site.Image(), image);
}

TEST(HistoryCrashTest, ACrashWhileAVersionIsWrittenLosesNothingWritten) {
    testsupport::TempDir dir("crash");
    const model::Site site(dir.Path().string());
    testsupport::WriteBytes(site.Image(), imagetest::FactoryImage());
    ASSERT_TRUE(KeepCurrent(site, At(0)).recorded);
    Name(site, 0, "前门");
    ASSERT_TRUE(RecordVersion(site, "保存 终端设备", std::nullopt, At(1)).recorded);
    const auto historyBefore = testsupport::ReadBytes(model::HistoryPath(site));
    Name(site, 1, "后门");
    const auto image = testsupport::ReadBytes(site.Image());

    const int status = testsupport::ExitStatusInChild([&] {
        crash_writes::Armed() = model::kSiteHistoryFileName;
        RecordVersion(site, "保存 终端设备", std::nullopt, At(2));
        return 0;  // not reached when the write crashed
    });
    ASSERT_EQ(crash_writes::kCrashed, status) << "the write of the history's file never came";

    EXPECT_EQ(historyBefore, testsupport::ReadBytes(model::HistoryPath(site)));
    EXPECT_EQ(image, testsupport::ReadBytes(site.Image()));
    HistoryRead read = ReadHistory(site, kT0);
    ASSERT_TRUE(read.readable);
    EXPECT_EQ("", read.message) << "a crash leaves no damaged history";
    ASSERT_EQ(2u, read.history.Versions().size());

    // The change the crash interrupted is the next version's.
    const VersionResult again = RecordVersion(site, "保存 终端设备", std::nullopt, At(3));
    EXPECT_TRUE(again.recorded);
    EXPECT_EQ(3, again.number);
    read = ReadHistory(site, kT0);
    EXPECT_EQ(image, read.history.ImageOf(3));
    EXPECT_EQ(imagetest::FactoryImage(), read.history.ImageOf(1));
}

}  // namespace
