// The terminal device editor in real widgets: nothing clipped or overlapping, every
// Chinese caption drawable, and a screenshot to look at.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "editors/device_zone_editor.h"
#include "editors/device_zone_editor_ids.h"
#include "editors/qt_fixture.h"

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

}  // namespace
