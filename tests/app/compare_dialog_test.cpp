// 比较 on the headless backend: the factory values as the other side, and ticked
// differences copied into the site: one, all of an item, all; a value the site cannot
// store refused with its field's message and left as the site had it.

#include "app/compare_dialog.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/site_copy.h"
#include "documents/diff.h"
#include "documents/site_versions.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "platform/headless/headless_backend.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace app;
using namespace app::compare_ids;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Two sites on disk that start out equal: the one under test in the temporary directory and a
// second in a folder inside it. A test changes the image of either with Put, drives the dialog
// through its control ids as a person would, and reads back the list, the summary and the
// messages. What a copy really stored is judged by FromFactory from the image file, not from what
// the dialog shows.
class CompareDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallBackend(&backend);
        fs::create_directories(other);
        for (const fs::path& site : {site_.Path(), other}) {
            ASSERT_EQ(model::ImageStatus::Ok,
                      model::CreateImageIfMissing((site / model::kImageFileName).string()));
        }
    }
    // The backend is a member of the fixture, so it is uninstalled here, before it is destroyed
    // and its address would dangle.
    void TearDown() override { platform::InstallBackend(nullptr); }

    // Writes into the image file itself, past the editors and their range checks, which is how a
    // value the keypad editor refuses gets there. Only the first column of the row is set.
    static void Put(const fs::path& site, const char* name, uint32_t row, Bytes value) {
        model::ParamItem item;
        ASSERT_TRUE(model::LookupParam(name, item));
        Bytes image = testsupport::ReadBytes((site / model::kImageFileName).string());
        // Brings the value to the item's width, so the copy cannot run into the next element.
        // Zeros are added at the end, so a number, high byte first, must be given at full width:
        // {20} in a two-byte item would read as 0x1400, not 20.
        value.resize(item.elemSize, 0);
        std::copy(value.begin(), value.end(), image.begin() + model::ElementOffset(item, row, 0));
        testsupport::WriteBytes((site / model::kImageFileName).string(), image);
    }
    std::string Image() const { return (site_.Path() / model::kImageFileName).string(); }
    std::vector<std::string> Column(const CompareDialog& d, int column) const {
        std::vector<std::string> cells;
        for (int row = 0; row < d.ListRowCount(kLinesList); ++row)
            cells.push_back(d.ListCell(kLinesList, row, column));
        return cells;
    }
    std::vector<std::string> FromFactory() const {
        return documents::DiffSides(documents::FactorySide(),
                                    *documents::ReadDiffSide(site_.Path().string()).side);
    }

    platform::HeadlessBackend backend;
    testsupport::TempDir site_{"compare_site"};
    // Built from site_, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    fs::path other = site_.Path() / "other";
};

TEST_F(CompareDialogTest, TheFactoryButtonComparesWithTheFactoryValues) {
    CompareDialog d(Image(), "", site_.Path().string());
    d.Create();
    // One click both names the factory values as the other side and compares; kRunButton is not
    // needed here.
    ASSERT_TRUE(d.UserClick(kFactoryButton));
    EXPECT_EQ(d.GetWindowText(kOtherEdit), documents::kFactoryText);
    EXPECT_EQ(d.GetWindowText(kSummaryLabel), documents::kSameAsFactoryText);
    EXPECT_EQ(d.ListRowCount(kLinesList), 0);

    // The image changes under the open dialog, so the next comparison passes only if it reads the
    // file again.
    Put(site_.Path(), "EXIT-TIME", 0, {0, 20});
    // Typed into the field, the window's word names them too.
    ASSERT_TRUE(d.UserType(kOtherEdit, documents::kFactoryText));
    ASSERT_TRUE(d.UserClick(kRunButton));
    EXPECT_EQ(d.GetWindowText(kSummaryLabel), "共 1 项不同");
    // The site's value stands left of the arrow and the other side's right: 20 was just put into
    // the site, 10 is the factory's.
    EXPECT_EQ(Column(d, kDifferenceColumn),
              (std::vector<std::string>{"键盘 主键盘 退出延时: 20 → 10"}));
    EXPECT_EQ(Column(d, kItemColumn), (std::vector<std::string>{"键盘时间参数"}));
}

TEST_F(CompareDialogTest, TickedDifferencesAreCopiedAndARefusedValueKeepsTheSites) {
    Put(other, "EXIT-TIME", 0, {0, 20});
    Put(other, "ENTER-TIME", 0, {0, 40});
    Put(other, "ALARM-TIME", 0, {0x05, 0xDC});  // 1500: the keypad editor takes 0 to 999
    Put(other, "IP-ADDR", 0, {10, 0, 0, 5});
    Put(other, "PRN-TEST-TIME", 0, {0, 48});
    CompareDialog d(Image(), "", site_.Path().string());
    d.Create();
    EXPECT_FALSE(d.IsWindowEnabled(kCopyButton)) << "nothing ticked, and a record is no source";
    ASSERT_TRUE(d.UserType(kOtherEdit, other.string()));
    ASSERT_TRUE(d.UserClick(kRunButton));
    const std::vector<std::string> lines = Column(d, kDifferenceColumn);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_FALSE(d.IsWindowEnabled(kCopyButton));

    // One row opened ticks it, again takes the tick back; then the keypad times as an item.
    const int ip =
        static_cast<int>(std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.starts_with("网络"); }) -
                         lines.begin());
    ASSERT_TRUE(d.UserActivateRow(kLinesList, ip));
    EXPECT_EQ(d.ListCell(kLinesList, ip, kTickColumn), kTickMark);
    ASSERT_TRUE(d.UserActivateRow(kLinesList, ip));
    EXPECT_EQ(d.ListCell(kLinesList, ip, kTickColumn), "");
    // Row 0 is one of the keypad times, and the item button widens that one row to every line of
    // its item. The count of 3 runs over all lines, so it also shows that the network line's tick
    // was really taken back.
    ASSERT_TRUE(d.UserSelectRows(kLinesList, {0}));
    ASSERT_TRUE(d.UserClick(kTickItemButton));
    EXPECT_EQ(std::count(d.Ticked().begin(), d.Ticked().end(), true), 3) << "the three times";
    ASSERT_TRUE(d.UserSelectRows(kLinesList, {ip}));
    ASSERT_TRUE(d.UserClick(kTickSelectedButton));
    ASSERT_TRUE(d.IsWindowEnabled(kCopyButton));

    backend.ClearMessages();
    // Four lines are ticked: the three times and the address. The alarm time is refused and does
    // not hold up the others, so 3 are copied, 1 is refused, and of the 5 differences 2 remain.
    ASSERT_TRUE(d.UserClick(kCopyButton));
    EXPECT_EQ(backend.Messages(),
              (std::vector<std::string>{"键盘 主键盘 报警时间: 报警时间超限！"}));
    EXPECT_EQ(d.Copied(), 3u);
    EXPECT_EQ(d.GetWindowText(kSummaryLabel), CopiedText(3, 1) + "；共 2 项不同");
    // What is left: the refused alarm time, and the printer that was not ticked.
    const std::vector<std::string> left = Column(d, kDifferenceColumn);
    ASSERT_EQ(left.size(), 2u);
    // 180 is the value the site had before the copy; a refused value is not cut down to the
    // nearest allowed one.
    EXPECT_EQ(left[0], "键盘 主键盘 报警时间: 180 → 1500");
    EXPECT_TRUE(left[1].starts_with("打印机 ")) << left[1];
    EXPECT_EQ(FromFactory(), (std::vector<std::string>{"键盘 主键盘 退出延时: 10 → 20",
                                                       "键盘 主键盘 进入延时: 30 → 40",
                                                       "网络 主机IP地址: 0.0.0.0 → 10.0.0.5"}));

    // The copy is a version of the site's history, after the image as it stood.
    const auto versions =
        documents::ReadHistory(model::Site(site_.Path().string())).history.Versions();
    ASSERT_FALSE(versions.empty());
    EXPECT_EQ(versions.back().what, CopiedFromWhat(other.string(), 3));
    EXPECT_EQ(versions.back().changedCount, 3);

    // All ticked and copied: only the refusal stays.
    ASSERT_TRUE(d.UserClick(kTickAllButton));
    backend.ClearMessages();
    // The two lines left are ticked: the printer's is copied, and the alarm time is refused once
    // more with its single message.
    ASSERT_TRUE(d.UserClick(kCopyButton));
    EXPECT_EQ(backend.Messages().size(), 1u);
    EXPECT_EQ(Column(d, kDifferenceColumn), (std::vector<std::string>{left[0]}));
}

// Read-only is set before Create. Comparing still works and finds the one line, but both ticking
// and copying stay disabled, although there is a difference that could be ticked.
TEST_F(CompareDialogTest, AReadOnlySiteComparesButCopiesNothing) {
    Put(other, "EXIT-TIME", 0, {0, 20});
    CompareDialog d(Image(), "", site_.Path().string());
    d.SetReadOnly(true);
    d.Create();
    ASSERT_TRUE(d.UserType(kOtherEdit, other.string()));
    ASSERT_TRUE(d.UserClick(kRunButton));
    EXPECT_EQ(d.ListRowCount(kLinesList), 1);
    EXPECT_FALSE(d.IsWindowEnabled(kTickAllButton));
    EXPECT_FALSE(d.IsWindowEnabled(kCopyButton));
}

}  // namespace
