// panelcfg-cli on a site that a window has open: the commands that change the site refuse
// with the window's sentence and exit 1, --force changes it all the same, the commands
// that only read go on, and a lease of the process that started the command line (a
// batch started from the window) counts as its own.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/site_lease.h"
#include "model/config_image.h"
#include "platform/system/process.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/utf8_path.h"

namespace {

namespace fs = std::filesystem;

int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CliLeaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A site with its image, made by the command line itself.
        ASSERT_EQ(0, Run({"defaults", "--yes"}).exitCode);
        image_ = ReadText(site_.Path() / model::kImageFileName);
        ASSERT_FALSE(image_.empty());
        std::ofstream(site_.Path() / "zones.csv") << "device,zone,name\n";
    }
    testsupport::Finished Run(std::vector<std::string> args) {
        args.insert(args.begin(), PANELCFG_CLI);
        testsupport::ProgramOptions o;
        o.dir = site_.Path();
        o.outputs = outputs_.Path();
        return testsupport::RunToEnd(args, o);
    }
    void Lease(const std::string& pc, unsigned long pid) {
        std::ofstream(site_.Path() / app::kLeaseFileName, std::ios::binary)
            << app::LeaseText({"李工", pc, pid, WallMs(), WallMs()});
    }
    bool ImageUnchanged() const { return ReadText(site_.Path() / model::kImageFileName) == image_; }

    testsupport::TempDir site_{"panelcfg_cli_lease"};
    testsupport::TempDir outputs_{"panelcfg_cli_lease_out"};
    std::string image_;
};

const std::vector<std::vector<std::string>> kSiteChangingCommands = {
    {"defaults", "--yes"},
    {"import-zones", "zones.csv"},
    {"forget-panel", "--yes"},
    {"write", "--all", "--udp", "127.0.0.1", "--dport", "9", "--sport", "0"},
};

TEST_F(CliLeaseTest, CommandsThatChangeASiteAWindowHoldsRefuseUnlessForced) {
    // Another PC's window, opened a moment ago.
    Lease("PC-机房", 4242);
    for (const auto& command : kSiteChangingCommands) {
        SCOPED_TRACE(command[0]);
        const testsupport::Finished refused = Run(command);
        EXPECT_EQ(1, refused.exitCode);
        EXPECT_NE(std::string::npos, refused.err.find("正由 李工（电脑 PC-机房，进程 4242）"))
            << refused.err;
        EXPECT_NE(std::string::npos, refused.err.find("--force")) << refused.err;
        EXPECT_TRUE(ImageUnchanged());
    }
    // Reading is no change.
    const testsupport::Finished report = Run({"export", "--format", "text"});
    EXPECT_EQ(0, report.exitCode) << report.err;
    EXPECT_FALSE(report.out.empty());

    const testsupport::Finished forced = Run({"defaults", "--yes", "--force"});
    EXPECT_EQ(0, forced.exitCode) << forced.err;
    // --force belongs to the commands that change a site.
    EXPECT_EQ(2, Run({"export", "--force"}).exitCode);
}

TEST_F(CliLeaseTest, TheLeaseOfTheProcessThatStartedItIsItsOwn) {
    Lease(platform::process::ComputerName(), static_cast<unsigned long>(::getpid()));
    const testsupport::Finished child = Run({"defaults", "--yes"});
    EXPECT_EQ(0, child.exitCode) << child.err;
}

}  // namespace
