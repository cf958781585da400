// The handover of a site as SiteFacts reads it: the card and the signatures at the top,
// the version the document shows and its label, the panel's agreement in its three cases
// (never written, the same as the panel's record, not the same with the items at the
// end), the parameters that differ from the factory values, and the changes since a label.

#include <functional>
#include <gtest/gtest.h>

#include "documents/diff.h"
#include "documents/handover_html.h"
#include "documents/image_fixture.h"
#include "documents/site_versions.h"
#include "download/panel_record.h"
#include "model/site_card.h"
#include "platform/system/gbk.h"

using namespace imagetest;
using documents::PanelAgreement;

namespace {

// Counts matches that don't overlap, because each search resumes what.size() characters after the
// last hit. The text looked for must therefore not be empty, or the search would never move on.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

constexpr int64_t kT0 = 1798989784000;
// Serves both as the panel the record is opened for and as the link of the write. The agreement
// sentence is later searched for this same text.
constexpr const char* kPanel = "udp 10.0.0.190:4017";

// Times are in milliseconds, so At(5) is kT0 + 300000. The page shows this author as
// 张工（wang@PC-01）, the name first and then the login and machine.
documents::VersionContext At(int minutes) { return {{"wang", "PC-01", "张工"}, kT0 + minutes * 60000}; }

class HandoverSiteTest : public ::testing::Test {
  public:
    // Must stay declared before site: members are initialised in the order of their declaration,
    // and site takes its folder from dir.
    testsupport::TempDir dir{"handover-site"};
    model::Site site{dir.Path().string()};
    void SetUp() override { testsupport::WriteBytes(site.Image(), FactoryImage()); }
    // Edits the image file directly and makes no version, so the history falls behind until a test
    // calls RecordVersion. The zone counts through all devices, eight to each: zone 9 is 1 * 8 +
    // 1, the second zone of device 1.
    void Rename(uint32_t zone, const char* name) {
        Bytes image = testsupport::ReadBytes(site.Image());
        Put(image, "ZONE-NAME", 0, zone, Gbk(platform::Utf8ToGbk(name)));
        testsupport::WriteBytes(site.Image(), image);
    }
    // The panel took the whole image as it is now.
    void WriteAll() {
        const Bytes image = testsupport::ReadBytes(site.Image());
        download::PanelRecord record;
        // A failed ASSERT leaves only this helper, not the test that called it. Such a test goes
        // on without a written record and fails at its check of the agreement.
        ASSERT_TRUE(record.OpenForPanel(site.Record(), kPanel, kT0));
        download::WriteEntry entry;
        entry.startMs = kT0;
        entry.link = kPanel;
        record.BeginWrite(entry);
        // One acceptance from offset 0 covers the whole image, so an image left alone afterwards
        // has no difference from the record.
        record.Accepted(0, image, kT0);
        record.EndWrite(download::WriteOutcome::Done, kT0 + 1000);
        record.Close();
    }
    // Reads the image again at each call. Facts gathered before a later edit would be laid beside
    // the newer image, so a test gathers them anew after it changes the file.
    std::string Page(const documents::HandoverFacts& facts) {
        return documents::HandoverHtml(documents::ImageView(testsupport::ReadBytes(site.Image())), facts, false);
    }
};

TEST_F(HandoverSiteTest, ThePanelSentenceInItsThreeCases) {
    struct Case {
        const char* what;
        // Takes the fixture as an argument, so the lambdas in the table need no capture and reach
        // its helpers through t.
        std::function<void(HandoverSiteTest&)> make;
        PanelAgreement agreement;
        size_t differences;
    } cases[] = {
        {"never written", [](HandoverSiteTest&) {}, PanelAgreement::NeverWritten, 0},
        {"written as it is", [](HandoverSiteTest& t) { t.WriteAll(); }, PanelAgreement::Same, 0},
        {"changed after the write",
         [](HandoverSiteTest& t) {
             // The write has to come first. The record then keeps the old name of zone 3 while the
             // image has the new one, which makes exactly one difference.
             t.WriteAll();
             t.Rename(3, "后门");
         },
         PanelAgreement::Differs, 1},
    };
    for (const Case& c : cases) {
        testsupport::TempDir fresh("handover-case");
        HandoverSiteTest& t = *this;
        // Points the fixture at a folder of this case's own. In a shared folder the record written
        // by the second case would still be there for the third.
        t.site = model::Site(fresh.Path().string());
        testsupport::WriteBytes(t.site.Image(), FactoryImage());
        c.make(t);
        const documents::HandoverFacts facts = documents::SiteFacts(t.site.Folder(), kT0, "3.0");
        EXPECT_EQ(c.agreement, facts.agreement) << c.what;
        EXPECT_EQ(c.differences, facts.panelDifferences.size()) << c.what;
        const std::string html = Page(facts);
        const std::string sentence = documents::AgreementSentence(facts);
        EXPECT_NE(std::string::npos, html.find(documents::EscapeHtml(sentence))) << c.what;
        // Looks for the sentence unescaped, unlike the check before it, so it also relies on these
        // sentences holding nothing that escaping would change.
        EXPECT_LT(html.find(sentence), html.find("<section>")) << "at the top: " << c.what;
        if (c.agreement == PanelAgreement::Differs) {
            EXPECT_NE(std::string::npos, sentence.find("共 1 项"));
            EXPECT_NE(std::string::npos, html.find("与主机不一致的项目（共 1 项）"));
            // find gives the first place of the line, so a copy of it above the closing section
            // would fail here.
            EXPECT_GT(html.find(facts.panelDifferences[0]), html.find("<section class=\"end\">"));
        }
        if (c.agreement == PanelAgreement::Same) {
            EXPECT_NE(std::string::npos, sentence.find(kPanel)) << sentence;
        }
    }
    // Facts left at their defaults read as never written, so facts that were not filled in cannot
    // claim an agreement.
    EXPECT_EQ("注意：主机尚未写入本文档中的配置", documents::AgreementSentence({}));
}

TEST_F(HandoverSiteTest, TheFirstPageHasTheCardTheSignaturesAndTheVersion) {
    model::SiteCard card;
    card.Set(model::CardField::Customer, "华联超市");
    // The angle brackets are there to show that card text is escaped: the page must hold
    // &lt;安防&gt; and not a tag.
    card.Set(model::CardField::Company, "<安防>公司");
    ASSERT_TRUE(model::WriteCard(site, card));
    // Makes version 1 from the image as it stands. The label on the next line is given by that
    // number, so the version has to exist first.
    documents::KeepCurrent(site, At(0));
    ASSERT_TRUE(documents::LabelVersion(site, 1, "交接").recorded);
    const documents::HandoverFacts facts = documents::SiteFacts(site.Folder(), kT0, "3.0");
    EXPECT_EQ(1, facts.siteVersion);
    const std::string html = Page(facts);
    // Where the first part begins. All that belongs to the top of the document has to be found at
    // a smaller offset.
    const size_t parts = html.find("<section>");
    for (const char* want : {"<td>华联超市</td>", "<td>&lt;安防&gt;公司</td>", "<th>安装单位签字</th>",
                             "<th>用户签字</th>", "<th>日期</th>", "第 1 版（标签：交接）"}) {
        const size_t at = html.find(want);
        EXPECT_NE(std::string::npos, at) << want;
        EXPECT_LT(at, parts) << "before the first part: " << want;
    }
    // Only two fields were set above, yet the heading of each field in the table is expected, so
    // an empty field keeps its row on the page.
    for (const model::CardFieldInfo& info : model::kCardFields) {
        EXPECT_NE(std::string::npos, html.find(std::string("<th>") + info.label + "</th>")) << info.label;
    }
    // An image changed since its newest version is no version of the history.
    Rename(0, "前门");
    // 0 stands for no version. Version 1 is still in the history, but its image has the old name
    // of zone 0.
    EXPECT_EQ(0, documents::SiteFacts(site.Folder(), kT0, "3.0").siteVersion);
}

// Keypads that own no device and phone numbers that are not set are counted, not listed.
TEST_F(HandoverSiteTest, KeypadsAndNumbersNotInUseAreCounted) {
    Bytes image = FactoryImage();
    // Row is the keypad and column the device, so keypad 0 now owns device 0 and the other
    // kKeypadCount - 1 keypads own none.
    Put(image, "ZDSB-KEYPAD", 0, 0, {1});
    Put(image, "TEL-NUM", 0, 0, Gbk("88001234"));
    testsupport::WriteBytes(site.Image(), image);
    const std::string html = Page(documents::SiteFacts(site.Folder(), kT0, "3.0"));
    ParamItem numbers;
    ASSERT_TRUE(LookupParam("TEL-NUM", numbers));
    EXPECT_NE(std::string::npos,
              html.find("另有 " + std::to_string(documents::kKeypadCount - 1) + " 个不管理设备的键盘未列出"));
    EXPECT_NE(std::string::npos, html.find("另有 " + std::to_string(numbers.cols - 1) + " 个未设置的号码未列出"));
    EXPECT_NE(std::string::npos, html.find("<td>88001234</td>"));
}

TEST_F(HandoverSiteTest, EndsWithWhatDiffersFromTheFactoryValues) {
    const std::string none = Page(documents::SiteFacts(site.Folder(), kT0, "3.0"));
    EXPECT_NE(std::string::npos, none.find("没有与出厂值不同的参数"));
    Rename(9, "仓库后门");
    const documents::HandoverFacts facts = documents::SiteFacts(site.Folder(), kT0, "3.0");
    // The factory image goes first because DiffLines writes the first image's value to the left of
    // the arrow and the second's to the right.
    EXPECT_EQ(documents::DiffLines(FactoryImage(), testsupport::ReadBytes(site.Image())), facts.factoryDifferences);
    ASSERT_EQ(1u, facts.factoryDifferences.size());
    const std::string html = Page(facts);
    EXPECT_GT(html.find(facts.factoryDifferences[0]), html.find("<h2>与出厂值不同的参数</h2>"));
    EXPECT_EQ(1u, Count(html, "<h2>与出厂值不同的参数</h2>"));

    // Devices in a row changed alike read as one line; a gap starts another.
    Bytes off = testsupport::ReadBytes(site.Image());
    // Device 4 keeps its attribute, which splits the four edits into 001-003 and 005. The zone
    // renamed above belongs to device 1 and is still renamed, and that must not keep device 1 out
    // of the joined line.
    for (uint32_t d : {1u, 2u, 3u, 5u}) Put(off, "ZDSB-ATTR", 0, d, {0});
    testsupport::WriteBytes(site.Image(), off);
    const std::string joined = Page(documents::SiteFacts(site.Folder(), kT0, "3.0"));
    EXPECT_EQ(1u, Count(joined, "<li>设备 001-003 属性: 1：模块 → 0：禁止</li>"));
    EXPECT_EQ(1u, Count(joined, "<li>设备 005 属性: 1：模块 → 0：禁止</li>"));
    EXPECT_EQ(0u, Count(joined, "<li>设备 002 属性"));
}

TEST_F(HandoverSiteTest, ChangesSinceALabelNameWhoAndWhen) {
    documents::KeepCurrent(site, At(0));
    documents::LabelVersion(site, 1, "交接");
    Rename(1, "前门");
    documents::RecordVersion(site, "保存 终端设备", std::nullopt, At(5));
    // With a label as fourth argument SiteFacts gives an optional, which is empty when the history
    // has no such label.
    const auto facts = documents::SiteFacts(site.Folder(), kT0, "3.0", "交接");
    ASSERT_TRUE(facts);
    ASSERT_TRUE(facts->since);
    EXPECT_EQ(1, facts->since->number);
    // Only the version made after the labelled one counts as later. This has to be an ASSERT,
    // since later[0] is read below.
    ASSERT_EQ(1u, facts->since->later.size());
    const std::string html = Page(*facts);
    const size_t head = html.find("自“交接”（第 1 版）以来的修改");
    ASSERT_NE(std::string::npos, head);
    // The search starts at the heading, so the same words higher up on the page are passed over.
    for (const std::string& want : {std::string("第 2 版"), std::string("张工（wang@PC-01）"),
                                    std::string("保存 终端设备"), facts->since->later[0].changes[0]}) {
        EXPECT_GT(html.find(want, head), head) << want;
    }
    EXPECT_FALSE(documents::SiteFacts(site.Folder(), kT0, "3.0", "验收")) << "no such label";
}

}  // namespace
