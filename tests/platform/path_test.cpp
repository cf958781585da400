// Names in the file system: UTF-8 inside the tool, the system's own form outside, on every
// system. Chinese names reach the disk and come back unchanged; a name that is not UTF-8
// (GBK bytes of a command line taken at face value) names nothing and throws nothing; the
// names shown use the system's separator only.

#include "platform/system/path.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/system/direct_file.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "support/temp_dir.h"

namespace {

using platform::SystemPath;
namespace fs = std::filesystem;

TEST(SystemPathTest, AChineseNameReachesTheDiskAndComesBack) {
    testsupport::TempDir dir{"path"};
    const SystemPath site = SystemPath(testsupport::Utf8(dir.Path())) / "三号楼";
    ASSERT_TRUE(platform::folders::CreateDirectories(site.Utf8()));
    const SystemPath table = site / "防区表.csv";
    ASSERT_TRUE(platform::folders::WriteFileAtomically(table.Utf8(), "device,zone\n"));

    // The system holds the name as written, in its own form.
    EXPECT_TRUE(fs::is_regular_file(testsupport::PathOfUtf8(dir / "三号楼/防区表.csv")));
    EXPECT_EQ(platform::folders::FileNames(site.Utf8()), std::vector<std::string>{"防区表.csv"});
    EXPECT_EQ(SystemPath::FromNative(table.Native()).Utf8(), table.Utf8());
    EXPECT_EQ(table.Parent().Utf8(), site.Utf8());
    EXPECT_EQ(platform::folders::BaseName(site.Utf8()), "三号楼");
    EXPECT_EQ(platform::folders::ReadSmallFile(table.Utf8(), 100), "device,zone\n");
}

TEST(SystemPathTest, ANameThatIsNotUtf8NamesNothingAndThrowsNothing) {
    testsupport::TempDir dir{"path"};
    // 三号楼 in GBK, as the C runtime of a Chinese Windows hands it to main().
    const std::string gbk = dir / "\xC8\xFD\xBA\xC5\xC2\xA5";
    EXPECT_NO_THROW(SystemPath(gbk).Native());
    EXPECT_FALSE(platform::folders::IsDirectory(gbk));
    EXPECT_FALSE(platform::folders::Exists(gbk));
    EXPECT_FALSE(platform::folders::FileSize(gbk));
    platform::BinaryFile file;
    EXPECT_FALSE(file.Open(gbk + "/PanelCfgV20.pel", platform::BinaryFile::Mode::Read));
    platform::DirectFile direct;
    EXPECT_FALSE(direct.Open(gbk + "/PanelCfgV20.panel", platform::DirectFile::Mode::Read));
}

TEST(SystemPathTest, ANameIsShownWithTheSystemsSeparatorOnly) {
    const std::string mine(1, static_cast<char>(fs::path::preferred_separator));
    const struct {
        const char* folder;
        const char* name;
        std::vector<std::string> parts;
    } cases[] = {
        {"site", "PanelCfgV20.pel", {"site", "PanelCfgV20.pel"}},
        {"a/三号楼", "PanelCfgV20.pel", {"a", "三号楼", "PanelCfgV20.pel"}},
        {"a/b/", "x.dump", {"a", "b", "x.dump"}},
        {"site", "sub/PanelCfgV20.panel", {"site", "sub", "PanelCfgV20.panel"}},
    };
    for (const auto& c : cases) {
        std::string expected;
        for (const std::string& part : c.parts) expected += (expected.empty() ? "" : mine) + part;
        EXPECT_EQ((SystemPath(c.folder) / c.name).Shown(), expected);
        EXPECT_EQ(SystemPath(platform::folders::Join(c.folder, c.name)).Shown(), expected);
    }
}

}  // namespace
