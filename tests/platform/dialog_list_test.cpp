// The list view: rows set by the program, what a person does to them (select, click a
// heading, open a row, Enter) and what the dialog hears of it.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/headless/headless_backend.h"

using namespace platform;

namespace {

constexpr int kList = 20;
constexpr int kButton = 21;

// For a list view the strings at the end are the column headings, not items. Three of them make
// columns 0 to 2, which is why the tests use column 3 as the missing one.
const DialogTemplate& ListTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 901;
        d.caption = "列表";
        d.width = 200;
        d.height = 120;
        d.Add(ControlKind::ListView, kList, "", {5, 5, 190, 90}, 0, {"甲", "乙", "丙"});
        d.Add(ControlKind::PushButton, kButton, "按钮", {5, 100, 40, 14});
        return d;
    }();
    return t;
}

// The column and the activated row are asked for inside the handlers, so the log shows that the
// dialog has stored them before it calls the handler.
class ListDialog : public Dialog {
  public:
    ListDialog() : Dialog(ListTemplate()) {
        OnSelChange(kList, [this] { events.push_back("sel"); });
        OnColumnClick(kList, [this] {
            events.push_back("column" + std::to_string(ListClickedColumn(kList)));
        });
        OnActivate(kList,
                   [this] { events.push_back("open" + std::to_string(ListActivatedRow(kList))); });
        OnClicked(kButton, [this] { events.push_back("button"); });
    }
    std::vector<std::string> events;
};

class DialogListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallBackend(&backend);
        dlg.Create();
        // Each index equals the current row count, so each call appends. Two cells for three
        // columns leave the last one to be padded.
        for (int row = 0; row < 3; ++row) {
            ASSERT_TRUE(dlg.ListSetRow(kList, row, {"r" + std::to_string(row), "x"}));
        }
    }
    void TearDown() override { InstallBackend(nullptr); }
    HeadlessBackend backend;
    ListDialog dlg;
};

TEST_F(DialogListTest, RowsAreReplacedOrAppendedAndPaddedToTheColumns) {
    EXPECT_EQ(dlg.ListRowCount(kList), 3);
    EXPECT_EQ(dlg.ListCell(kList, 1, 0), "r1");
    EXPECT_EQ(dlg.ListCell(kList, 1, 2), "");  // a missing cell is empty
    EXPECT_TRUE(dlg.ListSetRow(kList, 1, {"new", "y", "z"}));
    EXPECT_EQ(dlg.ListCell(kList, 1, 2), "z");
    // With three rows, 0 to 2 replace and 3 would append. Index 5 would leave a gap, so it is
    // refused and the count stays at 3.
    EXPECT_FALSE(dlg.ListSetRow(kList, 5, {"gap"}));  // neither a row nor the next one
    EXPECT_EQ(dlg.ListRowCount(kList), 3);
    EXPECT_EQ(dlg.ListCell(kList, 9, 0), "");
    EXPECT_TRUE(dlg.events.empty());  // the program's changes raise nothing
}

TEST_F(DialogListTest, SelectionKeepsOnlyRowsThatExistInOrder) {
    // 7 and -1 name no row, the second 2 is a duplicate, and the rest is put in row order: {0, 2}.
    dlg.ListSetSelection(kList, {2, 7, 0, 2, -1});
    EXPECT_EQ(dlg.ListSelection(kList), (std::vector<int>{0, 2}));
    EXPECT_TRUE(dlg.events.empty());
    EXPECT_TRUE(dlg.UserSelectRows(kList, {1}));
    // True here means that the list took the input, not that something changed, so the handler is
    // reached once for the two calls. UserType differs: it returns false when the text stays as it
    // was.
    EXPECT_TRUE(dlg.UserSelectRows(kList, {1}));  // the same again is no change
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"sel"}));
    dlg.ListClear(kList);
    EXPECT_EQ(dlg.ListRowCount(kList), 0);
    EXPECT_TRUE(dlg.ListSelection(kList).empty());
}

TEST_F(DialogListTest, HeadingsAndRowsReachTheirHandlersOnlyWhenTheyExist) {
    EXPECT_TRUE(dlg.UserClickColumn(kList, 2));
    EXPECT_FALSE(dlg.UserClickColumn(kList, 3));
    EXPECT_TRUE(dlg.UserActivateRow(kList, 1));
    EXPECT_FALSE(dlg.UserActivateRow(kList, 3));
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"column2", "open1"}));
    dlg.EnableWindow(kList, false);
    EXPECT_FALSE(dlg.UserActivateRow(kList, 0));
    EXPECT_FALSE(dlg.UserSelectRows(kList, {0}));
}

TEST_F(DialogListTest, EnterOnTheListOpensItsFirstSelectedRow) {
    ASSERT_TRUE(dlg.UserFocus(kList));
    dlg.UserOk();  // nothing selected: the focus moves on
    EXPECT_EQ(dlg.Focus(), kButton);
    ASSERT_TRUE(dlg.UserFocus(kList));
    // Given as 2 then 1, yet Enter opens row 1: first means first in row order, not in the order
    // of selecting.
    dlg.UserSelectRows(kList, {2, 1});
    dlg.UserOk();
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"sel", "open1"}));
    // Enter belongs to the list while it has the focus and a selection, so opening a row leaves
    // the dialog open.
    EXPECT_TRUE(dlg.IsOpen());
}

TEST_F(DialogListTest, AListViewIsInteractiveAndNamed) {
    EXPECT_TRUE(IsInteractiveKind(ControlKind::ListView));
    EXPECT_STREQ(ControlKindName(ControlKind::ListView), "list view");
}

}  // namespace

namespace {

// Notes which controls the dialog told its view about.
class ChangeLog : public DialogView {
  public:
    void ControlChanged(int id) override { changed.push_back(id); }
    void Closed(int) override {}
    std::vector<int> changed;
};

// Replacing the rows in one call tells the view once, however many there are; a view that redraws
// on each change would otherwise do so 1000 times here.
TEST_F(DialogListTest, AllRowsAtOnceAreOneChangeAndKeepTheSelectionThatRemains) {
    ASSERT_TRUE(dlg.UserSelectRows(kList, {0, 2}));
    ChangeLog log;
    // The log is a local while the dialog lives on in the fixture, so the former view is kept here
    // and attached again at the end. Otherwise the dialog would be left with a pointer to a dead
    // object.
    DialogView* shown = dlg.View();
    dlg.AttachView(&log);
    // The selection above has already raised "sel", so the test compares the count with this one
    // instead of expecting an empty list.
    const size_t heard = dlg.events.size();
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < 1000; ++r) rows.push_back({"n" + std::to_string(r)});
    dlg.ListSetRows(kList, rows);
    EXPECT_EQ(log.changed, std::vector<int>{kList});
    EXPECT_EQ(dlg.ListRowCount(kList), 1000);
    EXPECT_EQ(dlg.ListCell(kList, 999, 0), "n999");
    EXPECT_EQ(dlg.ListCell(kList, 999, 2), "") << "padded to the columns";
    EXPECT_EQ(dlg.ListSelection(kList), (std::vector<int>{0, 2}));
    // The same rows again are no change; fewer rows drop the selection past them.
    dlg.ListSetRows(kList, rows);
    EXPECT_EQ(log.changed.size(), 1u);
    // Two rows remain, 0 and 1, so of the selection {0, 2} only row 0 survives.
    dlg.ListSetRows(kList, {{"a"}, {"b"}});
    EXPECT_EQ(dlg.ListSelection(kList), std::vector<int>{0});
    EXPECT_EQ(dlg.events.size(), heard) << "the program's change tells no handler";
    dlg.AttachView(shown);
}

// Columns are cut from the widest down to a common width, not by equal amounts. For {300, 200, 40}
// in 240 the narrow column keeps 40 and the other two share 200, 100 each. The minimum of 30
// outranks the room, so three columns take 90 even where there is only 60, and a column that
// wanted less than 30 is not widened to it.
TEST(FitColumnWidths, TheWidestGiveUpRoomSoEveryColumnStaysInSight) {
    struct Case {
        const char* what;
        std::vector<int> wanted;
        int room;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"all fit: as wanted", {50, 80, 20}, 200, {50, 80, 20}},
        {"exactly fit", {50, 80, 20}, 150, {50, 80, 20}},
        {"one wide column gives up what is missing", {300, 40, 40}, 200, {120, 40, 40}},
        {"two wide ones share the cut", {300, 200, 40}, 240, {100, 100, 40}},
        {"never below the minimum", {300, 300, 300}, 60, {30, 30, 30}},
        {"a column under the minimum keeps its width", {300, 10}, 50, {40, 10}},
        {"no columns", {}, 100, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitColumnWidths(c.wanted, c.room, 30), c.widths) << c.what;
    }
}

}  // namespace
