// The main window and its small dialogs in real Qt windows: laid out without clipping or
// overlap, Chinese text drawable, and a screenshot of each under the build tree.

#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "app/about_dlg.h"
#include "app/config_tool_dlg.h"
#include "platform/qt/qt_backend.h"
#include "support/qt_backend_test.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class MainWindowQtTest : public testsupport::QtBackendTest {
  protected:
    void SetUp() override {
        QtBackendTest::SetUp();
        shots = fs::absolute(platform::ScreenshotDir()).string();
        dir.Enter();
    }
    void Check(platform::Dialog& dlg, const std::string& name) {
        auto problems = backend_->LayoutProblems(dlg);
        for (const auto& p : problems) ADD_FAILURE() << name << ": " << p;
        std::string png = (fs::path(shots) / (name + ".png")).string();
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, png));
        EXPECT_GT(fs::file_size(png), 1000u);
    }

    testsupport::TempDir dir{"mainqt"};
    std::string shots;
};

TEST_F(MainWindowQtTest, MainWindowIsTidyInItsStartState) {
    CConfigToolDlg w;
    w.Create();
    Check(w, "main_window");
    EXPECT_TRUE(backend_->Messages().empty());
}

TEST_F(MainWindowQtTest, MainWindowIsTidyWhileLocked) {
    CConfigToolDlg w;
    w.Create();
    w.UserClick(1152);
    w.DisableMainControls();
    w.SetWindowText(1024, "06.0-->50");
    Check(w, "main_window_locked");
}

TEST_F(MainWindowQtTest, SmallDialogsAreTidy) {
    CAboutDlg about;
    about.Create();
    Check(about, "about_dialog");
    CDefaultCfgDlg confirm;
    confirm.Create();
    Check(confirm, "defaults_dialog");
}

}  // namespace
