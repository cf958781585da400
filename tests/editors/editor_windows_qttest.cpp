// The keypad, phone, printer and system editors as real windows: nothing overlaps, is cut
// off or lacks a glyph, and each leaves a screenshot for a person to look at.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "editors/keypad_editor.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/qt_fixture.h"
#include "editors/system_editor.h"

namespace {

class EditorWindow : public editors_testing::EditorWindowTest {
  protected:
    // dlg is already open.
    void Check(platform::Dialog& dlg, const std::string& png) {
        EXPECT_EQ(backend_->LayoutProblems(dlg), std::vector<std::string>{});
        const std::string path = Shot(png);
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, path)) << path;
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
};

TEST_F(EditorWindow, KeypadEditorIsTidy) {
    editors::KeypadEditor dlg;
    dlg.Create();
    Check(dlg, "dlg132_keypad.png");
}

TEST_F(EditorWindow, KeypadEditorWithDevicesTickedIsTidy) {
    editors::KeypadEditor dlg;
    dlg.Create();
    dlg.UserSelect(editors::keypad_ids::kDeviceCount, 24);
    dlg.SetCheck(editors::keypad_ids::DeviceCheckId(127), true);
    Check(dlg, "dlg132_keypad_devices.png");
}

TEST_F(EditorWindow, PhoneEditorIsTidy) {
    editors::PhoneReportEditor dlg;
    dlg.Create();
    Check(dlg, "dlg134_tel.png");
}

TEST_F(EditorWindow, PrinterEditorIsTidy) {
    editors::PrinterEditor dlg;
    dlg.Create();
    Check(dlg, "dlg136_print.png");
}

TEST_F(EditorWindow, SystemEditorIsTidy) {
    editors::SystemEditor dlg;
    dlg.Create();
    Check(dlg, "dlg137_system.png");
}

}  // namespace
