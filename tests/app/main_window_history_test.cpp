// The site's history and card through the main window on the headless backend: an
// editor's save, 缺省设置 and 站点信息 each a version with who and what; 历史 lists them
// newest first, compares, labels and restores (after a question naming the version);
// 另存站点为 begins the copy's history with where it came from; the title shows the
// customer.

#include <filesystem>
#include <set>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/defaults_question.h"
#include "app/history_dialog.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/site_info_dialog.h"
#include "app/zone_grid.h"
#include "app/zone_grid_ids.h"
#include "documents/site_versions.h"
#include "editors/editor_dialog.h"
#include "editors/printer_editor.h"
#include "editors/printer_editor_ids.h"
#include "model/site_card.h"
#include "platform/headless/headless_backend.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace app;
using namespace app::mainwin;
using platform::HeadlessBackend;

namespace {

// Changes a site through the main window and checks the versions this leaves in its history. The
// fixture gives each test its own folder and a headless backend. A modal dialog is scripted by
// queueing a handler before the click that opens it, and the handler then plays the user inside
// that click. Afterwards the tests read history and image again from the site, so they judge what
// was stored and not what the window remembers. Version numbers start at 1 with the state before
// the first change, so one save leaves two versions.
class HistoryWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Enter();
        platform::InstallBackend(&backend);
        // The technician outlives a test, and one test here sets it; clearing it keeps the
        // versions of the next test without a name.
        documents::SetTechnician("");
    }
    // The backend is a member of the fixture and is destroyed after this, so the installed pointer
    // must be taken back first.
    void TearDown() override { platform::InstallBackend(nullptr); }
    model::SiteHistory History(const model::Site& site) {
        const documents::HistoryRead read = documents::ReadHistory(site);
        // An unreadable history is reported with its message, but the test goes on with whatever
        // was read.
        EXPECT_TRUE(read.readable) << read.message;
        return read.history;
    }
    // The printer editor's test interval saved as value.
    void SaveInterval(MainWindow& w, const char* value) {
        // Queued before the click below, which returns only when the dialog has closed. An ASSERT
        // inside the handler leaves the handler alone, not the test that called it.
        backend.ExpectModal(editors::PrinterEditor::kDialogId, [value](platform::Dialog& d) {
            ASSERT_TRUE(d.UserType(editors::printer_ids::kTestInterval, value));
            ASSERT_TRUE(d.UserClick(editors::printer_ids::kSave));
        });
        ASSERT_TRUE(w.UserClick(kPrintButton));
    }

    testsupport::TempDir dir{"history-window"};
    HeadlessBackend backend;
};

TEST_F(HistoryWindowTest, EveryChangeFromTheWindowIsAVersionWithWhoAndWhat) {
    MainWindow w;
    w.Create();
    const model::Site site = w.ShownSite();
    SaveInterval(w, "12");
    // Set between the first save and the defaults, so the version at index 1 must have no
    // technician and the one at index 2 must have this one.
    documents::SetTechnician("张工");
    backend.ExpectModal(DefaultsQuestion::kDialogId, [](platform::Dialog& d) { d.UserClick(platform::IDOK); });
    ASSERT_TRUE(w.UserClick(kDefaultsButton));
    // Version 1 is the starting state and 2 the interval save, so 2 is the newest version when the
    // defaults are applied. Comparing the whole list also shows that no other message came up.
    EXPECT_EQ(std::vector<std::string>{DefaultsKeptNote(2)}, backend.Messages());
    backend.ExpectModal(SiteInfoDialog::kDialogId, [](platform::Dialog& d) {
        ASSERT_TRUE(d.UserType(site_info_ids::kFirstEdit, "华联超市"));
        ASSERT_TRUE(d.UserClick(platform::IDOK));
    });
    ASSERT_TRUE(w.UserClick(kSiteInfoButton));

    const model::SiteHistory h = History(site);
    const std::vector<std::string> whats = {documents::kFirstVersionWhat, EditorSaveWhat(kPrintButton),
                                            documents::kDefaultsWhat, documents::kCardWhat};
    ASSERT_EQ(whats.size(), h.Versions().size());
    // Versions() runs oldest first, the reverse of the dialog's list.
    for (size_t i = 0; i < whats.size(); ++i) EXPECT_EQ(whats[i], h.Versions()[i].what) << i;
    EXPECT_EQ(1, h.Versions()[1].changedCount);
    EXPECT_NE(std::string::npos, h.Versions()[1].changes[0].find("12")) << h.Versions()[1].changes[0];
    EXPECT_EQ("", h.Versions()[1].author.technician);
    EXPECT_EQ("张工", h.Versions()[2].author.technician);
    EXPECT_EQ("华联超市", model::ReadCard(site).Get(model::CardField::Customer));
    EXPECT_TRUE(w.Caption().ends_with(" - 华联超市")) << w.Caption();

    // A save in 防区总表 is a version too (its first row is device 000's zone 1).
    bool gridRan = false;
    backend.ExpectModal(ZoneGrid::kDialogId, [&](platform::Dialog& d) {
        gridRan = true;
        ASSERT_TRUE(d.UserSelectRows(zone_grid_ids::kGrid, {0}));
        ASSERT_TRUE(d.UserType(zone_grid_ids::kNameEdit, "东门主入口"));
        ASSERT_TRUE(d.UserClick(zone_grid_ids::kSaveButton));
        EXPECT_EQ(editors::EditorDialog::kSavedText, d.GetWindowText(zone_grid_ids::kSavedNote));
    });
    ASSERT_TRUE(w.UserClick(kZoneGridButton));
    // Without the flag, a grid that never opened would skip the checks in its handler unnoticed.
    ASSERT_TRUE(gridRan);
    const model::SiteHistory grid = History(site);
    ASSERT_EQ(whats.size() + 1, grid.Versions().size());
    EXPECT_EQ(ZoneGridSaveWhat(), grid.Newest()->what);
    EXPECT_NE(std::string::npos, grid.Newest()->changes.at(0).find("东门主入口"));

    // An editor closed without a change makes no version.
    backend.ExpectModal(editors::PrinterEditor::kDialogId, [](platform::Dialog&) {});
    // The handler does nothing, so the editor closes unchanged and the count must stay at five.
    w.UserClick(kPrintButton);
    EXPECT_EQ(whats.size() + 1, History(site).Versions().size());
}

TEST_F(HistoryWindowTest, TheListComparesLabelsAndRestores) {
    MainWindow w;
    w.Create();
    const model::Site site = w.ShownSite();
    // The image before any save, which is version 1; restoring that version must bring back these
    // same bytes.
    const auto first = testsupport::ReadBytes(site.Image());
    SaveInterval(w, "12");
    SaveInterval(w, "34");

    std::string question;
    // Keeps the text of the question asked during the restore, to be compared once the dialog has
    // closed. The yes queued next is used up by that same question.
    backend.onQuestion = [&](const std::string& text) { question = text; };
    backend.ExpectAnswer(true);
    backend.ExpectModal(HistoryDialog::kDialogId, [&](platform::Dialog& d) {
        using namespace history_ids;
        ASSERT_EQ(3, d.ListRowCount(kVersionsList));
        EXPECT_EQ("3", d.ListCell(kVersionsList, 0, 0)) << "newest first";
        EXPECT_EQ(EditorSaveWhat(kPrintButton), d.ListCell(kVersionsList, 0, 3));
        EXPECT_EQ("1", d.ListCell(kVersionsList, 0, 4));
        EXPECT_EQ("1", d.ListCell(kVersionsList, 2, 0));

        // The first version against the image as it is: the interval differs.
        ASSERT_TRUE(d.UserSelectRows(kVersionsList, {2}));
        ASSERT_TRUE(d.UserSelect(kCompareWithBox, 0));
        ASSERT_TRUE(d.UserClick(history_ids::kCompareButton));
        EXPECT_NE(std::string::npos, d.GetWindowText(kSummaryLabel).find("1 处不同"))
            << d.GetWindowText(kSummaryLabel);
        EXPECT_NE(std::string::npos, d.ListCell(kLinesList, 0, 0).find("34"));
        // Against version 2 (the box lists 当前配置, then 3, 2, 1).
        ASSERT_EQ(kCurrentImageChoice, d.GetItemText(kCompareWithBox, 0));
        // Entry 0 is the current image and entry 1 is version 3, so entry 2 is version 2, whose
        // interval is 12.
        ASSERT_TRUE(d.UserSelect(kCompareWithBox, 2));
        ASSERT_TRUE(d.UserClick(history_ids::kCompareButton));
        EXPECT_NE(std::string::npos, d.ListCell(kLinesList, 0, 0).find("12"));

        ASSERT_TRUE(d.UserType(kLabelEdit, "交接"));
        ASSERT_TRUE(d.UserClick(kLabelButton));
        EXPECT_EQ("交接", d.ListCell(kVersionsList, 2, 5));

        ASSERT_TRUE(d.UserSelectRows(kVersionsList, {2}));
        ASSERT_TRUE(d.UserClick(kRestoreButton));
        ASSERT_EQ(4, d.ListRowCount(kVersionsList)) << "the restore is a version of its own";
        // The restore goes in at the top as version 4 and names the version it came from; the
        // older rows are kept.
        EXPECT_EQ(documents::RestoreWhat(1), d.ListCell(kVersionsList, 0, 3));
    });
    ASSERT_TRUE(w.UserClick(kHistoryButton));
    // Read after the dialog, so version 1 already carries its new label here.
    EXPECT_EQ(RestoreQuestion(*History(site).Find(1)), question);
    EXPECT_EQ(first, testsupport::ReadBytes(site.Image()));
}

TEST_F(HistoryWindowTest, ANoRestoresNothing) {
    MainWindow w;
    w.Create();
    SaveInterval(w, "12");
    // Taken after the save, so it holds the interval 12. A restore carried out despite the no
    // would put back version 1 and change these bytes.
    const auto saved = testsupport::ReadBytes(w.ShownSite().Image());
    backend.ExpectAnswer(false);
    backend.ExpectModal(HistoryDialog::kDialogId, [](platform::Dialog& d) {
        ASSERT_TRUE(d.UserSelectRows(history_ids::kVersionsList, {1}));
        ASSERT_TRUE(d.UserClick(history_ids::kRestoreButton));
        EXPECT_EQ(2, d.ListRowCount(history_ids::kVersionsList));
    });
    ASSERT_TRUE(w.UserClick(kHistoryButton));
    EXPECT_EQ(saved, testsupport::ReadBytes(w.ShownSite().Image()));
}

// A site opened to look at only: its history and card can be read, not changed.
TEST_F(HistoryWindowTest, AReadOnlySiteShowsItsHistoryAndCardButChangesNothing) {
    MainWindow w;
    w.Create();
    SaveInterval(w, "12");
    bool restored = false;
    // The dialog is built directly with its read-only argument set. The callback assigns the flag
    // and returns true, so a restore that got through would show in the last check.
    HistoryDialog history(w.ShownSite(), true, [&](int) { return restored = true; });
    history.Create();
    EXPECT_EQ(2, history.ListRowCount(history_ids::kVersionsList));
    for (int id : {history_ids::kRestoreButton, history_ids::kLabelButton, history_ids::kLabelEdit}) {
        EXPECT_FALSE(history.IsWindowEnabled(id)) << id;
    }
    // Comparing only reads, so it stays available where restoring and labelling are disabled.
    EXPECT_TRUE(history.IsWindowEnabled(history_ids::kCompareButton));
    SiteInfoDialog info(model::SiteCard{}, true);
    info.Create();
    EXPECT_FALSE(info.IsWindowEnabled(platform::IDOK));
    EXPECT_FALSE(info.IsWindowEnabled(site_info_ids::kFirstEdit));
    EXPECT_FALSE(restored);
}

// Each control of the window and of the two dialogs has a number of its own: two buttons
// under one number would both run the first one's handler.
TEST(HistoryTemplatesTest, EveryControlNumberIsUsedOnce) {
    for (const platform::DialogTemplate* t :
         {&MainWindowTemplate(), &HistoryDialogTemplate(), &SiteInfoDialogTemplate()}) {
        // A new set for each template: a number may occur again in another dialog, but not twice
        // in the same one.
        std::set<int> seen;
        for (const platform::ControlTemplate& c : t->controls) {
            // Fixed texts share this one number, so they are left out.
            if (c.id == platform::kStaticId) continue;
            EXPECT_TRUE(seen.insert(c.id).second) << t->caption << ": " << c.id << " " << c.text;
        }
    }
}

TEST_F(HistoryWindowTest, ACopyBeginsItsOwnHistorySayingWhereItCameFrom) {
    MainWindow w;
    w.Create();
    const model::Site from = w.ShownSite();
    SaveInterval(w, "12");
    // The copy goes beside the temporary folder, not inside it, so it is no part of the site being
    // copied. It therefore has to be removed separately at the end.
    const std::string copy = testsupport::Utf8(dir.Path().parent_path() /
                                               (dir.Path().filename().string() + "-copy"));
    backend.ExpectFolder(copy);
    ASSERT_TRUE(w.UserClick(kSaveSiteAsButton));
    // After the save the window shows the copy, so this reads the new site's history and no longer
    // that of the first.
    const model::SiteHistory h = History(w.ShownSite());
    ASSERT_EQ(1u, h.Versions().size());
    // The copy's single version names the source folder and the source's version 2, the interval
    // save that was newest when it was copied.
    EXPECT_EQ(documents::SavedFromWhat(from.Folder(), 2), h.Versions()[0].what);
    EXPECT_EQ(testsupport::ReadBytes(from.Image()), h.ImageOf(1));
    EXPECT_EQ(2u, History(from).Versions().size()) << "the site copied from keeps its own";
    std::filesystem::remove_all(testsupport::PathOfUtf8(copy));
}

}  // namespace
