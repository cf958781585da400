// The report and the handover document that the window's 导出报告 and 导出交接文档 write,
// at a name someone else could have put something at: a link or another user's file is
// refused with a message that says why, and never written through.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "documents/handover_html.h"
#include "documents/image_fixture.h"
#include "documents/report.h"
#include "download/panel_record.h"
#include "platform/system/file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using namespace documents;
using platform::FileProblem;

class DocumentFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.Enter();
        testsupport::WriteBytes(model::kImageFileName, imagetest::FactoryImage());
        std::filesystem::create_directory("mine");
        testsupport::WriteBytes(target_, {'k'});
    }
    static ReportSource Source() {
        return {model::kImageFileName, download::PanelRecord::PathBeside(model::kImageFileName),
                "9.8.7", 1772600767890};
    }
    // Each document's writer: "" when written, otherwise the window's message.
    static std::string Write(bool report, const std::string& path) {
        return report ? WriteReport(Source(), path) : SaveHandover(path, "<html></html>");
    }

    const std::string target_ = "mine/target";

  private:
    testsupport::TempDir dir_{"document_files"};
};

TEST_F(DocumentFilesTest, ALinkAtTheDocumentsNameIsRefusedWithItsReason) {
    for (const bool report : {true, false}) {
        SCOPED_TRACE(report ? "report" : "handover");
        const std::string name = report ? "report.txt" : kHandoverFileName;
        ASSERT_EQ(::symlink(std::filesystem::absolute(target_).c_str(), name.c_str()), 0);
        const std::string message = Write(report, name);
        EXPECT_EQ(message, std::string(report ? "报告无法写入: " : "交接文档无法写入: ") + name +
                               "（" + platform::FileProblemReason(FileProblem::Link) + "）");
        EXPECT_EQ(testsupport::ReadBytes(target_), std::vector<uint8_t>{'k'});
    }
}

TEST_F(DocumentFilesTest, AnotherUsersFileAtTheDocumentsNameIsLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file another user owns";
    for (const bool report : {true, false}) {
        SCOPED_TRACE(report ? "report" : "handover");
        const std::string name = report ? "report.txt" : kHandoverFileName;
        testsupport::WriteBytes(name, {'o'});
        ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
        EXPECT_NE(Write(report, name).find(platform::FileProblemReason(FileProblem::Foreign)),
                  std::string::npos);
        EXPECT_EQ(testsupport::ReadBytes(name), std::vector<uint8_t>{'o'});
    }
}

}  // namespace
