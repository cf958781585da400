// A site's template: what it remembers for which items, and whether it still matches in
// those items, in the table's columns, before and after the site drifts.

#include "office/site_template.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/param_map.h"
#include "office/site_fixture.h"
#include "office/site_table.h"
#include "support/temp_dir.h"

using namespace office;
using namespace officetest;
namespace fs = std::filesystem;

namespace {

// The groups of the items used here, as the item table has them.
const download::GroupSet kIpGroups = download::GroupSetOf(std::vector<int>{11, 12});
const download::GroupSet kTimeGroups = download::GroupSetOf(std::vector<int>{8});

void Put(const std::string& site, const char* name, uint32_t row, std::vector<uint8_t> value) {
    model::ParamItem item;
    ASSERT_TRUE(model::LookupParam(name, item));
    model::ConfigImage image;
    ASSERT_TRUE(image.OpenWrite(ImageOf(site)));
    value.resize(item.elemSize, 0);
    ASSERT_TRUE(image.WriteElement(item, row, 0, value));
    ASSERT_TRUE(image.Close());
}

std::string Cell(const SiteStatus& s, Column c, const std::string& root) {
    const size_t at = static_cast<size_t>(std::find(std::begin(kColumns), std::end(kColumns), c) -
                                          std::begin(kColumns));
    return SiteCells(s, root).at(at);
}

class SiteTemplateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeSite(tpl);
        MakeSite(site);
    }
    testsupport::TempDir root{"site_template"};
    std::string tpl = (root.Path() / "template").string();
    std::string site = (root.Path() / "b").string();
};

TEST_F(SiteTemplateTest, ItemsRememberedAgainTakeTheNewSourceAndKeepTheirPlace) {
    EXPECT_TRUE(ReadTemplate(site).empty());
    EXPECT_FALSE(MatchTemplate(site));
    const TemplateItem first[] = {{"ip", kIpGroups, tpl}, {"kp-times", kTimeGroups, tpl}};
    ASSERT_TRUE(RememberTemplate(site, first));
    const TemplateItem again[] = {{"ip", kIpGroups, kFactoryTemplate}};
    ASSERT_TRUE(RememberTemplate(site, again));
    EXPECT_EQ(ReadTemplate(site), (std::vector<TemplateItem>{{"ip", kIpGroups, kFactoryTemplate},
                                                             {"kp-times", kTimeGroups, tpl}}));
}

TEST_F(SiteTemplateTest, TheColumnsSayWhetherTheSiteStillMatchesInTheTemplatesItems) {
    const TemplateItem items[] = {{"ip", kIpGroups, tpl}};
    ASSERT_TRUE(RememberTemplate(site, items));
    const std::string r = root.Path().string();
    SiteStatus s = ReadSite(site);
    EXPECT_EQ("template", Cell(s, Column::Template, r));
    EXPECT_EQ(kMatchesTemplateText, Cell(s, Column::TemplateMatch, r));

    // Outside the template's items a site may differ and still match.
    Put(site, "EXIT-TIME", 0, {0, 20});
    EXPECT_EQ(kMatchesTemplateText, Cell(ReadSite(site), Column::TemplateMatch, r));
    // Inside them it drifts, on either side.
    Put(site, "IP-ADDR", 0, {10, 0, 0, 9});
    Put(tpl, "GATE-ADDR", 0, {10, 0, 0, 1});
    s = ReadSite(site);
    ASSERT_TRUE(s.templateMatch);
    EXPECT_EQ(std::optional<size_t>(2), s.templateMatch->differences);
    EXPECT_EQ(DiffersFromTemplateText(2), Cell(s, Column::TemplateMatch, r));
    EXPECT_EQ("与模板不同 2 项", DiffersFromTemplateText(2));

    // A template that has gone is said to be unreadable, not matched.
    fs::remove_all(tpl);
    s = ReadSite(site);
    EXPECT_EQ(kTemplateUnreadableText, Cell(s, Column::TemplateMatch, r));
    EXPECT_FALSE(s.templateMatch->differences);
}

TEST_F(SiteTemplateTest, TheFactoryValuesAsATemplate) {
    const TemplateItem items[] = {{"kp-times", kTimeGroups, kFactoryTemplate}};
    ASSERT_TRUE(RememberTemplate(site, items));
    EXPECT_EQ(kFactoryTemplateText, Cell(ReadSite(site), Column::Template, ""));
    Put(site, "EXIT-TIME", 3, {0, 20});
    EXPECT_EQ(DiffersFromTemplateText(1), Cell(ReadSite(site), Column::TemplateMatch, ""));
}

}  // namespace
