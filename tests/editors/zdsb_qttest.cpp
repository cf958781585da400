// The terminal device editor in real widgets: nothing clipped or overlapping, every
// Chinese caption drawable, and a screenshot to look at.

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

#include <QApplication>

#include "editors/zdsb_dlg.h"
#include "model/factory_defaults.h"
#include "platform/qt/qt_backend.h"

namespace {

class ZdsbQtTest : public ::testing::Test {
  protected:
    // The process-wide application object, shared by every GUI test file; it lives to the
    // end of the process so no window outlives it.
    static void SetUpTestSuite() { platform::EnsureQtApplication(); }

    void SetUp() override {
        oldCwd_ = std::filesystem::current_path();
        char pattern[] = "/tmp/zdsb_qttest_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Screenshots outlive the test directory.
        shotDir_ = platform::ScreenshotDir();
        shotDir_ = std::filesystem::absolute(shotDir_).string();
        std::filesystem::current_path(dir_);
        ASSERT_EQ(CreateImageIfMissing(), ImageStatus::Ok);
        backend_ = std::make_unique<platform::QtBackend>();
        platform::InstallBackend(backend_.get());
    }

    void TearDown() override {
        platform::InstallBackend(nullptr);
        backend_.reset();
        std::filesystem::current_path(oldCwd_);
        std::filesystem::remove_all(dir_);
    }

    std::unique_ptr<platform::QtBackend> backend_;
    std::filesystem::path oldCwd_;
    std::filesystem::path dir_;
    std::string shotDir_;
};

TEST_F(ZdsbQtTest, DialogIsTidyAndSavesAScreenshot) {
    std::vector<std::string> problems;
    {
        CZdsbDlg dlg;
        dlg.Create();  // loads device 0 from the factory image
        ASSERT_TRUE(dlg.IsOpen());
        problems = backend_->LayoutProblems(dlg);
        const std::string png = shotDir_ + "/zdsb_dialog130.png";
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, png));
        EXPECT_TRUE(std::filesystem::exists(png));
        EXPECT_GT(std::filesystem::file_size(png), 0u);

        // A device with fewer zones shows the rest disabled; that view is checked too.
        ASSERT_TRUE(dlg.UserSelect(CZdsbDlg::kCountList, 2));
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, shotDir_ + "/zdsb_dialog130_3zones.png"));
        dlg.EndDialog(platform::IDCANCEL);
    }
    for (const std::string& p : problems) ADD_FAILURE() << p;
}

}  // namespace
