// What someone who can write a site folder may put at a name the tool uses, and what every
// way the system part opens, replaces or appends to a file then does: a stranger's link,
// the user's own link (into a folder of his, or of someone else's), a dangling link, a
// FIFO, a folder, and another user's file. Nothing is ever written through a link the
// tool may not follow, nothing blocks on a FIFO, and each refusal says why.

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/direct_file.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using platform::BinaryFile;
using platform::DirectFile;
using platform::FileProblem;
namespace folders = platform::folders;
using Bytes = std::vector<uint8_t>;

// A user other than the one running the tests, for files and links root can give away.
constexpr uid_t kOtherUser = 65534;

// Four bytes, one more than the "new" that the uses write, so a write in place leaves a visible
// tail: "newp".
const Bytes kTargetBytes = {'k', 'e', 'e', 'p'};
const Bytes kOldBytes = {'o', 'l', 'd'};

// One way the tool uses a name: true when it worked.
struct Use {
    const char* what;
    bool writes;
    // Follows a link the user made into a folder of his own (the image and the record may
    // be such links); the trace, reports, exports and renames never do.
    bool followsOwnLink;
    // Success covers the whole chain, including Close for the uses that write, so an error that
    // only shows up on closing counts as a failure.
    std::function<bool(const std::string& path)> run;
};

// One static vector, so each element keeps its address. NameFor depends on that when it works out
// a use's position.
const std::vector<Use>& Uses() {
    static const std::vector<Use> uses = {
        {"binary file, read", false, true,
         [](const std::string& p) {
             BinaryFile f;
             uint8_t b[8];
             return f.Open(p, BinaryFile::Mode::Read) && f.Read(b, sizeof b) > 0;
         }},
        {"binary file, written in place", true, true,
         [](const std::string& p) {
             BinaryFile f;
             return f.Open(p, BinaryFile::Mode::WriteInPlace) && f.Write("new", 3) && f.Close();
         }},
        {"binary file, created", true, true,
         [](const std::string& p) {
             BinaryFile f;
             return f.Open(p, BinaryFile::Mode::Create) && f.Write("new", 3) && f.Close();
         }},
        {"direct file, read", false, true,
         [](const std::string& p) {
             DirectFile f;
             uint8_t b[8];
             return f.Open(p, DirectFile::Mode::Read) && f.ReadAt(0, b, sizeof b) > 0;
         }},
        {"direct file, updated", true, true,
         [](const std::string& p) {
             DirectFile f;
             return f.Open(p, DirectFile::Mode::Update) && f.WriteAt(0, "new", 3) && f.Close();
         }},
        {"direct file, created", true, true,
         [](const std::string& p) {
             DirectFile f;
             // CreateNew does not require the name to be free: through the user's own link it has
             // to succeed on a target that already exists.
             return f.Open(p, DirectFile::Mode::CreateNew) && f.WriteAt(0, "new", 3) &&
                    f.Close();
         }},
        {"direct file, appended to", true, false,
         [](const std::string& p) {
             DirectFile f;
             // Writes at the current length, so the new bytes go after whatever the file already
             // holds.
             return f.Open(p, DirectFile::Mode::Append) && f.WriteAt(f.Length(), "new", 3) &&
                    f.Close();
         }},
        {"small file, read whole", false, true,
         [](const std::string& p) { return folders::ReadSmallFile(p, 1024).has_value(); }},
        {"temporary file renamed over it", true, false,
         [](const std::string& p) {
             DirectFile f;
             if (!f.OpenTemporaryBeside(p) || !f.WriteAt(0, "new", 3)) return false;
             // The path is noted while the file is open, and the rename waits until Close has
             // succeeded, so only complete contents can take the final name.
             const std::string temp = f.Path();
             return f.Close() && platform::RenameFile(temp, p);
         }},
        {"whole-file write", true, false,
         [](const std::string& p) { return folders::WriteFileAtomically(p, "new"); }},
        {"whole-file copy", true, false,
         [](const std::string& p) {
             // The source lies in the site folder itself. Its name cannot clash with a planted
             // one, because NameFor gives out plain numbers.
             const std::string source = std::filesystem::path(p).parent_path() / "source";
             testsupport::WriteBytes(source, {'n', 'e', 'w'});
             return folders::CopyFileAtomically(source, p);
         }},
    };
    return uses;
}

class SharedFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(site_);
        std::filesystem::create_directories(elsewhere_);
        testsupport::WriteBytes(target_, kTargetBytes);
        // A FIFO would block an open without O_NONBLOCK for ever: let that be a failure.
        ::alarm(30);
    }
    // Cancels the timer. Left running, it would send SIGALRM in the middle of a later test and end
    // the whole process.
    void TearDown() override { ::alarm(0); }

    // A fresh name in the site folder for one use.
    std::string NameFor(const Use& use) {
        // The name is the use's index, so the first gets "0" and the second "1". This works only
        // with a reference to an element of Uses(); the address of a copy would give a meaningless
        // difference.
        const std::string name = site_ + "/" + std::to_string(&use - &Uses()[0]);
        // Clears what the previous plant left, be it a folder, a FIFO or a link. A link is removed
        // itself and its target stays, which the checks on the target rely on.
        std::filesystem::remove_all(name);
        return name;
    }
    // Nothing but the plants and the files the uses make beside them: no temporary left.
    std::vector<std::string> LeftOvers() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(site_)) {
            // Goes by the tool's own rule for temporary names, so the copy's source file and the
            // planted names are not counted.
            if (platform::IsTemporaryName(e.path().string())) names.push_back(e.path().string());
        }
        return names;
    }

    testsupport::TempDir dir_{"shared_folder"};
    const std::string site_ = dir_ / "site";
    const std::string elsewhere_ = dir_ / "elsewhere";
    const std::string target_ = dir_ / "elsewhere/target";
};

bool IsRoot() { return ::geteuid() == 0; }

TEST_F(SharedFolderTest, ALinkTheToolMayNotFollowIsRefusedAndItsTargetUntouched) {
    struct Plant {
        const char* what;
        std::function<bool(const std::string& name)> make;  // false: cannot be made here
    };
    // Kept apart from elsewhere_, because this folder is given away. Changing the owner of
    // elsewhere_ would turn the other plants into a different case.
    const std::string strangers = dir_ / "strangers";
    const Plant plants[] = {
        {"a stranger's link to the user's file",
         [&](const std::string& n) {
             return IsRoot() && ::symlink(target_.c_str(), n.c_str()) == 0 &&
                    ::lchown(n.c_str(), kOtherUser, kOtherUser) == 0;
         }},
        {"the user's link into another user's folder",
         [&](const std::string& n) {
             if (!IsRoot()) return false;
             std::filesystem::create_directories(strangers);
             testsupport::WriteBytes(strangers + "/file", kTargetBytes);
             // Only the folder changes hands. The file in it and the link still belong to the user
             // running the tests, so the refusal must come from the owner of the folder that the
             // link leads into.
             return ::chown(strangers.c_str(), kOtherUser, kOtherUser) == 0 &&
                    ::symlink((strangers + "/file").c_str(), n.c_str()) == 0;
         }},
        {"a dangling link", [&](const std::string& n) {
             return ::symlink((elsewhere_ + "/missing").c_str(), n.c_str()) == 0;
         }},
    };
    bool madeAny = false;
    for (const Plant& plant : plants) {
        for (const Use& use : Uses()) {
            SCOPED_TRACE(std::string(plant.what) + ", " + use.what);
            const std::string name = NameFor(use);
            // Without root only the dangling link can be made, and the other plants are passed
            // over.
            if (!plant.make(name)) continue;
            madeAny = true;
            EXPECT_FALSE(use.run(name));
            // Read directly after the run, since the tool remembers just the last problem and a
            // later file operation could change it.
            EXPECT_EQ(platform::LastFileProblem(), FileProblem::Link);
            EXPECT_EQ(testsupport::ReadBytes(target_), kTargetBytes);
            // Creating a file through the dangling link would make this one appear, so its absence
            // shows that the link was not followed.
            EXPECT_FALSE(std::filesystem::exists(elsewhere_ + "/missing"));
            EXPECT_TRUE(std::filesystem::is_symlink(name)) << "the link itself stays";
        }
    }
    EXPECT_TRUE(LeftOvers().empty());
    // Placed after the loop, so an ordinary user still gets the dangling link checked before the
    // test is marked as skipped.
    if (!IsRoot()) GTEST_SKIP() << "only root can give a link or a folder to another user";
    EXPECT_TRUE(madeAny);
}

TEST_F(SharedFolderTest, TheUsersOwnLinkIntoHisOwnFolderIsFollowedOnlyWhereTheImageAndRecordAre) {
    for (const Use& use : Uses()) {
        SCOPED_TRACE(use.what);
        // Restored for every use, because those that follow the link change the target and the
        // next comparison needs the original bytes.
        testsupport::WriteBytes(target_, kTargetBytes);
        const std::string name = NameFor(use);
        ASSERT_EQ(::symlink(target_.c_str(), name.c_str()), 0);
        const bool worked = use.run(name);
        EXPECT_EQ(worked, use.followsOwnLink);
        EXPECT_TRUE(std::filesystem::is_symlink(name)) << "never replaced by a file";
        if (!use.followsOwnLink) {
            EXPECT_EQ(platform::LastFileProblem(), FileProblem::Link);
            EXPECT_EQ(testsupport::ReadBytes(target_), kTargetBytes);
        } else if (use.writes) {
            const Bytes bytes = testsupport::ReadBytes(target_);
            // Only the first three bytes are compared: writing in place over "keep" gives "newp",
            // while a file created anew need not have that tail.
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "new");
        }
    }
    EXPECT_TRUE(LeftOvers().empty());
}

TEST_F(SharedFolderTest, WhatIsNoRegularFileIsRefusedAtOnceByEveryUse) {
    struct Plant {
        const char* what;
        std::function<bool(const std::string& name)> make;
    };
    const Plant plants[] = {
        {"a FIFO", [](const std::string& n) { return ::mkfifo(n.c_str(), 0666) == 0; }},
        {"a folder", [](const std::string& n) { return std::filesystem::create_directory(n); }},
    };
    // Readers are held to the same rule as writers here. A FIFO would make a plain read open wait
    // for a writer, so the refusal has to come without waiting.
    for (const Plant& plant : plants) {
        for (const Use& use : Uses()) {
            SCOPED_TRACE(std::string(plant.what) + ", " + use.what);
            const std::string name = NameFor(use);
            ASSERT_TRUE(plant.make(name));
            EXPECT_FALSE(use.run(name));
            EXPECT_EQ(platform::LastFileProblem(), FileProblem::NotRegular);
            struct stat st {};
            // lstat looks at the name itself and does not follow it, so a regular file renamed
            // over the FIFO or folder would show up here.
            ASSERT_EQ(::lstat(name.c_str(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode)) << "left as it was, never replaced";
        }
    }
    EXPECT_TRUE(LeftOvers().empty());
}

TEST_F(SharedFolderTest, AnotherUsersFileIsReadButNeverWrittenNorReplaced) {
    if (!IsRoot()) GTEST_SKIP() << "only root can make a file another user owns";
    for (const Use& use : Uses()) {
        SCOPED_TRACE(use.what);
        const std::string name = NameFor(use);
        testsupport::WriteBytes(name, kOldBytes);
        ASSERT_EQ(::chown(name.c_str(), kOtherUser, kOtherUser), 0);
        // Everyone may write this file as far as its mode goes, so a refusal can only come from
        // the check on its owner.
        ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
        EXPECT_EQ(use.run(name), !use.writes);
        if (use.writes) EXPECT_EQ(platform::LastFileProblem(), FileProblem::Foreign);
        EXPECT_EQ(testsupport::ReadBytes(name), kOldBytes);
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        // Equal bytes alone would not reveal a replacement. A file renamed into place would belong
        // to the user running the tests, and the owner gives that away.
        EXPECT_EQ(st.st_uid, kOtherUser) << "still the other user's file";
    }
    EXPECT_TRUE(LeftOvers().empty());
}

TEST_F(SharedFolderTest, EachRefusalHasAChineseReasonAndTheMessageCarriesIt) {
    // NotFound and Other are real problems but have no reason text, so a message about them stays
    // as it is and gets no empty brackets.
    const struct {
        FileProblem problem;
        bool hasReason;
    } cases[] = {
        {FileProblem::None, false},      {FileProblem::NotFound, false},
        {FileProblem::InUse, true},      {FileProblem::Denied, true},
        {FileProblem::Link, true},       {FileProblem::Foreign, true},
        {FileProblem::NotRegular, true}, {FileProblem::DiskFull, true},
        {FileProblem::Other, false},
    };
    for (const auto& c : cases) {
        const std::string reason = platform::FileProblemReason(c.problem);
        EXPECT_EQ(!reason.empty(), c.hasReason) << static_cast<int>(c.problem);
        // Sets the remembered problem by hand, because WithFileReason takes no problem as an
        // argument and uses the last one recorded. With a reason the message gains it in
        // full-width brackets; without one it comes back unchanged.
        platform::SetLastFileProblem(c.problem);
        const std::string message = platform::WithFileReason("报告无法写入: x");
        EXPECT_EQ(message, c.hasReason ? "报告无法写入: x（" + reason + "）" : "报告无法写入: x");
    }
    EXPECT_EQ(platform::FileProblemReason(FileProblem::DiskFull), "磁盘空间不足");
}

TEST_F(SharedFolderTest, TemporaryNamesCannotBeGuessedAndALinkAtAnOldFixedNameIsLeftAlone) {
    const std::string final = site_ + "/PanelCfgV20.panel";
    // Where a fixed temporary name once stood, a link to the user's file now catches
    // nothing.
    ASSERT_EQ(::symlink(target_.c_str(), (final + ".new").c_str()), 0);
    std::vector<std::string> names;
    // Four rounds with two files each give eight names. Both file classes ask for the same final
    // name while the other's file is still open, so they must not collide with each other either.
    for (int i = 0; i < 4; ++i) {
        DirectFile direct;
        ASSERT_TRUE(direct.OpenTemporaryBeside(final));
        ASSERT_TRUE(direct.WriteAt(0, "x", 1));
        names.push_back(direct.Path());
        BinaryFile binary;
        ASSERT_TRUE(binary.OpenTemporaryBeside(final));
        names.push_back(binary.Path());
    }
    for (const std::string& n : names) {
        EXPECT_TRUE(platform::IsTemporaryName(n)) << n;
        // True only when the name starts with the final path and ".new-". The temporary file is
        // therefore in the same folder as its target, which a rename within one file system needs.
        EXPECT_EQ(n.rfind(final + ".new-", 0), 0u) << n;
        EXPECT_EQ(std::count(names.begin(), names.end(), n), 1) << n;
    }
    // The bare ".new" without a dash and ending is not a temporary name, so code that tidies up by
    // this rule passes over the link planted here.
    EXPECT_FALSE(platform::IsTemporaryName(final + ".new"));
    EXPECT_FALSE(platform::IsTemporaryName(final));
    EXPECT_EQ(testsupport::ReadBytes(target_), kTargetBytes);
}

TEST_F(SharedFolderTest, ATemporaryFileThatCannotTakeItsNameIsRemoved) {
    const std::string final = site_ + "/report.txt";
    // A link in place of the final name makes the rename fail, although the temporary file itself
    // was written and closed without trouble.
    ASSERT_EQ(::symlink(target_.c_str(), final.c_str()), 0);
    DirectFile f;
    ASSERT_TRUE(f.OpenTemporaryBeside(final));
    ASSERT_TRUE(f.WriteAt(0, "x", 1));
    const std::string temp = f.Path();
    ASSERT_TRUE(f.Close());
    EXPECT_FALSE(platform::RenameFile(temp, final));
    EXPECT_EQ(platform::LastFileProblem(), FileProblem::Link);
    // The failed rename itself removes the temporary file, so a caller has nothing to clean up.
    // That holds for temporary names only: the file called "kept" meets the same refusal and must
    // survive with its contents.
    EXPECT_FALSE(std::filesystem::exists(temp));
    // A file moved by its own name is never taken for a temporary one.
    const std::string kept = site_ + "/kept";
    testsupport::WriteBytes(kept, kOldBytes);
    EXPECT_FALSE(platform::RenameFile(kept, final));
    EXPECT_EQ(testsupport::ReadBytes(kept), kOldBytes);
}

}  // namespace
