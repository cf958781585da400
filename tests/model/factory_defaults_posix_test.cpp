// The factory defaults against another process and the system's own limits: a holder in
// a forked process, an image this user may not read, and writes a file-size limit cuts
// short as a full disk would.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/factory_defaults.h"
#include "model/factory_defaults_fixture.h"
#include "support/child_process.h"
#include "support/forked_holder.h"

using namespace model;

namespace {

using namespace factory_testing;

TEST_F(FactoryDefaultsTest, AnImageHeldByAnotherProcessIsInUseAndNeverEmptied) {
    const Bytes used = Used();
    Put(used);
    testsupport::ForkedHolder holder(path_);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(CreateImageIfMissing(path_), ImageStatus::InUse);
    EXPECT_EQ(WriteFactoryDefaults(path_), ImageStatus::InUse);
    holder.Release();
    EXPECT_EQ(Get(), used);
    EXPECT_EQ(CreateImageIfMissing(path_), ImageStatus::Ok) << "usable again once released";
    EXPECT_EQ(Get(), used);
}

TEST_F(FactoryDefaultsTest, AnUnreadableImageIsNeverEmptied) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: file permissions do not stop a read, so an unreadable "
                        "image cannot be made";
    }
    const Bytes used = Used();
    Put(used);
    ASSERT_EQ(::chmod(path_.c_str(), 0), 0);
    EXPECT_EQ(CreateImageIfMissing(path_), ImageStatus::CreateFailed);
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    EXPECT_EQ(Get(), used);
}

TEST_F(FactoryDefaultsTest, AWriteFailureAfterTheOpenIsReportedNotHidden) {
    Put(Bytes(32768, 0xFF));
    EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(
                  40000, [&] { return WriteFactoryDefaults(path_); }),
              static_cast<int>(ImageStatus::IoFailed));
}

TEST_F(FactoryDefaultsTest, AResetCutShortLeavesTheOldImageAsItWasAndNoOtherFile) {
    // A file-size limit stops the new image as a full disk would: at once, in the old
    // image's bytes, in the defaults above them, one byte short. Old images of every
    // length: a short older one (the new image must grow beyond it), a whole one, a used one.
    const Bytes images[] = {Bytes(5000, 0xEE), Bytes(kImageLength, 0xFF), Used()};
    for (const Bytes& old : images) {
        for (rlim_t limit : {rlim_t{0}, rlim_t{3000}, rlim_t{20000}, rlim_t{kImageLength - 1}}) {
            SCOPED_TRACE(testing::Message()
                         << "old image " << old.size() << " bytes, limit " << limit);
            Put(old);
            EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(
                          limit, [&] { return WriteFactoryDefaults(path_); }),
                      static_cast<int>(ImageStatus::IoFailed));
            EXPECT_EQ(Get(), old);
            EXPECT_EQ(Names(), std::vector<std::string>{kImageFileName});
        }
    }
}

// The new image takes the old one's mode where that is no wider than the owner's own: the
// image holds the panel's codes, so a mode that let others read it is not carried over.
TEST_F(FactoryDefaultsTest, AResetKeepsTheModeTheImageHadButNeverAWiderOne) {
    const struct {
        mode_t before;
        mode_t after;
    } kCases[] = {{0600, 0600}, {0640, 0600}, {0666, 0600}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::oct << "mode " << c.before);
        Put(Used());
        ASSERT_EQ(::chmod(path_.c_str(), c.before), 0);
        ASSERT_EQ(WriteFactoryDefaults(path_), ImageStatus::Ok);
        struct stat st {};
        ASSERT_EQ(::stat(path_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
        EXPECT_TRUE(ImageMatches(Get(), WithDefaults(Used())));
    }
}

// The reset replaces the file: a program that still has the old one open reads it whole
// and unchanged, never a mixture of the two.
TEST_F(FactoryDefaultsTest, AResetIsANewFileNotAWriteIntoTheOldOne) {
    const Bytes used = Used();
    Put(used);
    const int old = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    ASSERT_EQ(WriteFactoryDefaults(path_), ImageStatus::Ok);
    Bytes seen(used.size() + 1);
    const ssize_t n = ::pread(old, seen.data(), seen.size(), 0);
    ::close(old);
    seen.resize(n < 0 ? 0 : static_cast<size_t>(n));
    EXPECT_EQ(seen, used) << "the old file is untouched";
    EXPECT_TRUE(ImageMatches(Get(), WithDefaults(used)));
    EXPECT_EQ(Names(), std::vector<std::string>{kImageFileName});
}

TEST_F(FactoryDefaultsTest, ACreationCutShortLeavesNoImageAndNoOtherFile) {
    // A file-size limit stops the new image part-way, as a full disk would: in the fill,
    // in the defaults above it, one byte short of the end. A cut-off image left under the
    // name would pass for a valid one at the next start.
    for (rlim_t limit : {rlim_t{0}, rlim_t{20000}, rlim_t{40000}, rlim_t{kImageLength - 1}}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(
                      limit, [&] { return CreateImageIfMissing(path_); }),
                  static_cast<int>(ImageStatus::IoFailed));
        EXPECT_TRUE(Names().empty());
    }
    EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(
                  kImageLength, [&] { return CreateImageIfMissing(path_); }),
              static_cast<int>(ImageStatus::Ok));
    EXPECT_TRUE(ImageMatches(Get(), WithDefaults(FreshBase())));
}

}  // namespace
