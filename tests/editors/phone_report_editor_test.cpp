#include "editors/phone_report_editor.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "editors/fields_testing.h"
#include "platform/system/file.h"

using editors_testing::B;
using editors_testing::Bytes;
using Editor = editors::PhoneReportEditor;
namespace ids = editors::phone_report_ids;

namespace {

// Adds only the list of elements this dialog may write. The image handling comes from the base
// fixture.
class TelTest : public editors_testing::EditorImageTest {
  protected:
    // The image offsets a save may change, for StrayChanges, which reports differences outside
    // them. An element the dialog writes but this list lacks would be reported as a stray change.
    static std::set<uint32_t> TelElements() {
        std::vector<Elem> elems = {{"TEL-RING-NUM"}, {"TEL-ARM-REPORT"}, {"TEL-TEST-TIME"},
                                   {"TEL-ALARM-ID"}, {"TEL-ALARM-ATTR"}, {"TEL-ARM-ATTR"}};
        // The eleven numbers are one item, and the last index picks the slot, 0 to 10.
        for (uint32_t slot = 0; slot < 11; ++slot) elems.push_back({"TEL-NUM", 0, slot});
        return Offsets(elems);
    }
};

TEST_F(TelTest, OpensWithTheFactoryValues) {
    Editor dlg;
    dlg.Create();
    EXPECT_TRUE(Messages().empty());
    // The factory's 15 spaces show as an empty field, so typed digits are not lost
    // behind them.
    for (int slot = 0; slot < ids::kNumbers; ++slot) {
        EXPECT_EQ(dlg.GetWindowText(ids::kFirstNumber + slot), "") << slot;
    }
    // The ring list starts at 0, so position and stored value are the same number.
    EXPECT_EQ(dlg.GetCurSel(ids::kRingCount), 5);
    EXPECT_FALSE(dlg.GetCheck(ids::kArmReport));
    EXPECT_EQ(dlg.GetWindowText(ids::kOnlineInterval), "0");
    EXPECT_EQ(dlg.GetWindowText(ids::kCentreId), "1000");
    // The target lists start at 1, so a stored 4 is position 3 and its text opens with the stored
    // digit.
    EXPECT_EQ(dlg.GetWindowText(ids::kAlarmTarget), "4:上报到中心1，中心2备用");
    EXPECT_EQ(dlg.GetWindowText(ids::kArmTarget), "5:上报到中心2，中心1备用");
}

TEST_F(TelTest, SavingUntouchedFactoryValuesRewritesTheSameBytes) {
    // Taken before Create, so a write made by the load would fail the comparison as well as one
    // made by the save.
    Bytes before = ReadImage();
    Editor dlg;
    dlg.Create();
    dlg.UserClick(ids::kSave);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(ReadImage(), before);  // 15 spaces stay 15 spaces, and so on
}

TEST_F(TelTest, SaveWritesEveryControlIntoItsOwnElementOnly) {
    // Over noise, a write to a wrong place is likely to change something, where one zero written
    // over another would pass unseen.
    Bytes before = FillWithNoise();
    Editor dlg;
    dlg.Create();
    for (int slot = 0; slot < ids::kNumbers; ++slot) {
        // A different number for each slot, 1000 to 1010, so that swapped or repeated slots fail
        // below.
        dlg.SetWindowText(ids::kFirstNumber + slot, std::to_string(1000 + slot));
    }
    dlg.UserSelect(ids::kRingCount, 9);
    dlg.SetCheck(ids::kArmReport, true);
    dlg.UserType(ids::kOnlineInterval, "999");
    dlg.UserType(ids::kCentreId, "9999");
    dlg.UserSelect(ids::kAlarmTarget, 0);
    dlg.UserSelect(ids::kArmTarget, 2);
    // Drops whatever was reported before the save, since the loaded noise need not hold valid
    // values.
    backend.ClearMessages();
    dlg.UserClick(ids::kSave);

    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(StrayChanges(before, ReadImage(), TelElements()), std::vector<uint32_t>{});
    for (uint32_t slot = 0; slot < 11; ++slot) {
        Bytes number = Element("TEL-NUM", 0, slot);
        // Four digits and their terminator are compared. What lies behind the terminator is left
        // open here.
        EXPECT_EQ(Bytes(number.begin(), number.begin() + 5), B(std::to_string(1000 + slot) + '\0'))
            << slot;
    }
    EXPECT_EQ(Element("TEL-RING-NUM"), Bytes{9});
    EXPECT_EQ(Element("TEL-ARM-REPORT"), Bytes{1});
    // Stored high byte first: 999 is 0x03E7, and 9999 below is 0x270F.
    EXPECT_EQ(Element("TEL-TEST-TIME"), (Bytes{0x03, 0xE7}));
    EXPECT_EQ(Element("TEL-ALARM-ID"), (Bytes{0x27, 0x0F}));
    // Position 0 is stored as 1, and position 2 below as 3.
    EXPECT_EQ(Element("TEL-ALARM-ATTR"), Bytes{1});
    EXPECT_EQ(Element("TEL-ARM-ATTR"), Bytes{3});
}

// A number is stored as typed or refused whole: never cut, and never stripped of the
// characters the panel dials ('*', '#') or of one it does not ('-').
TEST_F(TelTest, NumbersRoundTripWithinFifteenBytesOrAreRefusedWhole) {
    const Bytes factory = Element("TEL-NUM", 0, 10);
    struct Case {
        std::string typed;
        Bytes prefix;  // stored bytes that carry meaning
        std::string reloaded;
        std::vector<std::string> messages;
    } cases[] = {
        {"123456789012345", B("123456789012345"), "123456789012345", {}},
        {"12345678901234567890", factory, "", {"用户号码8超长！（最多15位，数字和*#）"}},
        {"", factory, "", {}},  // left as the load showed it: the padding stays
        {"075512345678", B(std::string("075512345678") + '\0'), "075512345678", {}},
        {"0755*5678#", B(std::string("0755*5678#") + '\0'), "0755*5678#", {}},
        {"0755-1234*5678#", factory, "", {"用户号码8只能含数字和*#！"}},
        {std::string(15, ' '), Bytes(15, ' '), "", {}},
    };
    for (const Case& c : cases) {
        SetElement("TEL-NUM", 0, 10, factory);
        backend.ClearMessages();
        Editor dlg;
        dlg.Create();
        ASSERT_TRUE(dlg.UserType(ids::kFirstNumber + 10, c.typed));
        EXPECT_EQ(dlg.GetWindowText(ids::kFirstNumber + 10), c.typed) << "typing keeps it all";
        dlg.UserClick(ids::kSave);
        EXPECT_EQ(Messages(), c.messages) << c.typed;
        Bytes stored = Element("TEL-NUM", 0, 10);
        EXPECT_EQ(Bytes(stored.begin(), stored.begin() + c.prefix.size()), c.prefix) << c.typed;
        Editor again;
        again.Create();
        EXPECT_EQ(again.GetWindowText(ids::kFirstNumber + 10), c.reloaded) << c.typed;
    }
}

// The centre knows the panel by four digits: what was typed comes back as it was.
TEST_F(TelTest, TheCentreIdKeepsItsFourDigits) {
    Editor dlg;
    dlg.Create();
    ASSERT_TRUE(dlg.UserType(ids::kCentreId, "0123"));
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(Element("TEL-ALARM-ID"), (Bytes{0, 123}));
    Editor again;
    again.Create();
    EXPECT_EQ(again.GetWindowText(ids::kCentreId), "0123");
    EXPECT_TRUE(again.State(ids::kCentreId).shownFromStart);
    EXPECT_TRUE(Messages().empty());
}

// The ring count is valid from 0 to 9 and is its own list position. The targets are valid from 1
// to 5 and sit one position lower, so a stored 3 selects position 2. Saving an empty selection
// reports the field and leaves its byte alone.
TEST_F(TelTest, ChoicesLoadAndSaveAsTheirStoredValues) {
    const std::vector<std::string> allRefused = {"振铃次数错误!", "报警上报中心错误!",
                                                 "撤布防上报中心错误!"};
    struct Case {
        uint8_t ring, target;        // stored
        int ringShown, targetShown;  // selection after the load
        uint8_t ringSaved, targetSaved;
        std::vector<std::string> messages;
    } cases[] = {
        {0, 3, 0, 2, 0, 3, {}},
        {9, 5, 9, 4, 9, 5, {}},
        // A value outside the list shows no item; saving keeps it rather than storing
        // 0xFF or 0 for "nothing".
        {10, 0, -1, -1, 10, 0, allRefused},
        {255, 6, -1, -1, 255, 6, allRefused},
        {3, 6, 3, -1, 3, 6, {"报警上报中心错误!", "撤布防上报中心错误!"}},
    };
    for (const Case& c : cases) {
        // Both targets get the same byte, so one expected position and one expected saved value
        // serve for the two.
        SetElement("TEL-RING-NUM", 0, 0, Bytes{c.ring});
        SetElement("TEL-ALARM-ATTR", 0, 0, Bytes{c.target});
        SetElement("TEL-ARM-ATTR", 0, 0, Bytes{c.target});
        Editor dlg;
        dlg.Create();
        // The plus turns the uint8_t into an int, so a failure prints a number and not a
        // character.
        EXPECT_EQ(dlg.GetCurSel(ids::kRingCount), c.ringShown) << +c.ring;
        EXPECT_EQ(dlg.GetCurSel(ids::kAlarmTarget), c.targetShown) << +c.target;
        EXPECT_EQ(dlg.GetCurSel(ids::kArmTarget), c.targetShown) << +c.target;
        backend.ClearMessages();
        dlg.UserClick(ids::kSave);
        // The order counts too: ring count, alarm target, arm target.
        EXPECT_EQ(Messages(), c.messages) << +c.ring << "/" << +c.target;
        EXPECT_EQ(Element("TEL-RING-NUM"), Bytes{c.ringSaved}) << +c.ring;
        EXPECT_EQ(Element("TEL-ALARM-ATTR"), Bytes{c.targetSaved}) << +c.target;
        EXPECT_EQ(Element("TEL-ARM-ATTR"), Bytes{c.targetSaved}) << +c.target;
    }
    // The rows above compare positions only; this ties the stored 3 to the text of its item.
    SetElement("TEL-ALARM-ATTR", 0, 0, Bytes{3});
    Editor dlg;
    dlg.Create();
    EXPECT_EQ(dlg.GetWindowText(ids::kAlarmTarget), "3:上报到中心1和中心2");
}

TEST_F(TelTest, IntervalAndCentreIdAreRangeChecked) {
    struct Case {
        const char* interval;
        const char* id;
        Bytes intervalStored, idStored;
        const char* idReloaded;
        std::vector<std::string> messages;
    } cases[] = {
        {"999", "9999", {0x03, 0xE7}, {0x27, 0x0F}, "9999", {}},
        {"0", "0001", {0x00, 0x00}, {0x00, 0x01}, "0001", {}},
        {"0", "1", {0x00, 0x00}, {0x00, 0x01}, "0001", {}},
        {"1000", "1234", {0xAA, 0xBB}, {0x04, 0xD2}, "1234", {"在线上报中心3时间间隔超限！"}},
        {"24", "10000", {0x00, 0x18}, {0xCC, 0xDD}, "52445", {"中心ID号超限！"}},
        {"",
         "",
         {0xAA, 0xBB},
         {0xCC, 0xDD},
         "52445",
         {"在线上报中心3时间间隔不能为空！", "中心ID号不能为空！"}},
    };
    for (const Case& c : cases) {
        SetElement("TEL-TEST-TIME", 0, 0, Bytes{0xAA, 0xBB});
        SetElement("TEL-ALARM-ID", 0, 0, Bytes{0xCC, 0xDD});
        SetElement("TEL-ARM-ATTR", 0, 0, Bytes{0});
        Editor dlg;
        dlg.Create();
        backend.ClearMessages();
        dlg.SetWindowText(ids::kOnlineInterval, c.interval);
        dlg.SetWindowText(ids::kCentreId, c.id);
        dlg.SetCurSel(ids::kArmTarget, 1);
        dlg.UserClick(ids::kSave);
        EXPECT_EQ(Messages(), c.messages) << c.interval << "/" << c.id;
        EXPECT_EQ(Element("TEL-TEST-TIME"), c.intervalStored) << c.interval;
        EXPECT_EQ(Element("TEL-ALARM-ID"), c.idStored) << c.id;
        EXPECT_EQ(Element("TEL-ARM-ATTR"), Bytes{2});  // written after both checks
        Editor again;
        again.Create();
        EXPECT_EQ(again.GetWindowText(ids::kCentreId), c.idReloaded) << c.id;
    }
}

// Typed text is matched by its number, with leading zeros and outer spaces ignored, or by the
// whole item text. A number outside the list or a mere piece of an item's text is refused, and the
// stored byte stays.
TEST_F(TelTest, TypedChoicesSelectTheirItemOrAreRefused) {
    struct Case {
        const char* ring;
        const char* target;
        uint8_t ringSaved, targetSaved;  // the image held 5 and 4
        const char* ringShown;
        const char* targetShown;
        std::vector<std::string> messages;
    } cases[] = {
        {"7", "2", 7, 2, "7", "2:仅上报到中心2", {}},
        {"07", "02", 7, 2, "7", "2:仅上报到中心2", {}},
        {" 0 ", "3:上报到中心1和中心2", 0, 3, "0", "3:上报到中心1和中心2", {}},
        {"10", "6", 5, 4, "10", "6", {"振铃次数错误!", "报警上报中心错误!"}},
        {"", "中心1", 5, 4, "", "中心1", {"振铃次数错误!", "报警上报中心错误!"}},
    };
    for (const Case& c : cases) {
        // Set anew for each row, so a refused row must find exactly 5 and 4 again.
        SetElement("TEL-RING-NUM", 0, 0, Bytes{5});
        SetElement("TEL-ALARM-ATTR", 0, 0, Bytes{4});
        Editor dlg;
        dlg.Create();
        // Were the typing itself turned down, the row would test the loaded values, so it stops
        // here.
        ASSERT_TRUE(dlg.UserType(ids::kRingCount, c.ring));
        ASSERT_TRUE(dlg.UserType(ids::kAlarmTarget, c.target));
        backend.ClearMessages();
        dlg.UserClick(ids::kSave);
        EXPECT_EQ(Messages(), c.messages) << c.ring << "/" << c.target;
        EXPECT_EQ(Element("TEL-RING-NUM"), Bytes{c.ringSaved}) << c.ring;
        EXPECT_EQ(Element("TEL-ALARM-ATTR"), Bytes{c.targetSaved}) << c.target;
        // What the combo shows is what was saved; refused text stays to be corrected.
        EXPECT_EQ(dlg.GetWindowText(ids::kRingCount), c.ringShown);
        EXPECT_EQ(dlg.GetWindowText(ids::kAlarmTarget), c.targetShown);
    }
}

// A number of 15 spaces loads as empty text, so empty text at the save has two meanings: keep the
// spaces if the field was loaded that way, or store zeros if a real number was cleared. Slot 4
// covers the first case and slot 5 the second.
TEST_F(TelTest, NumbersHeldAsSpacesShowEmptyAndKeepTheirBytesUntilDigitsAreTyped) {
    struct Case {
        const char* typed;  // nullptr: left as loaded
        Bytes stored;
        const char* reloaded;
    } cases[] = {
        {nullptr, Bytes(15, ' '), ""},
        {"", Bytes(15, ' '), ""},  // typed and cleared again: still what was loaded
        {"12345", Bytes{'1', '2', '3', '4', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "12345"},
        {"123456789012345", B("123456789012345"), "123456789012345"},
    };
    for (const Case& c : cases) {
        SetElement("TEL-NUM", 0, 4, Bytes(15, ' '));
        // Spaces behind a terminator are not a blank number: this one shows as "7".
        SetElement("TEL-NUM", 0, 5,
                   Bytes{'7', 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
        Editor dlg;
        dlg.Create();
        ASSERT_EQ(dlg.GetWindowText(ids::kFirstNumber + 4), "");
        ASSERT_EQ(dlg.GetWindowText(ids::kFirstNumber + 5), "7");
        if (c.typed) {
            // Typing a digit first makes the field really change, so the row with empty text tests
            // typing and clearing, not an untouched field.
            ASSERT_TRUE(dlg.UserType(ids::kFirstNumber + 4, "9"));
            dlg.UserType(ids::kFirstNumber + 4, c.typed);
            ASSERT_EQ(dlg.GetWindowText(ids::kFirstNumber + 4), c.typed);
        }
        // This slot showed "7", so emptying it is a real change and must store 15 zero bytes,
        // including over the spaces behind the old terminator.
        dlg.UserType(ids::kFirstNumber + 5, "");
        dlg.UserClick(ids::kSave);
        EXPECT_TRUE(Messages().empty());
        // In the "12345" row the ten bytes behind the digits must be zero, with none of the old
        // spaces left.
        EXPECT_EQ(Element("TEL-NUM", 0, 4), c.stored) << (c.typed ? c.typed : "untouched");
        EXPECT_EQ(Element("TEL-NUM", 0, 5), Bytes(15, 0)) << "a number cleared by hand";
        Editor again;
        again.Create();
        EXPECT_EQ(again.GetWindowText(ids::kFirstNumber + 4), c.reloaded);
    }
}

TEST_F(TelTest, AnOpenThatFailedRefusesEverySaveOfThisDialog) {
    Bytes before = ReadImage();
    Editor dlg;
    {
        platform::BinaryFile holder;  // exclusive: the editor's open fails while it lives
        ASSERT_TRUE(holder.Open(kImageFileName, platform::BinaryFile::Mode::Read));
        dlg.Create();
    }
    EXPECT_EQ(dlg.GetCurSel(ids::kAlarmTarget), -1);
    dlg.UserType(ids::kFirstNumber, "110");
    dlg.UserSelect(ids::kAlarmTarget, 0);
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "配置文件正被其他程序使用!"));
    EXPECT_EQ(ReadImage(), before);
}

TEST_F(TelTest, AMissingImageGivesBlankControlsAndIsNotCreated) {
    // Must come before Create, which is where the image is opened for the load.
    std::filesystem::remove(kImageFileName);
    Editor dlg;
    dlg.Create();
    EXPECT_EQ(dlg.GetWindowText(ids::kFirstNumber), "");
    EXPECT_EQ(dlg.GetCurSel(ids::kRingCount), -1);
    EXPECT_EQ(dlg.GetCurSel(ids::kAlarmTarget), -1);
    EXPECT_FALSE(dlg.GetCheck(ids::kArmReport));
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "打开文件失败!"));
    // The save must not make a new image out of the blank controls.
    EXPECT_FALSE(std::filesystem::exists(kImageFileName));
}

}  // namespace
