// The history on a disk that fills up part-way: the image and every earlier version stay
// as they were, the temporary file goes, and the message says the disk is full; the file
// is its owner's only.

#include "documents/site_versions.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "image_fixture.h"
#include "platform/system/folders.h"
#include "platform/system/gbk.h"
#include "support/child_process.h"
#include "support/small_disk.h"

using namespace documents;

namespace {

constexpr int64_t kT0 = 1798989784000;

VersionContext At(int minutes) { return {{"wang", "PC-01", ""}, kT0 + minutes * 60000}; }

// A site with a history of two versions.
void TwoVersions(const model::Site& site) {
    imagetest::Bytes image = imagetest::FactoryImage();
    testsupport::WriteBytes(site.Image(), image);
    ASSERT_TRUE(KeepCurrent(site, At(0)).recorded);
    imagetest::Put(image, "ZDSB-NAME", 0, 0, imagetest::Gbk(platform::Utf8ToGbk("前门")));
    testsupport::WriteBytes(site.Image(), image);
    ASSERT_TRUE(RecordVersion(site, "保存 终端设备", std::nullopt, At(1)).recorded);
}

size_t FilesIn(const std::string& folder) { return platform::folders::FileNames(folder).size(); }

TEST(SiteVersionsDiskTest, TheFileIsItsOwnersOnly) {
    testsupport::TempDir dir("versions");
    const model::Site site(dir.Path().string());
    TwoVersions(site);
    struct stat st {};
    ASSERT_EQ(0, ::stat(model::HistoryPath(site).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

// What a version costs on a disk that cannot take its file: the child exits 0 when the
// image and the history are as they were, the message names the full disk and no other
// file is left.
int RecordOnFullDisk(const model::Site& site, const imagetest::Bytes& image) {
    const auto before = testsupport::ReadBytes(model::HistoryPath(site));
    const size_t files = FilesIn(site.Folder());
    const VersionResult r = RecordVersion(site, "导入防区表", std::nullopt, At(2));
    if (r.recorded) return 10;
    if (r.message.find("磁盘空间不足") == std::string::npos) return 11;
    if (testsupport::ReadBytes(model::HistoryPath(site)) != before) return 12;
    if (testsupport::ReadBytes(site.Image()) != image) return 13;
    if (FilesIn(site.Folder()) != files) return 14;
    const HistoryRead read = ReadHistory(site, kT0);
    if (!read.readable || read.history.Versions().size() != 2) return 15;
    return 0;
}

TEST(SiteVersionsDiskTest, AFileSizeLimitPartWayKeepsEveryEarlierVersion) {
    testsupport::TempDir dir("versions");
    const model::Site site(dir.Path().string());
    TwoVersions(site);
    imagetest::Bytes image = testsupport::ReadBytes(site.Image());
    imagetest::Put(image, "ZDSB-NAME", 0, 1, imagetest::Gbk(platform::Utf8ToGbk("后门")));
    testsupport::WriteBytes(site.Image(), image);
    const auto size = platform::folders::FileSize(model::HistoryPath(site));
    ASSERT_TRUE(size);
    // The new file gets part of the way, as on a disk that fills while it is written.
    EXPECT_EQ(0, testsupport::ExitStatusUnderFileSizeLimit(*size / 2, [&] { return RecordOnFullDisk(site, image); }));
}

TEST(SiteVersionsDiskTest, AFullDiskKeepsEveryEarlierVersion) {
    testsupport::TempDir dir("versions");
    const std::string disk = dir / "disk";
    ASSERT_TRUE(platform::folders::CreateDirectories(disk));
    // The site is laid down on a small disk of its own, which then fills.
    const int full = testsupport::ExitStatusInChild([&] {
        if (!testsupport::small_disk::EnterNamespaces() ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k,mode=0700") != 0) {
            return testsupport::kNoSmallDisk;
        }
        const model::Site site(disk);
        imagetest::Bytes image = imagetest::FactoryImage();
        testsupport::WriteBytes(site.Image(), image);
        if (!KeepCurrent(site, At(0)).recorded) return 20;
        imagetest::Put(image, "ZDSB-NAME", 0, 0, imagetest::Gbk(platform::Utf8ToGbk("前门")));
        testsupport::WriteBytes(site.Image(), image);
        if (!RecordVersion(site, "保存 终端设备", std::nullopt, At(1)).recorded) return 21;
        imagetest::Put(image, "ZDSB-NAME", 0, 1, imagetest::Gbk(platform::Utf8ToGbk("后门")));
        testsupport::WriteBytes(site.Image(), image);
        if (!testsupport::small_disk::Fill(disk)) return 22;
        return RecordOnFullDisk(site, image);
    });
    if (full == testsupport::kNoSmallDisk) GTEST_SKIP() << "needs a mount namespace for a small disk";
    EXPECT_EQ(0, full);
}

}  // namespace
