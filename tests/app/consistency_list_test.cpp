// The consistency list in the main window: 配置检查 shows it, a write of the image shows it
// first when there is anything to show (仍然写入 or 不写入, the installer's choice), and
// 转到 opens where a finding is mended: the zone grid on its zone, the keypad or system
// editor; the list is made again when that comes back.

#include "app/consistency_list.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/consistency_list_ids.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/zone_grid.h"
#include "documents/image_fixture.h"
#include "editors/keypad_editor.h"
#include "editors/system_editor.h"
#include "platform/headless/headless_backend.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using app::ConsistencyList;
using app::MainWindow;
namespace cid = app::consistency_ids;
namespace gid = app::zone_grid_ids;
using namespace app::mainwin;
using imagetest::Bytes;
using imagetest::Put;
using imagetest::ZoneCol;

// Each test writes an image into its own working directory, opens the main window over it and
// presses buttons by control id. Dialogs are modal, so a test registers with ExpectModal, before
// the click, a handler that plays the person inside the dialog; the click returns once the dialog
// has closed. What was opened, and in which order, is read from the backend's modal log.
class ConsistencyListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The image is written and opened by its bare file name, so the working directory has to
        // be the test's own before Open is called.
        dir_.Enter();
        platform::InstallBackend(&backend_);
    }
    // The window goes first, while its backend is still installed; left to the members'
    // destruction it would outlive the InstallBackend(nullptr) below.
    void TearDown() override {
        window_.reset();
        platform::InstallBackend(nullptr);
    }

    // The window over an image with the given faults, as a person's window checks.
    MainWindow& Open(void (*spoil)(Bytes&) = nullptr) {
        // The image starts from factory values, and without a spoil function it stays so and gives
        // no findings. It must be on disk before the window is created over it.
        Bytes image = imagetest::FactoryImage();
        if (spoil) spoil(image);
        testsupport::WriteBytes(kImageFileName, image);
        window_ = std::make_unique<MainWindow>();
        window_->CheckBeforeWrite(true);
        // An empty port list keeps the serial ports of the machine running the tests out of the
        // window.
        window_->SetPortLister([] { return std::vector<platform::SerialPortInfo>{}; });
        window_->Create();
        return *window_;
    }
    // The log is not cleared between steps, so the count is of all lists shown since the test
    // began: a second question makes it 2, not 1.
    int ListsShown() const {
        const std::vector<int>& log = backend_.ModalLog();
        return static_cast<int>(std::count(log.begin(), log.end(), ConsistencyList::kDialogId));
    }

    testsupport::TempDir dir_{"consistency"};
    platform::HeadlessBackend backend_;
    std::unique_ptr<MainWindow> window_;
};

// Rows and zones count from 0 here and from 1 on screen: row 2 is the third linkage and ZoneCol(3,
// 1) is zone 2 of device 003. The value is board 4, point 65, one past the last point, 64.
void PointPastTheBoard(Bytes& b) { Put(b, "ZONE-LD", 2, ZoneCol(3, 1), {4, 65}); }
void KeypadsPartly(Bytes& b) { Put(b, "ZDSB-KEYPAD", 0, 5, {1}); }
void GatewayElsewhere(Bytes& b) {
    Put(b, "IP-ADDR", 0, 0, {192, 168, 1, 10});
    Put(b, "GATE-ADDR", 0, 0, {10, 0, 0, 1});
}

TEST_F(ConsistencyListTest, ACleanSiteIsWrittenWithoutTheList) {
    MainWindow& w = Open();
    ASSERT_TRUE(w.UserClick(kWriteAllButton));
    EXPECT_EQ(ListsShown(), 0);
    EXPECT_TRUE(w.WriteInProgress());
    w.StopWrite();
}

TEST_F(ConsistencyListTest, FindingsAskFirstAndTheInstallerDecides) {
    MainWindow& w = Open(PointPastTheBoard);
    std::vector<std::string> rows;
    // The rows are copied out and compared after the click, because the list is gone by then.
    backend_.ExpectModal(ConsistencyList::kDialogId, [&](platform::Dialog& list) {
        EXPECT_EQ(list.Caption(), "写入前检查");
        for (int r = 0; r < list.ListRowCount(cid::kFindingList); ++r) {
            rows.push_back(list.ListCell(cid::kFindingList, r, 0) + "：" +
                           list.ListCell(cid::kFindingList, r, 1));
        }
        EXPECT_NE(list.GetWindowText(cid::kSummary).find(ConsistencyList::kBeforeWriteText),
                  std::string::npos);
        // Enter on the list opens a row; it never writes.
        EXPECT_FALSE(list.HasControl(platform::IDOK));
        list.UserClick(platform::IDCANCEL);
    });
    ASSERT_TRUE(w.UserClick(kWriteAllButton));
    EXPECT_EQ(rows, std::vector<std::string>{
                        "设备 003 防区 2 联动3：联动点数 65 不在 01 至 64 之间，设备没有这个点"});
    EXPECT_FALSE(w.WriteInProgress()) << "不写入 writes nothing";

    backend_.ExpectModal(ConsistencyList::kDialogId, [](platform::Dialog& list) {
        EXPECT_TRUE(list.UserClick(cid::kWriteAnywayButton));
    });
    // Another job over the same image asks again: the refusal before was for that one write and is
    // not remembered.
    ASSERT_TRUE(w.UserClick(kWriteNamesButton));
    EXPECT_EQ(ListsShown(), 2);
    EXPECT_TRUE(w.WriteInProgress()) << "仍然写入 writes";
    w.StopWrite();

    // The boot file carries nothing of the image.
    backend_.ClearMessages();
    ASSERT_TRUE(w.UserClick(kWriteBootButton));
    EXPECT_EQ(ListsShown(), 2);
    w.StopWrite();
}

// Two dialogs are nested here: opening the row in the list's handler runs the grid's handler to
// its end before UserActivateRow returns. The summary and row count read after it are therefore
// those of the list made again over the mended image.
TEST_F(ConsistencyListTest, GoingToAZoneFindingOpensTheGridOnItsZoneAndTheListIsMadeAgain) {
    MainWindow& w = Open(PointPastTheBoard);
    std::string summaryAfter;
    int rowsAfter = -1;
    backend_.ExpectModal(ConsistencyList::kDialogId, [&](platform::Dialog& list) {
        EXPECT_TRUE(list.UserActivateRow(cid::kFindingList, 0));
        summaryAfter = list.GetWindowText(cid::kSummary);
        rowsAfter = list.ListRowCount(cid::kFindingList);
        EXPECT_TRUE(list.UserClick(cid::kWriteAnywayButton));
    });
    backend_.ExpectModal(app::ZoneGrid::kDialogId, [](platform::Dialog& d) {
        // The cast holds because this handler is registered under the zone grid's own dialog
        // number.
        auto& grid = static_cast<app::ZoneGrid&>(d);
        const std::vector<int> selected = grid.ListSelection(gid::kGrid);
        ASSERT_EQ(selected.size(), 1u);
        // A list row is a position among the zones shown, not a zone number, so it is translated
        // through ShownZones before it is compared.
        EXPECT_EQ(grid.ShownZones()[static_cast<size_t>(selected[0])], app::ZoneGrid::RowOf(3, 1));
        // The third linkage's point mended: 04-01.
        EXPECT_TRUE(grid.UserSelect(gid::LinkPointBox(2), 0));
        EXPECT_TRUE(grid.UserClick(gid::kSaveButton));
    });
    ASSERT_TRUE(w.UserClick(kWriteAllButton));
    EXPECT_EQ(summaryAfter, ConsistencyList::kNoFindingsText);
    EXPECT_EQ(rowsAfter, 0);
    EXPECT_TRUE(w.WriteInProgress());
    w.StopWrite();
}

// The editors have no handler of their own, so the modal log is what proves they opened. Nothing
// is mended in them, so the list made again after the first still has the system finding in row 1.
// The list comes first in the log although it closes last: dialogs are logged as they open.
TEST_F(ConsistencyListTest, TheCheckButtonListsAndGoesToTheEditorOfEachFinding) {
    MainWindow& w = Open([](Bytes& b) {
        KeypadsPartly(b);
        GatewayElsewhere(b);
    });
    std::vector<std::string> subjects;
    backend_.ExpectModal(ConsistencyList::kDialogId, [&](platform::Dialog& list) {
        EXPECT_EQ(list.Caption(), "一致性检查");
        EXPECT_FALSE(list.HasControl(cid::kWriteAnywayButton));
        for (int r = 0; r < list.ListRowCount(cid::kFindingList); ++r) {
            subjects.push_back(list.ListCell(cid::kFindingList, r, 0));
        }
        EXPECT_TRUE(list.UserSelectRows(cid::kFindingList, {0}));
        EXPECT_TRUE(list.UserClick(cid::kGoButton));
        EXPECT_TRUE(list.UserSelectRows(cid::kFindingList, {1}));
        EXPECT_TRUE(list.UserClick(cid::kGoButton));
    });
    ASSERT_TRUE(w.UserClick(kCheckButton));
    EXPECT_EQ(subjects, (std::vector<std::string>{"键盘", "系统"}));
    const std::vector<int> log = backend_.ModalLog();
    EXPECT_EQ(log, (std::vector<int>{ConsistencyList::kDialogId, editors::KeypadEditor::kDialogId,
                                     editors::SystemEditor::kDialogId}));
}

TEST_F(ConsistencyListTest, TheZoneGridButtonOpensTheGridOnTheSitesImage) {
    MainWindow& w = Open();
    int rows = 0;
    backend_.ExpectModal(app::ZoneGrid::kDialogId,
                         [&](platform::Dialog& grid) { rows = grid.ListRowCount(gid::kGrid); });
    ASSERT_TRUE(w.UserClick(kZoneGridButton));
    EXPECT_EQ(rows, app::ZoneGrid::kZoneRows);
    // While a write runs the grid is locked with the editors.
    ASSERT_TRUE(w.UserClick(kWriteAllButton));
    EXPECT_FALSE(w.IsWindowEnabled(kZoneGridButton));
    EXPECT_FALSE(w.IsWindowEnabled(kCheckButton));
    w.StopWrite();
}

}  // namespace
