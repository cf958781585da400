// The files that hold a panel's codes (its passwords and user codes), as the tool makes
// them on POSIX under the usual permissive umask: the image, the panel record (a new one
// and one kept under its panel's name), the trace, the handover report and a site folder
// made by copying a site are readable by their owner only; a file that was there keeps
// the mode it had.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <sys/stat.h>

#include "app/record_actions.h"
#include "app/site.h"
#include "download/panel_record.h"
#include "link/trace_transport.h"
#include "model/factory_defaults.h"
#include "support/temp_dir.h"

namespace {

int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class FileModesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = ::umask(022);
        dir_.Enter();
    }
    void TearDown() override { ::umask(previous_); }

    testsupport::TempDir dir_{"file_modes"};
    mode_t previous_ = 0;
};

TEST_F(FileModesTest, ThePanelsFilesAreTheOwnersAlone) {
    ASSERT_EQ(model::ImageStatus::Ok, model::CreateImageIfMissing(model::kImageFileName));
    EXPECT_EQ(ModeOf(model::kImageFileName), 0600) << "image";

    download::PanelRecord record;
    ASSERT_TRUE(record.OpenForPanel("PanelCfgV20.panel", "udp 10.0.0.190:4017"));
    record.Close();
    EXPECT_EQ(ModeOf("PanelCfgV20.panel"), 0600) << "panel record";

    panel_link::TraceFile trace;
    ASSERT_TRUE(trace.Open("PanelCfgV20-trace.txt"));
    trace.Note("open udp 10.0.0.190:4017");
    trace.Close();
    EXPECT_EQ(ModeOf("PanelCfgV20-trace.txt"), 0600) << "trace";

    app::RecordActions actions;
    ASSERT_EQ(app::WriteReport(actions, app::kReportFileName), "");
    EXPECT_EQ(ModeOf(app::kReportFileName), 0600) << "report";

    ASSERT_EQ(app::CopySiteFiles(".", "copy/of/site"), "");
    EXPECT_EQ(ModeOf("copy"), 0700) << "site folder";
    EXPECT_EQ(ModeOf("copy/of/site"), 0700) << "site folder";
    EXPECT_EQ(ModeOf(std::string("copy/of/site/") + model::kImageFileName), 0600) << "copied image";
    EXPECT_FALSE(std::filesystem::exists("copy/of/site/PanelCfgV20.panel"))
        << "a copy is a new site: the record stays with the site that wrote the panel";
}

TEST_F(FileModesTest, AFileThatWasThereKeepsItsModeUnlessWiderThanTheOwners) {
    ASSERT_EQ(model::ImageStatus::Ok, model::CreateImageIfMissing(model::kImageFileName));
    ASSERT_EQ(::chmod(model::kImageFileName, 0640), 0);
    ASSERT_EQ(app::WriteReport(app::RecordActions(), app::kReportFileName), "");
    ASSERT_EQ(::chmod(app::kReportFileName, 0644), 0);

    ASSERT_EQ(app::WriteReport(app::RecordActions(), app::kReportFileName), "");
    EXPECT_EQ(ModeOf(app::kReportFileName), 0600)
        << "report written again: a mode wider than the owner's is not passed on to the codes";
    ASSERT_EQ(::chmod(app::kReportFileName, 0400), 0);
    ASSERT_EQ(app::WriteReport(app::RecordActions(), app::kReportFileName), "");
    EXPECT_EQ(ModeOf(app::kReportFileName), 0400) << "report written again: a narrower mode stays";

    // A record of another panel is kept under that panel's name, with its mode.
    download::PanelRecord record;
    ASSERT_TRUE(record.OpenForPanel("PanelCfgV20.panel", "udp 10.0.0.190:4017"));
    record.Close();
    ASSERT_EQ(::chmod("PanelCfgV20.panel", 0640), 0);
    ASSERT_TRUE(record.OpenForPanel("PanelCfgV20.panel", "serial COM1"));
    record.Close();
    EXPECT_EQ(ModeOf("PanelCfgV20.udp_10.0.0.190_4017.panel"), 0640) << "kept record";
    EXPECT_EQ(ModeOf("PanelCfgV20.panel"), 0600) << "new record";

    // Copying a site over the files of a folder that has them keeps their modes.
    ASSERT_TRUE(std::filesystem::create_directory("other"));
    ASSERT_EQ(app::CopySiteFiles(".", "other"), "");
    ASSERT_EQ(::chmod((std::string("other/") + model::kImageFileName).c_str(), 0664), 0);
    ASSERT_EQ(app::CopySiteFiles(".", "other"), "");
    EXPECT_EQ(ModeOf(std::string("other/") + model::kImageFileName), 0600)
        << "image copied over: its wider mode is not passed on";
    EXPECT_EQ(ModeOf(model::kImageFileName), 0640) << "image read";
}

}  // namespace
