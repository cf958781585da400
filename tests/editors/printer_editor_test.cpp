#include "editors/printer_editor.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "editors/fields_testing.h"
#include "platform/system/file.h"

using editors_testing::Bytes;
using Editor = editors::PrinterEditor;
namespace ids = editors::printer_ids;

namespace {

// Adds nothing to the base fixture; it gives these tests their own suite name.
class PrintTest : public editors_testing::EditorImageTest {};

// Runs parallel to kFlagItems: the same index must mean the same flag in both, since the tests
// pair a control with its element by index.
const int kFlags[] = {ids::kEnable, ids::kPrintAlarms, ids::kPrintFaults, ids::kPrintOperations};
const char* const kFlagItems[] = {"PRN-ENABLE", "PRN-ALARM-EN", "PRN-TRL-EN", "PRN-OPT-EN"};

TEST_F(PrintTest, OpensWithTheFactoryValues) {
    Editor dlg;
    dlg.Create();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(dlg.GetCheck(ids::kEnable));
    EXPECT_TRUE(dlg.GetCheck(ids::kPrintAlarms));
    EXPECT_FALSE(dlg.GetCheck(ids::kPrintFaults));
    EXPECT_FALSE(dlg.GetCheck(ids::kPrintOperations));
    EXPECT_EQ(dlg.GetWindowText(ids::kTestInterval), "24");
}

// With the printer allowed, each option box is its own flag (box 0 is the printer's).
TEST_F(PrintTest, EachCheckBoxIsItsOwnFlag) {
    for (int i = 1; i < 4; ++i) {
        FillWithNoise();
        for (int j = 0; j < 4; ++j) SetElement(kFlagItems[j], 0, 0, Bytes{j == 0 || j == i ? uint8_t{1} : uint8_t{0}});
        Bytes before = ReadImage();
        Editor dlg;
        dlg.Create();
        for (int j = 0; j < 4; ++j) EXPECT_EQ(dlg.GetCheck(kFlags[j]), j == 0 || i == j) << i << j;
        // Move the tick to the next option and save.
        const int next = i % 3 + 1;
        ASSERT_TRUE(dlg.UserClick(kFlags[i]));
        ASSERT_TRUE(dlg.UserClick(kFlags[next]));
        dlg.UserType(ids::kTestInterval, "999");
        backend.ClearMessages();
        dlg.UserClick(ids::kSave);
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(StrayChanges(before, ReadImage(),
                               Offsets({{"PRN-ENABLE"},
                                        {"PRN-ALARM-EN"},
                                        {"PRN-TRL-EN"},
                                        {"PRN-OPT-EN"},
                                        {"PRN-TEST-TIME"}})),
                  std::vector<uint32_t>{});
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(Element(kFlagItems[j]), Bytes{j == 0 || j == next ? uint8_t{1} : uint8_t{0}});
        }
        EXPECT_EQ(Element("PRN-TEST-TIME"), (Bytes{0x03, 0xE7}));
    }
}

// 报警/故障/操作 mean nothing while the printer is off: disabled, they keep what they hold.
TEST_F(PrintTest, TheOptionsAreDisabledWhileThePrinterIsNotAllowed) {
    for (int j = 0; j < 4; ++j) SetElement(kFlagItems[j], 0, 0, Bytes{j == 2 ? uint8_t{1} : uint8_t{0}});
    Editor dlg;
    dlg.Create();
    for (int j = 1; j < 4; ++j) EXPECT_FALSE(dlg.IsWindowEnabled(kFlags[j])) << j;
    EXPECT_FALSE(dlg.UserClick(kFlags[1]));
    ASSERT_TRUE(dlg.UserClick(kFlags[0]));
    for (int j = 1; j < 4; ++j) EXPECT_TRUE(dlg.IsWindowEnabled(kFlags[j])) << j;
    ASSERT_TRUE(dlg.UserClick(kFlags[3]));
    ASSERT_TRUE(dlg.UserClick(kFlags[0]));
    for (int j = 1; j < 4; ++j) EXPECT_FALSE(dlg.IsWindowEnabled(kFlags[j])) << j;
    EXPECT_TRUE(dlg.IsWindowEnabled(ids::kTestInterval));
    dlg.UserClick(ids::kSave);
    EXPECT_TRUE(Messages().empty());
    const uint8_t saved[] = {0, 0, 1, 1};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(Element(kFlagItems[j]), Bytes{saved[j]}) << j;
}

// Only a stored 1 loads as ticked. A save then writes 0 over any other value, even if the box was
// not touched, so the odd byte is not kept.
TEST_F(PrintTest, FlagsOtherThanOneLoadClearAndSaveAsZero) {
    SetElement("PRN-ENABLE", 0, 0, Bytes{2});
    SetElement("PRN-ALARM-EN", 0, 0, Bytes{0xFF});
    Editor dlg;
    dlg.Create();
    EXPECT_FALSE(dlg.GetCheck(ids::kEnable));
    EXPECT_FALSE(dlg.GetCheck(ids::kPrintAlarms));
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(Element("PRN-ENABLE"), Bytes{0});
    EXPECT_EQ(Element("PRN-ALARM-EN"), Bytes{0});
}

TEST_F(PrintTest, TheIntervalIsRangeCheckedAfterTheFlagsAreWritten) {
    struct Case {
        const char* typed;
        Bytes stored;
        const char* refusal;
    } cases[] = {
        {"24", {0x00, 0x18}, nullptr},
        {"999", {0x03, 0xE7}, nullptr},
        {"0", {0x00, 0x00}, nullptr},
        {"1000", {0x55, 0x66}, "打印测试时间超限！"},
        {"", {0x55, 0x66}, "测试时间间隔不能为空！"},
        {"00999", {0x03, 0xE7}, nullptr},
    };
    for (const Case& c : cases) {
        SetElement("PRN-TEST-TIME", 0, 0, Bytes{0x55, 0x66});
        SetElement("PRN-OPT-EN", 0, 0, Bytes{0});
        Editor dlg;
        dlg.Create();
        backend.ClearMessages();
        dlg.SetWindowText(ids::kTestInterval, c.typed);
        dlg.SetCheck(ids::kPrintOperations, true);
        dlg.UserClick(ids::kSave);
        EXPECT_EQ(Messages(), c.refusal ? std::vector<std::string>{c.refusal}
                                        : std::vector<std::string>{})
            << c.typed;
        EXPECT_EQ(Element("PRN-TEST-TIME"), c.stored) << c.typed;
        EXPECT_EQ(Element("PRN-OPT-EN"), Bytes{1}) << c.typed;
        EXPECT_EQ(dlg.GetWindowText(ids::kTestInterval), c.typed);
    }
    Editor dlg;
    dlg.Create();
    EXPECT_EQ(dlg.GetWindowText(ids::kTestInterval), "999");  // 00999 reloads without zeros
}

TEST_F(PrintTest, AMissingImageGivesBlankControlsAndIsNotCreated) {
    std::filesystem::remove(kImageFileName);
    Editor dlg;
    dlg.Create();
    EXPECT_FALSE(dlg.GetCheck(ids::kPrintAlarms));
    EXPECT_EQ(dlg.GetWindowText(ids::kTestInterval), "");
    dlg.UserClick(ids::kSave);
    // The failed load and the refused save give one message each.
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "打开文件失败!"));
    EXPECT_FALSE(std::filesystem::exists(kImageFileName));
}

TEST_F(PrintTest, AnOpenThatFailedRefusesTheSaveOnceTheImageIsFree) {
    const Bytes before = ReadImage();
    Editor dlg;
    {
        platform::BinaryFile holder;  // exclusive: the editor's open fails while it lives
        ASSERT_TRUE(holder.Open(kImageFileName, platform::BinaryFile::Mode::Read));
        dlg.Create();
    }
    // Saving the emptied controls would clear every flag and fail on the interval.
    dlg.UserClick(ids::kEnable);
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(ReadImage(), before);
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "配置文件正被其他程序使用!"));
}

}  // namespace
