// The table's card and history columns: the customer of each site's card and its last
// change (when and who), a damaged history said without being moved, and the search
// that keeps the sites whose cells hold a text.

#include <gtest/gtest.h>

#include "model/factory_defaults.h"
#include "model/site_card.h"
#include "model/site_history.h"
#include "office/site_table.h"
#include "platform/system/direct_file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace office;

namespace {

constexpr int64_t kWhen = 1798989784000;

std::string Cell(const SiteStatus& s, Column c) { return SiteCells(s, "")[static_cast<size_t>(c)]; }

TEST(SiteCardColumnsTest, ShowTheCustomerAndTheLastChangeAndSearchThem) {
    testsupport::TempDir dir("card-columns");
    const model::Site site(dir.Path().string());
    ASSERT_EQ(model::ImageStatus::Ok, model::CreateImageIfMissing(site.Image()));
    model::SiteCard card;
    card.Set(model::CardField::Customer, "华联超市");
    ASSERT_TRUE(model::WriteCard(site, card));
    model::SiteHistory history;
    model::HistoryVersion meta;
    meta.timeMs = kWhen;
    meta.author = {"wang", "PC-01", "张工"};
    history.Add(testsupport::ReadBytes(site.Image()), meta);
    ASSERT_TRUE(model::SaveHistory(site, history));

    const SiteStatus s = ReadSite(site.Folder());
    EXPECT_EQ("华联超市", Cell(s, Column::Customer));
    EXPECT_EQ(download::WriteTimeText(kWhen) + " 张工（wang@PC-01）", Cell(s, Column::LastChange));
    EXPECT_STREQ("用户名称", ColumnTitle(Column::Customer));
    EXPECT_STREQ("last_change", ColumnKey(Column::LastChange));
    for (const char* found : {"华联", "张工", ""}) EXPECT_TRUE(SiteMatches(s, "", found)) << found;
    EXPECT_FALSE(SiteMatches(s, "", "百货大楼"));

    // A site without card or history has the two cells empty and sorts first by change.
    testsupport::TempDir bare("card-columns-bare");
    ASSERT_EQ(model::ImageStatus::Ok, model::CreateImageIfMissing(model::Site(bare.Path().string()).Image()));
    const SiteStatus none = ReadSite(bare.Path().string());
    EXPECT_EQ("", Cell(none, Column::Customer));
    EXPECT_EQ("", Cell(none, Column::LastChange));
    EXPECT_TRUE(SiteLess(none, s, Column::LastChange));
}

TEST(SiteCardColumnsTest, ADamagedHistoryIsSaidAndLeftWhereItIs) {
    testsupport::TempDir dir("card-columns");
    const model::Site site(dir.Path().string());
    ASSERT_EQ(model::ImageStatus::Ok, model::CreateImageIfMissing(site.Image()));
    testsupport::WriteBytes(model::HistoryPath(site), {'x', 'y'});
    const SiteStatus s = ReadSite(site.Folder());
    EXPECT_NE(std::string::npos, s.problem.find("站点历史已损坏"));
    EXPECT_TRUE(platform::FileExists(model::HistoryPath(site))) << "a reader moves nothing";
}

}  // namespace
