// Who may read what the tool creates, on POSIX: every file made through the system part
// (the image and the voice file, the panel record, the trace, reports and exported tables,
// the temporary files they are made from, whole-file writes and copies) is its owner's
// alone, and so is a folder made for a site, however permissive the umask. A file of the
// user's that was there keeps its mode, also when a new file takes its name, as long as
// that mode is no wider than the owner's read and write.

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/system/direct_file.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using platform::BinaryFile;
using platform::DirectFile;
namespace folders = platform::folders;

// The mode bits of path, or -1 when it is not there.
int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class FileModeTest : public ::testing::Test {
  protected:
    void SetUp() override { previous_ = ::umask(022); }
    void TearDown() override { ::umask(previous_); }

    testsupport::TempDir dir_{"file_mode"};
    mode_t previous_ = 0;
};

// One way of making a file: it makes path and says whether that worked.
struct Maker {
    const char* what;
    std::function<bool(const std::string& path)> make;
};

const std::vector<Maker>& Makers() {
    static const std::vector<Maker> makers = {
        {"binary file, created",
         [](const std::string& p) {
             BinaryFile f;
             return f.Open(p, BinaryFile::Mode::Create) && f.Write("x", 1) && f.Close();
         }},
        {"binary file, published from a temporary one",
         [](const std::string& p) {
             BinaryFile f;
             if (!f.OpenTemporaryBeside(p)) return false;
             const std::string temp = f.Path();
             if (!f.Write("x", 1) || !f.Close()) return false;
             return platform::PublishNewFile(temp, p) == platform::PublishResult::Published;
         }},
        {"direct file, created",
         [](const std::string& p) {
             DirectFile f;
             return f.Open(p, DirectFile::Mode::CreateNew) && f.WriteAt(0, "x", 1) && f.Close();
         }},
        {"direct file, renamed into place",
         [](const std::string& p) {
             DirectFile f;
             const std::string temp = p + ".new";
             if (!f.Open(temp, DirectFile::Mode::CreateNew) || !f.Close()) return false;
             return platform::RenameFile(temp, p);
         }},
        {"whole-file write",
         [](const std::string& p) { return folders::WriteFileAtomically(p, "x"); }},
        {"whole-file copy",
         [](const std::string& p) {
             const std::string source = p + ".source";
             testsupport::WriteBytes(source, {1, 2, 3});
             ::chmod(source.c_str(), 0644);
             return folders::CopyFileAtomically(source, p);
         }},
    };
    return makers;
}

TEST_F(FileModeTest, ANewFileIsTheOwnersAlone) {
    for (const Maker& m : Makers()) {
        const std::string path = dir_ / (std::string("new-") + std::to_string(&m - &Makers()[0]));
        ASSERT_TRUE(m.make(path)) << m.what;
        EXPECT_EQ(ModeOf(path), 0600) << m.what;
    }
}

TEST_F(FileModeTest, TheTemporaryFileIsTheOwnersAloneWhileItIsWritten) {
    BinaryFile f;
    ASSERT_TRUE(f.OpenTemporaryBeside(dir_ / "image.pel"));
    const std::string temp = f.Path();
    EXPECT_EQ(ModeOf(temp), 0600);
    f.Close();
    platform::RemoveFile(temp);
}

// The owner's own mode outlives a rewrite only as far as it keeps the codes his: a mode
// wider than 0600 (0666 planted in a shared folder, a group's read) is not passed on.
TEST_F(FileModeTest, AFileThatWasThereKeepsItsModeOnlyWhenNoWiderThanTheOwners) {
    struct Case {
        mode_t before;
        int after;
        bool inPlaceToo;  // a read-only file cannot be rewritten in place, only replaced
    };
    const Case cases[] = {{0640, 0600, true}, {0666, 0600, true}, {0600, 0600, true},
                          {0400, 0400, false}};
    for (const Case& c : cases) {
        for (const Maker& m : Makers()) {
            const std::string what = m.what;
            // Publishing never takes the name of a file that is there.
            if (what.find("published") != std::string::npos) continue;
            if (!c.inPlaceToo && what.find("created") != std::string::npos) continue;
            const std::string path = dir_ / ("old-" + std::to_string(c.before) + "-" +
                                             std::to_string(&m - &Makers()[0]));
            testsupport::WriteBytes(path, {9, 9});
            ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
            ASSERT_TRUE(m.make(path)) << what << " over " << std::oct << c.before;
            EXPECT_EQ(ModeOf(path), c.after) << what << " over " << std::oct << c.before;
        }
    }
}

TEST_F(FileModeTest, FoldersMadeForASiteAreTheOwnersAlone) {
    const std::string site = dir_ / "sites/north/2026";
    ASSERT_TRUE(folders::CreateDirectories(site));
    for (const std::string& made : {dir_ / "sites", dir_ / "sites/north", site}) {
        EXPECT_EQ(ModeOf(made), 0700) << made;
    }
    // A folder that was there is left as it is.
    ASSERT_EQ(::chmod(site.c_str(), 0755), 0);
    ASSERT_TRUE(folders::CreateDirectories(site));
    EXPECT_EQ(ModeOf(site), 0755);
}

}  // namespace
