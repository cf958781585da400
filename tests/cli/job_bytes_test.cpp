// panelcfg-cli write as a process, with an image it cannot read whole: cut short (as a
// failed copy or a full disk leaves it) or failing to read (EIO, injected by strace). The
// write is refused with its sentence before a frame goes out, whole or changed-only, and
// neither the panel nor its record changes.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "download/e2e_fixture.h"
#include "download/frame_plan.h"
#include "download/job_cursor.h"
#include "model/factory_defaults.h"
#include "panelsim/server.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

using namespace model;
using namespace download;

namespace {

using e2e::Bytes;
namespace fs = std::filesystem;

constexpr const char* kRecordName = "PanelCfgV20.panel";

// Where the last parameter of a write of all parameters ends.
size_t AllParametersEnd() {
    size_t end = 0;
    for (const PlannedFrame& f : PlanFrames(AllParameterGroups())) {
        end = std::max<size_t>(end, f.address + f.length);
    }
    return end;
}

class CliJobBytesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.Enter();
        sim_ = std::make_unique<panelsim::PanelSimServer>();
        std::string error;
        port_ = sim_->StartUdp("127.0.0.1", 0, &error);
        ASSERT_NE(port_, 0) << error;
        // A panel that holds the site's image, and a record that knows it: what a bad read
        // would erase is there to be erased.
        e2e::WritePatternImage();
        image_ = e2e::ReadFileBytes(kImageFileName);
        const testsupport::Finished whole = Write("--all");
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
    }
    void TearDown() override {
        if (sim_) sim_->Stop();
    }

    testsupport::Finished Write(const std::string& job, std::vector<std::string> prefix = {}) {
        const bool traced = !prefix.empty();
        std::vector<std::string> argv = std::move(prefix);
        for (std::string a :
             {std::string(PANELCFG_CLI), std::string("write"), job, std::string("--udp"),
              std::string("127.0.0.1"), std::string("--dport"), std::to_string(port_),
              std::string("--sport"), std::string("0")}) {
            argv.push_back(a);
        }
        testsupport::ProgramOptions options;
        options.outputs = fs::current_path();
        // LeakSanitizer cannot work under a tracer: a traced sanitized build checks the
        // rest without it.
        if (traced) options.env = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
        return testsupport::RunToEnd(argv, options, std::chrono::seconds(120));
    }

    // Runs the write and checks that it was refused with the sentence and changed nothing.
    void ExpectRefused(const std::string& job, const std::string& sentence,
                       std::vector<std::string> prefix = {}) {
        SCOPED_TRACE(job);
        const uint64_t frames = sim_->GetCounters().frames;
        const Bytes memory = sim_->Memory();
        const Bytes record = e2e::ReadFileBytes(kRecordName);
        const testsupport::Finished refused = Write(job, std::move(prefix));
        EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
        EXPECT_NE(refused.err.find(sentence), std::string::npos) << refused.err;
        EXPECT_EQ((refused.out + refused.err).find("写完成!"), std::string::npos);
        EXPECT_EQ(sim_->GetCounters().frames, frames) << "no frame went out";
        EXPECT_TRUE(sim_->Memory() == memory) << "the panel holds what it held";
        EXPECT_TRUE(e2e::ReadFileBytes(kRecordName) == record) << "the record is unchanged";
    }

    Bytes image_;

  private:
    testsupport::TempDir dir_{"panelcfg_cli_jobbytes"};
    ScopedEnv accessCode_{"PANEL_ACCESS_CODE", std::nullopt};
    std::unique_ptr<panelsim::PanelSimServer> sim_;
    uint16_t port_ = 0;
};

TEST_F(CliJobBytesTest, AnImageCutShortIsRefusedWithNothingSent) {
    const size_t end = AllParametersEnd();
    ASSERT_GE(image_.size(), end);
    for (const size_t length : {size_t{0}, size_t{100}, end - 1}) {
        SCOPED_TRACE(std::to_string(length) + " bytes");
        const Bytes cut(image_.begin(), image_.begin() + static_cast<long>(length));
        e2e::WriteFileBytes(kImageFileName, cut);
        for (const char* job : {"--all", "--changed"}) {
            ExpectRefused(job, CutShortImageMessage(length, end));
        }
        EXPECT_TRUE(e2e::ReadFileBytes(kImageFileName) == cut) << "the image is left as it is";
    }
}

// Every read of the image fails as a failing disk's does. strace injects the error into the
// tool's own reads of the image and no other file's.
TEST_F(CliJobBytesTest, AnImageThatFailsToReadIsRefusedWithNothingSent) {
    const std::string strace = testsupport::FindProgram("strace");
    if (strace.empty()) GTEST_SKIP() << "needs strace to inject a read error";
    testsupport::ProgramOptions quiet;
    if (testsupport::RunToEnd({strace, "-o", "/dev/null", "true"}, quiet).exitCode != 0) {
        GTEST_SKIP() << "needs strace to be allowed to trace a child (ptrace)";
    }
    const std::vector<std::string> failingReads = {strace, "-f",
                                                   "-o",   "/dev/null",
                                                   "-P",   kImageFileName,
                                                   "-e",   "trace=read,pread64",
                                                   "-e",   "inject=read,pread64:error=EIO"};
    for (const char* job : {"--all", "--changed"}) {
        ExpectRefused(job, ImageStatusMessage(ImageStatus::IoFailed), failingReads);
    }
}

}  // namespace
