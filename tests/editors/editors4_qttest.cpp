// The keypad, phone, printer and system editors as real windows: nothing overlaps, is cut
// off or lacks a glyph, and each leaves a screenshot for a person to look at.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "editors/keypad_dlg.h"
#include "editors/print_dlg.h"
#include "editors/qt_fixture.h"
#include "editors/system_dlg.h"
#include "editors/tel_dlg.h"

namespace {

class Editors4Window : public editors_testing::EditorWindowTest {
  protected:
    // dlg is already open.
    void Check(platform::Dialog& dlg, const std::string& png) {
        EXPECT_EQ(backend_->LayoutProblems(dlg), std::vector<std::string>{});
        const std::string path = Shot(png);
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, path)) << path;
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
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
