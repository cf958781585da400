// 防区总表 and the consistency list as real Qt windows: they fit a 1366 x 768 screen with a
// panel, nothing in them is cut off or lies on something else, the grid shows every zone
// and a selection made in the window reaches the dialog; the pictures go to the
// screenshot folder.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <QTreeWidget>

#include "app/consistency_list.h"
#include "app/site_consistency.h"
#include "app/zone_grid.h"
#include "documents/image_fixture.h"
#include "editors/qt_fixture.h"
#include "platform/qt/qt_dialog_view.h"

namespace {

namespace fs = std::filesystem;
namespace gid = app::zone_grid_ids;

const QSize kSmallScreenWorkArea(1366, 728);

class ZoneGridQtTest : public editors_testing::EditorWindowTest {
  protected:
    void ExpectFitsAndTidy(platform::Dialog& dlg, const std::string& png) {
        const QWidget* view = backend_->ViewOf(dlg);
        ASSERT_NE(view, nullptr);
        EXPECT_LE(view->frameGeometry().width(), kSmallScreenWorkArea.width());
        EXPECT_LE(view->frameGeometry().height(), kSmallScreenWorkArea.height());
        EXPECT_EQ(backend_->LayoutProblems(dlg), std::vector<std::string>{});
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, Shot(png)));
    }
};

TEST_F(ZoneGridQtTest, TheGridFitsShowsEveryZoneAndTakesASelection) {
    backend_->SetWorkArea(kSmallScreenWorkArea);
    app::ZoneGrid grid;
    grid.Create();
    auto* list = backend_->ViewOf(grid)->findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->topLevelItemCount(), app::ZoneGrid::kZoneRows);
    EXPECT_EQ(list->columnCount(), gid::kColumnCount);
    // A click in the window selects the row in the dialog, and the fields show its zone.
    list->topLevelItem(11)->setSelected(true);
    EXPECT_EQ(grid.ListSelection(gid::kGrid), std::vector<int>{11});
    EXPECT_EQ(grid.GetWindowText(gid::kNameEdit), grid.ListCell(gid::kGrid, 11, gid::kNameColumn));
    ExpectFitsAndTidy(grid, "zone_grid.png");
}

TEST_F(ZoneGridQtTest, TheConsistencyListFitsAndIsTidy) {
    backend_->SetWorkArea(kSmallScreenWorkArea);
    // A site with a finding of each kind the image can have.
    imagetest::Bytes image = imagetest::FactoryImage();
    imagetest::Put(image, "ZONE-LD", 2, imagetest::ZoneCol(3, 1), {4, 65});
    imagetest::Put(image, "ZDSB-ATTR", 0, 70, {0});
    imagetest::Put(image, "ZONE-LD", 1, imagetest::ZoneCol(12, 0), {70, 5});
    imagetest::Put(image, "ZDSB-KEYPAD", 0, 5, {1});
    imagetest::Put(image, "IP-ADDR", 0, 0, {192, 168, 1, 10});
    imagetest::Put(image, "GATE-ADDR", 0, 0, {192, 168, 2, 1});
    imagetest::Put(image, "ZONE-SORT", 0, imagetest::ZoneCol(9, 4), {254});
    testsupport::WriteBytes(kImageFileName, image);
    app::ConsistencyList list(
        true, [] { return app::CheckSite(model::Site(fs::current_path().string()), {}, {}, ""); },
        {});
    list.Create();
    EXPECT_EQ(list.Findings().size(), 5u);
    ExpectFitsAndTidy(list, "consistency_list.png");
}

}  // namespace
