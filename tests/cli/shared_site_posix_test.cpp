// panelcfg-cli in a site folder someone else can write: a link at the name of an export,
// report or handover is refused with its reason and never written through, and a FIFO
// at the panel record's name stops none of the commands that read the record.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "documents/handover_html.h"
#include "download/panel_record.h"
#include "model/config_image.h"
#include "platform/system/file.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Long enough for any command here under load; a command blocked on a FIFO never ends.
constexpr std::chrono::seconds kEnough{30};

// Runs the built program to its end with args behind its own path. Each call has its own outputs
// folder, which lives only as long as the call, so a test works from the returned status and text.
testsupport::Finished Cli(std::vector<std::string> args) {
    args.insert(args.begin(), PANELCFG_CLI);
    testsupport::TempDir outputs("cli-out");
    testsupport::ProgramOptions options;
    options.outputs = outputs.Path();
    return testsupport::RunToEnd(args, options, kEnough);
}

// Each test works inside its own temporary folder, with the site and the link's target in sibling
// folders. A failed reset in SetUp ends the test before its body runs.
class CliSharedSiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.Enter();
        fs::create_directory("site");
        fs::create_directory("mine");
        // One known byte: any write that followed a link here would change it.
        testsupport::WriteBytes(target_, {'k'});
        ASSERT_EQ(Cli({"--dir", "site", "defaults", "--yes"}).exitCode, 0);
    }

    const std::string target_ = "mine/target";

  private:
    testsupport::TempDir dir_{"cli-shared"};
};

TEST_F(CliSharedSiteTest, ALinkAtTheNameOfAnExportIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string name;  // in the site; -o names it from where the command is given
    };
    // The first case gives no -o, so it covers the default name inside the site; the others spell
    // out a path from the current folder.
    const Case cases[] = {
        {"handover page", {"export", "--format", "html"}, documents::kHandoverFileName},
        {"report", {"export", "--format", "text", "-o", "site/report.txt"}, "report.txt"},
        {"zone table", {"export", "--format", "csv", "-o", "site/zones.csv"}, "zones.csv"},
        {"json", {"export", "--format", "json", "-o", "site/all.json"}, "all.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path name = fs::path("site") / c.name;
        // A relative link target is resolved from the link's own folder, so "mine/target" would be
        // looked for as site/mine/target. The absolute path makes the link reach the real file.
        fs::create_symlink(fs::absolute(target_), name);
        std::vector<std::string> args = {"--dir", "site"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto o = Cli(args);
        EXPECT_EQ(o.exitCode, 1) << o.err;
        // Exit status 1 alone could come from another failure, so the reason must be in the error
        // text too.
        EXPECT_NE(o.err.find(platform::FileProblemReason(platform::FileProblem::Link)),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(testsupport::ReadBytes(target_), std::vector<uint8_t>{'k'});
        // The link still being there shows that the export did not swap it for a file of its own
        // either.
        EXPECT_TRUE(fs::is_symlink(name));
    }
}

TEST_F(CliSharedSiteTest, APlantedWideHandoverIsReplacedByAnOwnerOnlyOne) {
    const std::string name = std::string("site/") + documents::kHandoverFileName;
    testsupport::WriteBytes(name, {'x'});
    // The umask can narrow the mode of a newly made file, but not chmod's. Opening an existing
    // file keeps its mode, so merely rewriting this one would leave it 0666.
    ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
    const auto o = Cli({"--dir", "site", "export", "--format", "html", "--show-passwords"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits: 0100600 becomes
    // 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(CliSharedSiteTest, AFifoAtTheRecordsOrTheImagesNameStopsNoCommandThatReadsIt) {
    const std::vector<std::vector<std::string>> commands = {
        {"--dir", "site", "export"},
        {"--dir", "site", "export", "--format", "text"},
        {"--dir", "site", "export", "--format", "html", "-o", "../page.html"},
        {"sites", "."},
        {"--dir", "site", "forget-panel", "--yes", "--udp", "127.0.0.1", "--dport", "4017"},
        {"diff", "site/PanelCfgV20.panel", "site"},
        {"diff", "site", "site/PanelCfgV20.panel"},
    };
    const std::string image = std::string("site/") + model::kImageFileName;
    for (const std::string& name : {download::PanelRecord::PathBeside(image), image}) {
        SCOPED_TRACE(name);
        // mkfifo fails on a name already taken, while remove accepts one that does not exist.
        fs::remove(name);
        ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
        for (const auto& args : commands) {
            std::string line;
            for (const std::string& a : args) line += a + " ";
            SCOPED_TRACE(line);
            const auto o = Cli(args);
            // Any status of the command's own passes, a refusal included; only being cut off at
            // the time limit fails.
            EXPECT_NE(o.exitCode, -1) << "ended by itself";
        }
        struct stat st {};
        // lstat looks at the name itself without opening it, so it cannot block on the FIFO.
        ASSERT_EQ(::lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "never replaced";
        fs::remove(name);
        // The reset puts a regular image back, so the next round starts from a whole site.
        ASSERT_EQ(Cli({"--dir", "site", "defaults", "--yes"}).exitCode, 0);
    }
}

TEST_F(CliSharedSiteTest, AFifoGivenToDiffIsRefusedAtOnceSayingWhy) {
    ASSERT_EQ(::mkfifo("pipe", 0666), 0);
    // Both orders, as either side of the comparison may be the FIFO.
    for (const auto& args : {std::vector<std::string>{"diff", "pipe", "site"},
                             std::vector<std::string>{"diff", "site", "pipe"}}) {
        const auto o = Cli(args);
        EXPECT_EQ(o.exitCode, 2) << o.err;
        EXPECT_NE(o.err.find(platform::FileProblemReason(platform::FileProblem::NotRegular)),
                  std::string::npos)
            << o.err;
    }
}

}  // namespace
