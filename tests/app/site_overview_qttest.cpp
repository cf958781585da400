// 站点总览 in a real Qt window: its list view shows the sites under their headings, the
// window is laid out without clipping or overlap, and its screenshot is saved.

#include <filesystem>
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include "app/apply_template_dialog.h"
#include "app/item_boxes.h"
#include "app/site_overview.h"
#include "app/site_overview_ids.h"
#include "office/site_fixture.h"
#include "platform/qt/qt_backend.h"
#include "support/qt_backend_test.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace app;
using namespace app::overview_ids;
using namespace officetest;

namespace {

// Builds three sites on disk, lets SiteOverview read them under the Qt backend, then compares the
// real QTreeWidget with what the dialog reports through ListCell. The dialog serves as the
// reference, so the test catches rows, headings or a selection that do not reach the widget. The
// layout check and the screenshot come last, when the table is filled and a row is selected.
class SiteOverviewQtTest : public testsupport::QtBackendTest {};

TEST_F(SiteOverviewQtTest, TheListShowsTheSitesAndTheWindowIsTidy) {
    testsupport::TempDir root;
    const std::vector<std::pair<std::string, size_t>> sites = {
        {"北区/1号楼", AllFrames().size()},
        {"北区/2号楼", 3},
        {"南区/食堂及其后面的那座很长很长的仓库和它旁边的停车场的值班室", 0}};
    for (const auto& [name, accepted] : sites) {
        MakeSite(root / name);
        if (accepted != 0) {
            RecordWrite(
                root / name, "udp 10.0.0." + std::to_string(190 + accepted % 7) + ":4017", accepted,
                accepted == 3 ? download::WriteOutcome::Failed : download::WriteOutcome::Done);
        }
    }
    SiteOverview overview(root.Path().string(), 4, "");
    overview.Create();
    while (overview.Reading()) QTest::qWait(20);
    overview.UserSelectRows(kSiteList, {1});

    auto* list = backend_->ViewOf(overview)->findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(sites.size()));
    EXPECT_EQ(list->columnCount(), static_cast<int>(office::kColumnCount) + 1);
    EXPECT_EQ(list->headerItem()->text(0).toStdString(),
              office::ColumnTitle(office::Column::Folder));
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        EXPECT_EQ(list->topLevelItem(row)->text(0).toStdString(),
                  overview.ListCell(kSiteList, row, 0));
        EXPECT_EQ(list->topLevelItem(row)->isSelected(), row == 1);
    }
    // Every column in sight, the last (the batch's result) too: the widest give up room
    // and show their whole text in a tooltip.
    int right = 0;
    for (int col = 0; col < list->columnCount(); ++col) {
        if (col + 1 < list->columnCount()) right += list->columnWidth(col);
    }
    EXPECT_LT(right, list->viewport()->width()) << "the last column starts in sight";
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        for (int col = 0; col < list->columnCount(); ++col) {
            EXPECT_EQ(list->topLevelItem(row)->toolTip(col), list->topLevelItem(row)->text(col));
        }
    }
    // The order shows on its heading, and a click on another heading moves it there.
    EXPECT_TRUE(list->header()->isSortIndicatorShown());
    EXPECT_EQ(list->header()->sortIndicatorSection(), 0);
    const int job = static_cast<int>(office::Column::Job);
    overview.UserClickColumn(kSiteList, job);
    overview.UserClickColumn(kSiteList, job);
    EXPECT_EQ(list->header()->sortIndicatorSection(), job);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    overview.UserClickColumn(kSiteList, 0);
    overview.UserSelectRows(kSiteList, {1});
    for (const auto& p : backend_->LayoutProblems(overview)) ADD_FAILURE() << p;
    const std::string png =
        (fs::absolute(platform::ScreenshotDir()) / "site_overview.png").string();
    EXPECT_TRUE(backend_->SaveScreenshot(overview, png));
}

// 应用模板 after counting what a template's items would change in two sites: the window is
// tidy, and its picture is the one in docs/.
TEST_F(SiteOverviewQtTest, ApplyTemplateIsTidy) {
    testsupport::TempDir root;
    for (const char* name : {"模板", "北区/1号楼", "北区/2号楼"}) MakeSite(root / name);
    {
        model::ConfigImage image;
        ASSERT_TRUE(image.OpenWrite(ImageOf(root / "模板")));
        model::ParamItem item;
        ASSERT_TRUE(model::LookupParam("IP-ADDR", item));
        ASSERT_TRUE(image.WriteElement(item, 0, 0, std::vector<uint8_t>{10, 0, 0, 77}));
        ASSERT_TRUE(model::LookupParam("CENTER1-IP-ADDR", item));
        ASSERT_TRUE(image.WriteElement(item, 0, 0, std::vector<uint8_t>{10, 0, 0, 1}));
        ASSERT_TRUE(image.Close());
    }
    ApplyTemplateDialog dialog({root / "北区/1号楼", root / "北区/2号楼"}, root.Path().string());
    dialog.Create();
    dialog.UserType(apply_template_ids::kTemplateEdit, root / "模板");
    for (size_t i = 0; i < std::size(kItemBoxes); ++i) {
        if (std::string_view(kItemBoxes[i].cliKey) == "ip")
            dialog.UserClick(apply_template_ids::kFirstItemCheck + static_cast<int>(i));
    }
    ASSERT_TRUE(dialog.UserClick(apply_template_ids::kPreviewButton));
    EXPECT_EQ(dialog.ListCell(apply_template_ids::kSiteList, 0, 1), "2");
    for (const auto& p : backend_->LayoutProblems(dialog)) ADD_FAILURE() << p;
    const std::string png =
        (fs::absolute(platform::ScreenshotDir()) / "apply_template.png").string();
    EXPECT_TRUE(backend_->SaveScreenshot(dialog, png));
}

}  // namespace
