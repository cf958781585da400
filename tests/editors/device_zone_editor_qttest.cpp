// The terminal device editor in real widgets: nothing clipped or overlapping, every
// Chinese caption drawable, and a screenshot to look at.

#include <QMessageBox>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "editors/device_zone_editor.h"
#include "editors/device_zone_editor_ids.h"
#include "editors/qt_fixture.h"
#include "platform/qt/qt_window_image.h"

namespace {

class DeviceZoneEditorWindow : public editors_testing::EditorWindowTest {};

TEST_F(DeviceZoneEditorWindow, DialogIsTidyAndSavesAScreenshot) {
    std::vector<std::string> problems;
    {
        editors::DeviceZoneEditor dlg;
        dlg.Create();  // loads device 0 from the factory image
        ASSERT_TRUE(dlg.IsOpen());
        problems = backend_->LayoutProblems(dlg);
        const std::string png = Shot("zdsb_dialog130.png");
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, png));
        EXPECT_TRUE(std::filesystem::exists(png));
        EXPECT_GT(std::filesystem::file_size(png), 0u);

        // A device with fewer zones shows the rest disabled; that view is checked too.
        ASSERT_TRUE(dlg.UserSelect(editors::device_zone_ids::kCountList, 2));
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, Shot("zdsb_dialog130_3zones.png")));
        dlg.EndDialog(platform::IDCANCEL);
    }
    for (const std::string& p : problems) ADD_FAILURE() << p;
}

// A bad save in real widgets: one box that names the zone and the link and what may be
// chosen, whole on the screen, and its picture for the documentation.
TEST_F(DeviceZoneEditorWindow, ARefusalNamesItsZoneAndLinkInOneBox) {
    namespace ids = editors::device_zone_ids;
    editors::DeviceZoneEditor dlg;
    dlg.Create();
    ASSERT_TRUE(dlg.UserType(ids::kZoneTypeFirst + 5, "无"));
    ASSERT_TRUE(dlg.UserType(ids::kZoneLinkControls[4][1], "128"));
    int boxes = 0;
    std::string text;
    const std::string png = Shot("zone_refusal.png");
    backend_->onMessageBox = [&](QMessageBox& box) {
        ++boxes;
        text = box.text().toStdString();
        platform::qtui::RenderWindow(box).image.save(QString::fromStdString(png));
        box.accept();
    };
    dlg.UserClick(ids::kSaveButton);
    backend_->onMessageBox = nullptr;
    EXPECT_EQ(1, boxes) << "one box for every refusal of the save";
    EXPECT_EQ(0u, text.find("防区类型错误! 防区6（可选：")) << text;
    EXPECT_NE(std::string::npos, text.find("联动设备错误! 防区5 2号联动（可选：")) << text;
    EXPECT_NE(std::string::npos, text.find("保留原值：")) << text;
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    dlg.EndDialog(platform::IDCANCEL);
}

}  // namespace
