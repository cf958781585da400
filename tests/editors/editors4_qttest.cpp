// The keypad, phone, printer and system editors as real windows: nothing overlaps, is cut
// off or lacks a glyph, and each leaves a screenshot for a person to look at.

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <unistd.h>

#include "editors/keypad_dlg.h"
#include "editors/print_dlg.h"
#include "editors/system_dlg.h"
#include "editors/tel_dlg.h"
#include "model/factory_defaults.h"
#include "platform/qt/qt_backend.h"

namespace {

class Editors4Window : public ::testing::Test {
  protected:
    // The process-wide application object, shared by every GUI test file; it lives to the
    // end of the process so no window outlives it.
    static void SetUpTestSuite() { platform::EnsureQtApplication(); }

    void SetUp() override {
        oldCwd_ = std::filesystem::current_path();
        // Screenshots go where the tool's own directory says, not into the temporary one.
        shots_ = std::filesystem::absolute(platform::ScreenshotDir());
        std::string tmpl = (std::filesystem::temp_directory_path() / "editors4-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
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

    // dlg is already open.
    void Check(platform::Dialog& dlg, const std::string& png) {
        EXPECT_EQ(backend_->LayoutProblems(dlg), std::vector<std::string>{});
        std::string path = (shots_ / png).string();
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, path)) << path;
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }

    std::unique_ptr<platform::QtBackend> backend_;

  private:
    std::filesystem::path oldCwd_;
    std::filesystem::path dir_;
    std::filesystem::path shots_;
};

TEST_F(Editors4Window, KeypadEditorIsTidy) {
    CKeypadDlg dlg;
    dlg.Create();
    Check(dlg, "dlg132_keypad.png");
}

TEST_F(Editors4Window, KeypadEditorWithDevicesTickedIsTidy) {
    CKeypadDlg dlg;
    dlg.Create();
    dlg.UserSelect(CKeypadDlg::kDeviceCount, 24);
    dlg.SetCheck(CKeypadDlg::DeviceCheckId(127), true);
    Check(dlg, "dlg132_keypad_devices.png");
}

TEST_F(Editors4Window, PhoneEditorIsTidy) {
    CTelDlg dlg;
    dlg.Create();
    Check(dlg, "dlg134_tel.png");
}

TEST_F(Editors4Window, PrinterEditorIsTidy) {
    CPrintDlg dlg;
    dlg.Create();
    Check(dlg, "dlg136_print.png");
}

TEST_F(Editors4Window, SystemEditorIsTidy) {
    CSystemDlg dlg;
    dlg.Create();
    Check(dlg, "dlg137_system.png");
}

}  // namespace
