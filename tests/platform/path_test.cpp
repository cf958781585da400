// Names in the file system: UTF-8 inside the tool, the system's own form outside, on every
// system. Chinese names reach the disk and come back unchanged; a name that is not UTF-8
// (GBK bytes of a command line taken at face value) names nothing and throws nothing; the
// names shown use the system's separator only.

#include "platform/system/path.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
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
    // 三号楼 in GBK, as the C runtime of a Chinese Windows hands it to main(). Put together
    // by hand: the folder's helper reads its name as UTF-8, which these bytes are not.
    const std::string gbk = testsupport::Utf8(dir.Path()) +
                            static_cast<char>(fs::path::preferred_separator) +
                            "\xC8\xFD\xBA\xC5\xC2\xA5";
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

// '/' separates the parts of a name on every system, and so is written here beside the
// system's own.
TEST(FoldersTest, TheParentFolderTakesEitherSpellingAndStopsAtTheTop) {
    testsupport::TempDir dir{"path"};
    const std::string here = platform::folders::Normalized(testsupport::Utf8(dir.Path()));
    ASSERT_FALSE(here.empty());
    const std::string a = platform::folders::Join(here, "a");
    using platform::folders::ParentFolder;
    EXPECT_EQ(ParentFolder(platform::folders::Join(a, "三号楼")), a);
    EXPECT_EQ(ParentFolder(here + "/a/三号楼"), a);
    EXPECT_EQ(ParentFolder(here + "/a/三号楼/"), a);
    EXPECT_EQ(ParentFolder(platform::folders::Join(a, "三号楼") +
                           static_cast<char>(fs::path::preferred_separator)),
              a);
    EXPECT_EQ(ParentFolder(here + "/a/b/../三号楼"), a);
    const std::string top = platform::folders::Normalized("/");
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(ParentFolder(top), top);
    dir.Enter();
    EXPECT_EQ(ParentFolder("三号楼"), platform::folders::Normalized("."));
}

TEST(FoldersTest, ANameBelowAFolderIsNamedFromItInTheSystemsSpelling) {
    testsupport::TempDir dir{"path"};
    const std::string here = platform::folders::Normalized(testsupport::Utf8(dir.Path()));
    ASSERT_FALSE(here.empty());
    using platform::folders::Join;
    using platform::folders::RelativeBelow;
    EXPECT_EQ(RelativeBelow(Join(Join(here, "a"), "三号楼"), here), Join("a", "三号楼"));
    EXPECT_EQ(RelativeBelow(here + "/a/三号楼", here + "/"), Join("a", "三号楼"));
    EXPECT_EQ(RelativeBelow(here, here), ".");
    EXPECT_EQ(RelativeBelow(here + "/", here), ".");
    // A name that merely starts with the folder's is beside it, not in it.
    EXPECT_EQ(RelativeBelow(Join(here, "ab"), Join(here, "a")), std::nullopt);
    EXPECT_EQ(RelativeBelow(here, Join(here, "a")), std::nullopt);
    EXPECT_EQ(RelativeBelow(here + "/a/../../x", here), std::nullopt);
}

}  // namespace
