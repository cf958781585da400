// 站点总览 on the headless backend: the table filling a few sites a tick, sorting, opening
// a site in the main window, the folder remembered, and what a batch write refuses.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/record_actions.h"
#include "app/site.h"
#include "app/site_overview.h"
#include "app/site_overview_ids.h"
#include "model/site_card.h"
#include "link/trace_transport.h"
#include "office/site_fixture.h"
#include "platform/headless/headless_backend.h"
#include "platform/system/folders.h"
#include "support/temp_dir.h"

using namespace app;
using namespace app::overview_ids;
using namespace officetest;
using download::WriteOutcome;
namespace fs = std::filesystem;

namespace {

// Drives the overview window on the headless backend and checks its rows, label, buttons and
// messages. The plain tests lay out site folders under a temporary root, create a SiteOverview on
// it and, where the full table matters, pump the event loop through ReadAll first. The derived
// fixture reaches the same window through a MainWindow: a handler queued with ExpectModal plays
// the user while the button click runs, and the test then looks at what the main window kept.
// Sites a and c record this same address, which several tests lean on.
constexpr const char* kPanel = "udp 127.0.0.1:4017";

// Gives the column's position within kColumns, which serves as its index in the list, so the tests
// don't depend on the order of the columns. For a column that isn't there the result is the
// array's length, one past the last index.
int ColumnOf(office::Column c) {
    return static_cast<int>(std::find(std::begin(office::kColumns), std::end(office::kColumns), c) -
                            std::begin(office::kColumns));
}

class SiteOverviewTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::InstallBackend(&backend); }
    void TearDown() override { platform::InstallBackend(nullptr); }

    // Three sites: "a" written and changed since, "b" never written, "c" fully written.
    void MakeThreeSites() {
        for (const char* name : {"a", "b", "c"}) MakeSite(root / name);
        RecordWrite(root / "a", kPanel, AllFrames().size(), WriteOutcome::Done);
        // The change has to come after the record: it leaves a with one frame pending, shown as
        // "1", while c, recorded the same way and then left alone, shows "0".
        ChangeFirstFrame(root / "a");
        RecordWrite(root / "c", kPanel, AllFrames().size(), WriteOutcome::Done);
    }
    // Runs the event loop until the window has read the last site, or fails when RunUntil gives
    // up. The assertion leaves this helper alone, so the calling test goes on after a failure.
    void ReadAll(SiteOverview& overview) {
        ASSERT_TRUE(backend.Headless().RunUntil([&] { return !overview.Reading(); }, 60000));
    }
    std::vector<std::string> FolderColumn(const SiteOverview& overview) {
        std::vector<std::string> names;
        for (int row = 0; row < overview.ListRowCount(kSiteList); ++row) {
            names.push_back(overview.ListCell(kSiteList, row, ColumnOf(office::Column::Folder)));
        }
        return names;
    }

    platform::HeadlessBackend backend;
    testsupport::TempDir root;
};

TEST_F(SiteOverviewTest, TheTableFillsAFewSitesATickWithProgress) {
    // More sites than one tick takes, so reading is still under way when Create returns.
    const size_t count = office::kMaxSiteDepth + 3 * kSitesPerTick;
    for (size_t i = 0; i < count; ++i) MakeSite(root / ("site" + std::to_string(100 + i)));
    SiteOverview overview(root.Path().string(), 4, "");
    overview.Create();
    // Create has read the first batch by the time it returns, and the rest needs the event loop.
    // Until that is done the label says so and the write button stays off.
    EXPECT_EQ(overview.ListRowCount(kSiteList), static_cast<int>(kSitesPerTick));
    EXPECT_NE(overview.GetWindowText(kProgressLabel).find("正在读取站点"), std::string::npos);
    EXPECT_FALSE(overview.IsWindowEnabled(kWriteButton));
    ReadAll(overview);
    EXPECT_EQ(overview.ListRowCount(kSiteList), static_cast<int>(count));
    EXPECT_EQ(overview.GetWindowText(kProgressLabel),
              "共 " + std::to_string(count) + " 个站点，其中 " + std::to_string(count) +
                  " 个有待写入的修改、上次写入未完成或与另一站点记录着同一台主机");
}

TEST_F(SiteOverviewTest, RowsShowEachSiteAndSortByTheClickedColumn) {
    MakeThreeSites();
    SiteOverview overview(root.Path().string(), 4, "");
    overview.Create();
    ReadAll(overview);
    EXPECT_EQ(FolderColumn(overview), (std::vector<std::string>{"a", "b", "c"}));
    const int pending = ColumnOf(office::Column::Pending);
    EXPECT_EQ(overview.ListCell(kSiteList, 0, pending), "1");
    EXPECT_EQ(overview.ListCell(kSiteList, 1, pending), office::kNeverWrittenText);
    EXPECT_EQ(overview.ListCell(kSiteList, 2, pending), "0");
    EXPECT_EQ(overview.ListCell(kSiteList, 0, ColumnOf(office::Column::Panel)), kPanel);

    overview.UserSelectRows(kSiteList, {1});  // "b" stays selected through the sorting
    ASSERT_TRUE(overview.UserClickColumn(kSiteList, pending));
    // Ascending order puts c with 0 first, then a with 1, then b, whose never-written text ranks
    // after the numbers. b was selected in row 1 and now stands in row 2, so the selection has to
    // follow the site and not the row number.
    EXPECT_EQ(FolderColumn(overview), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(overview.ListSelection(kSiteList), std::vector<int>{2});
    EXPECT_EQ(overview.ListSortColumn(kSiteList), pending) << "the heading shows the order";
    EXPECT_FALSE(overview.ListSortDescending(kSiteList));
    ASSERT_TRUE(overview.UserClickColumn(kSiteList, pending));  // again: the other way
    EXPECT_EQ(FolderColumn(overview), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(overview.ListSelection(kSiteList), std::vector<int>{0});
    EXPECT_TRUE(overview.ListSortDescending(kSiteList));
    EXPECT_EQ(overview.SortKey(), office::ColumnKey(office::Column::Pending));
}

TEST_F(SiteOverviewTest, ARememberedSortIsTheFirstOrderAndShowsOnItsHeading) {
    MakeThreeSites();
    struct Case {
        const char* key;
        bool descending;
        int column;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {office::ColumnKey(office::Column::Folder),
         true,
         ColumnOf(office::Column::Folder),
         {"c", "b", "a"}},
        {office::ColumnKey(office::Column::Pending),
         false,
         ColumnOf(office::Column::Pending),
         {"c", "a", "b"}},
        // A key no column has (an older or a broken file): by site.
        {"colour", true, ColumnOf(office::Column::Folder), {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SiteOverview overview(root.Path().string(), 4, "");
        overview.UseSort(c.key, c.descending);
        overview.Create();
        // Checked before ReadAll, so the heading must show the order from the start, not once the
        // rows are complete.
        EXPECT_EQ(overview.ListSortColumn(kSiteList), c.column) << c.key;
        ReadAll(overview);
        // With the unknown key the descending flag is dropped too: the rows come out a, b, c
        // although the case passes true.
        EXPECT_EQ(FolderColumn(overview), c.folders) << c.key;
        overview.EndDialog(platform::IDCANCEL);
    }
}

TEST_F(SiteOverviewTest, OpeningARowEndsTheWindowWithThatSite) {
    MakeThreeSites();
    for (bool byEnter : {false, true}) {
        SiteOverview overview(root.Path().string(), 4, "");
        overview.Create();
        ReadAll(overview);
        if (byEnter) {
            overview.UserFocus(kSiteList);
            overview.UserSelectRows(kSiteList, {2});
            overview.UserOk();
        } else {
            overview.UserActivateRow(kSiteList, 2);
        }
        EXPECT_FALSE(overview.IsOpen());
        EXPECT_EQ(overview.SiteToOpen(), root / "c");
    }
}

TEST_F(SiteOverviewTest, AWriteOfSitesWithoutAKnownPanelIsRefusedNamingThem) {
    MakeThreeSites();
    SiteOverview overview(root.Path().string(), 4, "/nonexistent/panelcfg-cli");
    overview.Create();
    ReadAll(overview);
    overview.UserClick(kWriteButton);  // disabled: nothing selected
    EXPECT_TRUE(backend.Messages().empty());
    // Row 0 is a, whose panel is on record; row 1 is b, which has none. The message names b alone,
    // yet nothing starts for a either: one site that can't be written holds back the whole batch,
    // and Batch stays null.
    overview.UserSelectRows(kSiteList, {0, 1});
    overview.UserClick(kWriteButton);
    ASSERT_EQ(backend.Messages().size(), 1u);
    EXPECT_EQ(backend.Messages()[0], RefusedSitesMessage({root / "b"}));
    EXPECT_EQ(overview.Batch(), nullptr);
}

TEST_F(SiteOverviewTest, TheNumberOfSitesAtOnceMustBeInRange) {
    MakeThreeSites();
    SiteOverview overview(root.Path().string(), 4, "/nonexistent/panelcfg-cli");
    overview.Create();
    ReadAll(overview);
    EXPECT_EQ(overview.GetWindowText(kParallelEdit), "4");
    overview.UserSelectRows(kSiteList, {0});
    // An empty field, one below the range and one above it. The last is worked out from
    // kMaxParallel, so it moves with the limit.
    for (const std::string& bad :
         std::vector<std::string>{"", "0", std::to_string(office::kMaxParallel + 1)}) {
        backend.ClearMessages();
        overview.UserType(kParallelEdit, bad);
        overview.UserClick(kWriteButton);
        ASSERT_EQ(backend.Messages().size(), 1u) << bad;
        EXPECT_EQ(backend.Messages()[0], ParallelMessage());
    }
    EXPECT_EQ(overview.Batch(), nullptr);
}

// a and c name one panel (as a folder copied by hand with its record does): each row
// names the other site, and both count among the sites to look at.
TEST_F(SiteOverviewTest, SitesWhoseRecordsNameOnePanelNameEachOther) {
    MakeThreeSites();
    SiteOverview overview(root.Path().string(), 4, "");
    overview.Create();
    ReadAll(overview);
    const int same = ColumnOf(office::Column::SamePanel);
    EXPECT_EQ(overview.ListCell(kSiteList, 0, same), "c");
    EXPECT_EQ(overview.ListCell(kSiteList, 1, same), "");
    EXPECT_EQ(overview.ListCell(kSiteList, 2, same), "a");
    // a has a pending change and b was never written, but c is fully written and unchanged: it
    // makes the third through the shared panel alone.
    EXPECT_EQ(overview.GetWindowText(kProgressLabel),
              "共 3 个站点，其中 3 个有待写入的修改、上次写入未完成或与另一站点记录着同一台主机");
}

#ifndef _WIN32
TEST_F(SiteOverviewTest, WrittenSitesShowHowTheyEndedAndAreReadAgain) {
    MakeThreeSites();
    // Stands in for the command line: it holds until the test opens the gate, so the
    // window is seen while its writes run however fast the machine is, then ends well,
    // having printed its status.
    const std::string program = root / "fake-cli";
    const fs::path gate = root / "gate";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before it is made executable and run. It prints one progress event, waits for the gate file,
    // then prints the end event whose message the result column shows.
    std::ofstream(program)
        << "#!/bin/sh\n"
        << "echo '{\"event\":\"progress\",\"bytes\":1,\"bytes_total\":2,\"frames\":1,"
           "\"frames_total\":2,\"elapsed_ms\":1,\"left_ms\":1}'\n"
        << "while [ ! -e '" << gate.string() << "' ]; do sleep 0.02; done\n"
        << "echo '{\"event\":\"end\",\"outcome\":\"done\",\"frames_sent\":2,"
           "\"frames_held\":0,\"check\":false,\"bytes\":2,\"bytes_total\":2,"
           "\"elapsed_ms\":2,\"message\":\"写完成!\",\"reason\":null}'\n";
    fs::permissions(program, fs::perms::owner_all);
    // The writes run as real processes and take real time, so the loop has to follow the real
    // clock. This backend is installed before the overview is created on it.
    platform::HeadlessBackend real(platform::HeadlessEventLoop::Clock::Real);
    platform::InstallBackend(&real);
    SiteOverview overview(root.Path().string(), 2, program);
    overview.Create();
    ASSERT_TRUE(real.Headless().RunUntil([&] { return !overview.Reading(); }, 60000));
    overview.UserSelectRows(kSiteList, {0, 2});
    // a and c name one panel: the batch asks first, naming each one's other.
    real.ExpectAnswer(true);
    overview.UserClick(kWriteButton);
    ASSERT_EQ(real.Questions().size(), 1u);
    EXPECT_EQ(
        real.Questions()[0],
        SharedPanelQuestion({overview.SiteOfRow(0), overview.SiteOfRow(2)}, root.Path().string()));
    EXPECT_NE(real.Questions()[0].find("a：站点 c 也记录着这台主机。"), std::string::npos)
        << real.Questions()[0];
    ASSERT_NE(overview.Batch(), nullptr);
    EXPECT_TRUE(overview.IsWindowEnabled(kStopButton));
    EXPECT_FALSE(overview.IsWindowEnabled(kWriteButton));
    // Creates the empty gate file and closes it at once, which lets both scripts finish. The
    // braces matter: with parentheses the line would declare a variable named gate instead of
    // making a temporary stream.
    std::ofstream{gate};
    ASSERT_TRUE(real.Headless().RunUntil([&] { return !overview.Writing(); }, 30000));
    // The batch's result sits one past the office columns, so its index equals their count. b
    // wasn't selected and keeps an empty cell there.
    const int write = static_cast<int>(office::kColumnCount);
    EXPECT_EQ(overview.ListCell(kSiteList, 0, write), "完成  写完成!");
    EXPECT_EQ(overview.ListCell(kSiteList, 1, write), "");
    EXPECT_EQ(overview.ListCell(kSiteList, 2, write), "完成  写完成!");
    EXPECT_FALSE(overview.IsWindowEnabled(kStopButton));
    // real is a local and dies with this test, so the fixture's backend goes back in first and the
    // installed pointer doesn't outlive its object.
    platform::InstallBackend(&backend);
}
#endif

class OverviewFromMainWindowTest : public SiteOverviewTest {
  protected:
    // The order matters: the backend is installed and the sites exist before a is entered and the
    // window created. If entering fails, the fatal assertion makes GoogleTest skip the test body,
    // though TearDown still runs.
    void SetUp() override {
        SiteOverviewTest::SetUp();
        root.Enter();
        MakeThreeSites();
        ASSERT_TRUE(EnterSite(root / "a"));
        window.Create();
    }
    void TearDown() override {
        window.EndDialog(platform::IDCANCEL);
        SiteOverviewTest::TearDown();
    }
    MainWindow window;
};

TEST_F(OverviewFromMainWindowTest, ListsTheParentOfTheSiteAndOpensTheChosenSite) {
    std::string listed;
    // The handler is queued first and runs inside the click below, which returns once the dialog
    // has ended. The folder text is therefore copied out while the dialog still exists.
    backend.ExpectModal(SiteOverview::kDialogId, [&](platform::Dialog& d) {
        auto& overview = static_cast<SiteOverview&>(d);
        ReadAll(overview);
        listed = overview.GetWindowText(kFolderEdit);
        d.UserActivateRow(kSiteList, 2);
    });
    ASSERT_TRUE(window.UserClick(mainwin::kOverviewButton));
    EXPECT_EQ(listed, root.Path().string());
    EXPECT_EQ(window.ShownSite().Folder(), root / "c");
    EXPECT_EQ(window.CurrentSettings().overviewFolder, root.Path().string());
    EXPECT_EQ(window.CurrentSettings().parallelWrites, office::kDefaultParallel);
}

TEST_F(OverviewFromMainWindowTest, TheRememberedFolderAndNumberAreUsedNextTime) {
    backend.ExpectFolder(root / "b");
    backend.ExpectModal(SiteOverview::kDialogId, [&](platform::Dialog& d) {
        d.UserType(kParallelEdit, "7");
        d.UserClick(kChooseButton);
        d.UserSelectRows(kSiteList, {0});
        d.UserClick(kWriteButton);  // never written: refused, but the number is taken
        d.UserCancel();
    });
    window.UserClick(mainwin::kOverviewButton);
    // The overview was cancelled, so the window stays on a, but the folder and the number are kept
    // all the same.
    EXPECT_EQ(window.CurrentSettings().overviewFolder, root / "b");
    EXPECT_EQ(window.CurrentSettings().parallelWrites, 7u);
    EXPECT_EQ(window.ShownSite().Folder(), root / "a");
}

TEST_F(OverviewFromMainWindowTest, TheSortIsRememberedForTheNextTime) {
    const int job = ColumnOf(office::Column::Job);
    backend.ExpectModal(SiteOverview::kDialogId, [&](platform::Dialog& d) {
        ReadAll(static_cast<SiteOverview&>(d));
        // The first click sorts by the column and the second turns the order round, so descending
        // is what must be remembered.
        d.UserClickColumn(kSiteList, job);
        d.UserClickColumn(kSiteList, job);
        d.UserCancel();
    });
    window.UserClick(mainwin::kOverviewButton);
    EXPECT_EQ(window.CurrentSettings().overviewSort, office::ColumnKey(office::Column::Job));
    EXPECT_TRUE(window.CurrentSettings().overviewSortDescending);
    int shown = -1;
    bool descending = false;
    backend.ExpectModal(SiteOverview::kDialogId, [&](platform::Dialog& d) {
        shown = d.ListSortColumn(kSiteList);
        descending = d.ListSortDescending(kSiteList);
        d.UserCancel();
    });
    window.UserClick(mainwin::kOverviewButton);
    EXPECT_EQ(shown, job);
    EXPECT_TRUE(descending);
}

// A batch writes the window's own site too, with its trace always on: while the overview
// is up the window does not hold the trace, and it traces into it again after.
TEST_F(OverviewFromMainWindowTest, TheWindowLetsGoOfItsTraceWhileTheOverviewIsUp) {
    ASSERT_TRUE(window.UserClick(mainwin::kTraceCheck));
    const std::string trace = platform::folders::Join(root / "a", kTraceFileName);
    ASSERT_EQ(window.Writer().TracePath(), trace);
    // A second opener shows who holds the file: Open fails while the window has the trace and
    // succeeds once the window has let go.
    panel_link::TraceFile other;
    ASSERT_FALSE(other.Open(trace)) << "held by the window";
    bool freeMeanwhile = false;
    backend.ExpectModal(SiteOverview::kDialogId, [&](platform::Dialog& d) {
        freeMeanwhile = other.Open(trace);
        // Closed before the dialog ends, because the window takes the trace back afterwards and
        // would otherwise find it held.
        other.Close();
        d.UserCancel();
    });
    ASSERT_TRUE(window.UserClick(mainwin::kOverviewButton));
    EXPECT_TRUE(freeMeanwhile);
    EXPECT_EQ(window.Writer().TracePath(), trace);
    EXPECT_TRUE(window.GetCheck(mainwin::kTraceCheck));
    EXPECT_FALSE(other.Open(trace)) << "the window holds it again";
}

}  // namespace

namespace {

// 查找 keeps the rows one of whose cells holds the text, the customer of the card among
// them, and an empty search shows every site again.
TEST_F(SiteOverviewTest, TheSearchKeepsTheSitesWhoseCellsHoldTheText) {
    MakeThreeSites();
    model::SiteCard card;
    card.Set(model::CardField::Customer, "华联超市");
    ASSERT_TRUE(model::WriteCard(model::Site((root / "b")), card));
    SiteOverview overview(root.Path().string(), 4, "");
    overview.Create();
    ReadAll(overview);
    ASSERT_EQ(3, overview.ListRowCount(kSiteList));
    EXPECT_EQ("华联超市", overview.ListCell(kSiteList, 1, ColumnOf(office::Column::Customer)));
    ASSERT_TRUE(overview.UserType(kSearchEdit, "华联"));
    EXPECT_EQ(std::vector<std::string>{"b"}, FolderColumn(overview));
    // A text no cell holds must leave the table empty, and clearing the field then brings the
    // three rows back in their order.
    ASSERT_TRUE(overview.UserType(kSearchEdit, "没有这个用户"));
    EXPECT_EQ(0, overview.ListRowCount(kSiteList));
    ASSERT_TRUE(overview.UserType(kSearchEdit, ""));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), FolderColumn(overview));
}

}  // namespace
