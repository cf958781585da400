// 应用模板 in 站点总览, end to end: a template site's items applied to the selected sites,
// how many parameters change in each shown before anything changes, a site another
// window holds left alone, then the offered changed-only write, which sends each panel
// (a simulated one over loopback UDP, written by the real command line) only the frames
// of the copied parameters.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/apply_template_dialog.h"
#include "app/item_boxes.h"
#include "app/site_lease.h"
#include "app/site_overview.h"
#include "app/site_overview_ids.h"
#include "model/param_map.h"
#include "office/site_fixture.h"
#include "office/site_template.h"
#include "panelsim/server.h"
#include "platform/headless/headless_backend.h"
#include "support/temp_dir.h"

using namespace officetest;
using download::WriteOutcome;
namespace fs = std::filesystem;
namespace ov = app::overview_ids;
namespace at = app::apply_template_ids;

namespace {

constexpr uint8_t kTemplateAddress[] = {10, 0, 0, 77};

int ItemCheck(const char* key) {
    for (size_t i = 0; i < std::size(app::kItemBoxes); ++i) {
        if (std::string_view(app::kItemBoxes[i].cliKey) == key)
            return at::kFirstItemCheck + static_cast<int>(i);
    }
    return 0;
}

// The frames of a write of all parameters that carry a byte of the parameter.
size_t FramesOf(const char* name) {
    model::ParamItem item;
    EXPECT_TRUE(model::LookupParam(name, item));
    const uint32_t first = item.address;
    const uint32_t end = item.address + model::TotalBytes(item);
    const auto plan = AllFrames();
    return static_cast<size_t>(std::count_if(plan.begin(), plan.end(), [&](const auto& f) {
        return f.address < end && f.address + f.length > first;
    }));
}

class ApplyTemplateTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::InstallBackend(&backend); }
    void TearDown() override { platform::InstallBackend(nullptr); }

    // A site written whole into its own simulated panel, whose record says so.
    std::string WrittenSite(const std::string& name) {
        const std::string site = (root.Path() / "sites" / name).string();
        MakeSite(site);
        panels.push_back(std::make_unique<panelsim::PanelSimServer>(panelsim::SimOptions{}));
        std::string error;
        const uint16_t port = panels.back()->StartUdp("127.0.0.1", 0, &error);
        EXPECT_NE(port, 0) << error;
        RecordWrite(site, "udp 127.0.0.1:" + std::to_string(port), AllFrames().size(),
                    WriteOutcome::Done);
        return site;
    }

    platform::HeadlessBackend backend{platform::HeadlessEventLoop::Clock::Real};
    testsupport::TempDir root;
    std::vector<std::unique_ptr<panelsim::PanelSimServer>> panels;
};

TEST_F(ApplyTemplateTest, TheItemsGoIntoTheSelectedSitesAndTheWriteSendsOnlyTheirFrames) {
    const std::string tpl = (root.Path() / "template").string();
    MakeSite(tpl);
    {
        model::ConfigImage image;
        ASSERT_TRUE(image.OpenWrite(ImageOf(tpl)));
        model::ParamItem item;
        ASSERT_TRUE(model::LookupParam("IP-ADDR", item));
        ASSERT_TRUE(image.WriteElement(item, 0, 0, kTemplateAddress));
        ASSERT_TRUE(model::LookupParam("EXIT-TIME", item));  // not among the items applied
        ASSERT_TRUE(image.WriteElement(item, 0, 0, std::vector<uint8_t>{0, 55}));
        ASSERT_TRUE(image.Close());
    }
    const std::vector<std::string> sites = {WrittenSite("a"), WrittenSite("b"), WrittenSite("c")};
    // Another PC's window has c open.
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    std::ofstream(fs::path(sites[2]) / app::kLeaseFileName, std::ios::binary)
        << app::LeaseText({"李工", "PC-机房", 4242, now, now});
    const std::vector<uint8_t> heldImage = ReadImage(sites[2]);

    app::SiteOverview overview((root.Path() / "sites").string(), 4, PANELCFG_CLI);
    overview.Create();
    ASSERT_TRUE(backend.Headless().RunUntil([&] { return !overview.Reading(); }, 60000));
    ASSERT_TRUE(overview.UserSelectRows(ov::kSiteList, {0, 1, 2}));

    backend.ExpectModal(app::ApplyTemplateDialog::kDialogId, [&](platform::Dialog& d) {
        ASSERT_TRUE(d.UserType(at::kTemplateEdit, tpl));
        ASSERT_TRUE(d.UserClick(ItemCheck("ip")));
        ASSERT_TRUE(d.UserClick(at::kPreviewButton));
        // How many change in each, before anything has.
        EXPECT_EQ(d.ListCell(at::kSiteList, 0, 1), "1");
        EXPECT_EQ(d.ListCell(at::kSiteList, 1, 1), "1");
        EXPECT_NE(d.ListCell(at::kSiteList, 2, 3).find("李工"), std::string::npos);
        EXPECT_NE(d.GetWindowText(at::kSummaryLabel).find("尚未改变"), std::string::npos);
        for (const std::string& s : sites) {
            EXPECT_TRUE(office::ReadTemplate(s).empty()) << "a count changes nothing";
        }
        backend.ExpectAnswer(true);
        ASSERT_TRUE(d.UserClick(at::kApplyButton));
    });
    ASSERT_TRUE(overview.UserClick(ov::kApplyTemplateButton));
    ASSERT_FALSE(backend.Questions().empty());
    EXPECT_EQ(backend.Questions().back(), app::WriteAfterTemplateQuestion(2));

    // The write the installer said yes to: the template's address, and only its frames.
    ASSERT_TRUE(backend.Headless().RunUntil([&] { return !overview.Writing(); }, 60000));
    model::ParamItem ip;
    ASSERT_TRUE(model::LookupParam("IP-ADDR", ip));
    for (size_t i = 0; i < 2; ++i) {
        const auto memory = panels[i]->Memory();
        EXPECT_TRUE(std::equal(std::begin(kTemplateAddress), std::end(kTemplateAddress),
                               memory.begin() + ip.address))
            << sites[i];
        EXPECT_EQ(panels[i]->GetCounters().stored, FramesOf("IP-ADDR")) << sites[i];
        const auto remembered = office::ReadTemplate(sites[i]);
        ASSERT_EQ(remembered.size(), 1u);
        EXPECT_EQ(remembered[0].item, "ip");
        EXPECT_EQ(remembered[0].source, tpl);
    }
    EXPECT_EQ(panels[2]->GetCounters().stored, 0u) << "the held site: nothing copied, nothing sent";
    EXPECT_EQ(ReadImage(sites[2]), heldImage);
    // The overview read the sites again: they match the template in its items.
    const int match =
        static_cast<int>(std::find(std::begin(office::kColumns), std::end(office::kColumns),
                                   office::Column::TemplateMatch) -
                         std::begin(office::kColumns));
    EXPECT_EQ(overview.ListCell(ov::kSiteList, 0, match), office::kMatchesTemplateText);
    // a drifts from the template in its items; read again, the overview says by how much.
    {
        model::ConfigImage image;
        ASSERT_TRUE(image.OpenWrite(ImageOf(sites[0])));
        ASSERT_TRUE(image.WriteElement(ip, 0, 0, std::vector<uint8_t>{10, 0, 0, 78}));
        ASSERT_TRUE(image.Close());
    }
    ASSERT_TRUE(overview.UserClick(ov::kRefreshButton));
    ASSERT_TRUE(backend.Headless().RunUntil([&] { return !overview.Reading(); }, 60000));
    EXPECT_EQ(overview.ListCell(ov::kSiteList, 0, match), office::DiffersFromTemplateText(1));
    EXPECT_EQ(overview.ListCell(ov::kSiteList, 1, match), office::kMatchesTemplateText);
}

}  // namespace
