// "导出交接文档" as an installer uses it after writing a panel: the folder chooser opens in
// the site, the codes are in the page only after a yes, the page names the panel and the
// write just made, and it is readable by its owner only.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <sys/stat.h>

#include "app/handover_action.h"
#include "app/site.h"
#include "documents/handover_html.h"
#include "documents/param_text.h"
#include "documents/site_versions.h"
#include "download/e2e_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Drives the handover button of the main window against a simulated panel and reads back the page
// it saves. A test that needs a write first starts the panel, opens the window, starts the UDP
// link and runs a job, in that order. The file name and the answer to the passwords question are
// queued on the backend before the click, because the click runs the whole action. What follows is
// checked from the message box, the saved file and the site's history.
class HandoverWindowTest : public e2e::MainWindowE2e {
  protected:
    std::string Written(const std::string& path) const {
        // Taken as raw bytes, so the UTF-8 literals of the tests can be searched for directly.
        const e2e::Bytes bytes = e2e::ReadFileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // A folder apart from the site, so a file found here can only have come from the path that was
    // chosen.
    testsupport::TempDir elsewhere_{"handover-out"};
};

TEST_F(HandoverWindowTest, SavesThePageOfTheWrittenSiteWhereChosen) {
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    ASSERT_TRUE(RunJob(e2e::kWriteBootButton));

    // Saved under a name of the installer's own, away from the site.
    const std::string path = elsewhere_ / "三号楼交接.html";
    backend->ExpectFile(path);
    // The no keeps the codes out of the page; the masked cell looked for at the end of this test
    // depends on it.
    backend->ExpectAnswer(false);
    ASSERT_TRUE(dlg->UserClick(app::mainwin::kHandoverButton));
    // Stops here when no chooser was opened, as back() on an empty list is undefined.
    ASSERT_FALSE(backend->Choosers().empty());
    const auto& chooser = backend->Choosers().back();
    EXPECT_FALSE(chooser.folder);
    EXPECT_EQ(chooser.title, app::kHandoverSaveTitle);
    EXPECT_EQ(chooser.startDir, app::CurrentSite());
    EXPECT_EQ(chooser.suggestedName, documents::kHandoverFileName);
    EXPECT_EQ(chooser.pattern, app::kHandoverPattern);
    EXPECT_EQ(backend->Questions().back(), app::kHandoverPasswordsQuestion);

    EXPECT_EQ(LastBox(), "交接文档已保存到 " + path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps the nine permission bits and drops the file type, leaving read and write for
    // the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string html = Written(path);
    for (const std::string& want :
         {"<td>" + app::CurrentSite() + "</td>",
          "<td>udp 127.0.0.1:" + std::to_string(port) + "</td>", std::string("引导文件　完成")}) {
        EXPECT_NE(html.find(want), std::string::npos) << want;
    }
    EXPECT_NE(html.find(std::string("<td>") + documents::kMaskedPassword + "</td>"),
              std::string::npos);
}

// A write is noted on the version it wrote, and the handover says the panel holds it.
TEST_F(HandoverWindowTest, AWriteIsNotedOnItsVersionAndThePageSaysThePanelHoldsIt) {
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    ASSERT_TRUE(RunJob(e2e::kWriteAllButton));
    const model::Site site(app::CurrentSite());
    const documents::HistoryRead read = documents::ReadHistory(site);
    // Must stop the test on an empty history, because the next line dereferences the newest
    // version.
    ASSERT_FALSE(read.history.Empty());
    const model::HistoryVersion& newest = *read.history.Newest();
    ASSERT_EQ(1u, newest.writes.size());
    const std::string panel = "udp 127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(panel, newest.writes[0].panel);
    EXPECT_EQ("完成", newest.writes[0].outcome);

    const documents::HandoverFacts facts = documents::SiteFacts(site.Folder(), 0, "3.0");
    // A failure prints how many differences were found between panel and site.
    EXPECT_EQ(documents::PanelAgreement::Same, facts.agreement) << facts.panelDifferences.size();
    EXPECT_EQ(newest.number, facts.siteVersion);
    EXPECT_NE(std::string::npos, documents::AgreementSentence(facts).find(panel));
}

// No write is made before the click, so the page must say that the site was never written. After
// the yes the mask text may not occur anywhere in it.
TEST_F(HandoverWindowTest, AYesShowsTheCodes) {
    OpenWindow();
    const std::string path = elsewhere_ / documents::kHandoverFileName;
    backend->ExpectFile(path);
    backend->ExpectAnswer(true);
    ASSERT_TRUE(dlg->UserClick(app::mainwin::kHandoverButton));
    const std::string html = Written(path);
    EXPECT_NE(html.find("<td>未写入过</td>"), std::string::npos);
    EXPECT_EQ(html.find(documents::kMaskedPassword), std::string::npos);
}

TEST_F(HandoverWindowTest, ACancelledChooserWritesNothingAndAsksNothing) {
    OpenWindow();
    // Counted before the click, so boxes shown while the window opened do not matter; only a new
    // one fails the test.
    const size_t boxes = Boxes().size();
    ASSERT_TRUE(dlg->UserClick(app::mainwin::kHandoverButton));  // no folder scripted: cancel
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_TRUE(backend->Questions().empty());
    EXPECT_TRUE(fs::is_empty(elsewhere_.Path()));
}

TEST_F(HandoverWindowTest, AFolderThatCannotTakeTheFileIsNamed) {
    OpenWindow();
    // The subfolder "gone" is not created, so the save has nowhere to go, and the message must
    // give the full path that failed.
    const std::string gone =
        (fs::path(elsewhere_ / "gone") / documents::kHandoverFileName).string();
    backend->ExpectFile(gone);
    backend->ExpectAnswer(false);
    ASSERT_TRUE(dlg->UserClick(app::mainwin::kHandoverButton));
    EXPECT_EQ(LastBox(), "交接文档无法写入: " + gone);
}

}  // namespace
