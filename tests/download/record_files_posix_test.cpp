// The panel record's file in a site folder others may write, and on a full disk: the
// record is made under a temporary name nobody can guess and never written through a
// link or into a FIFO; every reader of the record returns at once from a FIFO at its
// name; a record that cannot be made on a full disk says so and leaves no file behind.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "download/panel_record.h"
#include "platform/system/file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using download::PanelRecord;

namespace {

const std::string kPanel = "udp 10.0.0.190:4017";

class RecordFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::WriteBytes(target_, {'k'}); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir dir_{"record_files"};
    const std::string record_ = dir_ / "PanelCfgV20.panel";
    const std::string target_ = dir_ / "target";
};

TEST_F(RecordFilesTest, ALinkAtTheOnceFixedTemporaryNameCatchesNothing) {
    ASSERT_EQ(::symlink(target_.c_str(), (record_ + ".new").c_str()), 0);
    PanelRecord record;
    ASSERT_TRUE(record.OpenForPanel(record_, kPanel));
    record.Close();
    EXPECT_EQ(testsupport::ReadBytes(target_), std::vector<uint8_t>{'k'});
    EXPECT_TRUE(std::filesystem::is_symlink(record_ + ".new"));
    struct stat st {};
    ASSERT_EQ(::lstat(record_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(RecordFilesTest, AFifoAtTheRecordsNameBlocksNoReaderAndIsNeverReplaced) {
    ASSERT_EQ(::mkfifo(record_.c_str(), 0666), 0);
    ::alarm(30);  // a reader that blocked on the FIFO fails here instead of hanging
    PanelRecord record;
    EXPECT_FALSE(record.Load(record_));
    EXPECT_EQ(PanelRecord::PathOfPanel(record_, kPanel), "");
    EXPECT_NE(PanelRecord::ForgetPanel(record_, kPanel), download::ForgetResult::Forgotten);
    EXPECT_FALSE(record.OpenForPanel(record_, kPanel));
    EXPECT_EQ(platform::LastFileProblem(), platform::FileProblem::NotRegular);
    ::alarm(0);
    struct stat st {};
    ASSERT_EQ(::lstat(record_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    for (const std::string& name : Names()) {
        EXPECT_FALSE(platform::IsTemporaryName(name)) << name;
    }
}

TEST_F(RecordFilesTest, AStrangersLinkAtTheRecordsNameIsNeitherFollowedNorReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    ASSERT_EQ(::symlink(target_.c_str(), record_.c_str()), 0);
    ASSERT_EQ(::lchown(record_.c_str(), 65534, 65534), 0);
    PanelRecord record;
    EXPECT_FALSE(record.OpenForPanel(record_, kPanel));
    EXPECT_EQ(platform::LastFileProblem(), platform::FileProblem::Link);
    EXPECT_EQ(testsupport::ReadBytes(target_), std::vector<uint8_t>{'k'});
    EXPECT_TRUE(std::filesystem::is_symlink(record_)) << "not set aside as if it were a record";
}

TEST_F(RecordFilesTest, ARecordThatCannotBeMadeOnAFullDiskSaysSoAndLeavesNoFile) {
    // The record is far larger than the limit: its temporary file fails part-way.
    const int status = testsupport::ExitStatusUnderFileSizeLimit(4096, [&] {
        PanelRecord record;
        if (record.OpenForPanel(record_, kPanel)) return 1;
        if (platform::LastFileProblem() != platform::FileProblem::DiskFull) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"target"});
}

}  // namespace
