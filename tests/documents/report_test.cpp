// The handover report: it starts with the site's folder, the panel its record names, the
// time and the tool's version, and a file written is exactly the report made.

#include "documents/report.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "documents/diff.h"
#include "documents/document_file.h"
#include "documents/document_file_test.h"
#include "documents/image_fixture.h"
#include "documents/utf8.h"
#include "download/panel_record.h"
#include "link/trace_transport.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "platform/system/wall_clock.h"

namespace {

using namespace imagetest;
using namespace documents;
namespace fs = std::filesystem;

// A site folder with the factory image, entered for the test.
class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.Enter();
        testsupport::WriteBytes(kImageFileName, FactoryImage());
    }
    static ReportSource Source() {
        // 2026-03-04 05:06:07.890 UTC; the report shows local time as the trace does.
        return {kImageFileName, download::PanelRecord::PathBeside(kImageFileName), "9.8.7",
                1772600767890};
    }
    static std::string Header(const std::string& panel) {
        return std::string(kUtf8Bom) + "站点: " + fs::current_path().string() + "\n主机: " + panel +
               "\n时间: " + platform::LocalTimeText(Source().wallMs, platform::TimeFormat::Second) +
               "\n版本: panelcfg 9.8.7\n\n";
    }
    testsupport::TempDir dir_{"report"};
};

// SetUp writes the image but no panel record, so the header's panel line and the record part each
// fall back to a fixed text.
TEST_F(ReportTest, SiteNeverWrittenSaysSoInTheHeaderAndTheRecordPart) {
    const std::optional<std::string> report = MakeReport(Source(), ReportFormat::Text);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->starts_with(Header(kNeverWritten) + "【终端设备】\n"))
        << report->substr(0, 300);
    EXPECT_NE(report->find(std::string("【主机记录】\n  ") + kNoRecordMessage + "\n"),
              std::string::npos);
    EXPECT_EQ(report->find("735982"), std::string::npos) << "passwords stay masked";
}

TEST_F(ReportTest, HeaderNamesThePanelTheRecordNames) {
    {
        download::PanelRecord record;
        ASSERT_TRUE(record.OpenForPanel(Source().recordPath, "udp 10.0.0.190:4017"));
        // Closed before MakeReport goes to the same path, so that the report does not meet a
        // record still held open.
        record.Close();
    }
    const std::optional<std::string> report = MakeReport(Source(), ReportFormat::Text);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->starts_with(Header("udp 10.0.0.190:4017"))) << report->substr(0, 300);
    EXPECT_NE(report->find("【与主机记录比较】"), std::string::npos);
}

// In the system's line ends (CRLF on Windows), and nothing else changed.
TEST_F(ReportTest, FileHoldsExactlyTheReport) {
    ASSERT_EQ(WriteReport(Source(), "report.txt"), "");
    const Bytes written = testsupport::ReadBytes("report.txt");
    EXPECT_EQ(std::string(written.begin(), written.end()),
              WithLineEnds(MakeReport(Source(), ReportFormat::Text).value_or("(none)"),
                           doctest::kSystemLineEnd));
}

TEST_F(ReportTest, UnreadableImageWritesNoReport) {
    fs::remove(kImageFileName);
    EXPECT_FALSE(MakeReport(Source(), ReportFormat::Text));
    EXPECT_EQ(WriteReport(Source(), "report.txt"),
              std::string("配置文件无法读取: ") + kImageFileName);
    // A failed report leaves no empty file behind; the reason is in the string WriteReport
    // returns, which is empty on success.
    EXPECT_FALSE(fs::exists("report.txt"));
}

}  // namespace
