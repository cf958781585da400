/*
 * Drives the keypad editor as a user would, by selecting, typing and clicking, and checks it
 * against the bytes of a factory image. The selected keypad is the row of the elements: choosing
 * one loads its row into the controls, and the save button writes the controls back to that row.
 * Tests outside the fixture check the numbering and layout of the device boxes from the template
 * alone. Leaving a keypad or closing the window with unsaved edits asks whether to save, so a test
 * that does this must queue the answer beforehand.
 */
#include "editors/keypad_editor.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "editors/fields_testing.h"
#include "platform/system/file.h"
#include "platform/system/gbk.h"

using editors_testing::B;
using editors_testing::Bytes;
using Editor = editors::KeypadEditor;
namespace ids = editors::keypad_ids;

namespace {

// KeypadElements bounds what a save may change. TickedDevices lists the ticked boxes in ascending
// order, so one comparison covers the clear boxes as well.
class KeypadTest : public editors_testing::EditorImageTest {
  protected:
    // Elements of keypad kp that a save may write: those of the editor's fields, each of
    // them in keypad kp's row.
    static std::set<uint32_t> KeypadElements(uint32_t kp) {
        std::vector<Elem> elems;
        for (const editors::Field& f : Editor::KeypadFields(kp)) {
            // The allowed offsets come from the editor's own fields, so without this check a field
            // bound to another keypad's row would widen the allowed set and hide its own stray
            // write.
            EXPECT_EQ(f.row, kp) << model::NameOf(f.item);
            elems.push_back({model::NameOf(f.item), f.row, f.col});
        }
        return Offsets(elems);
    }

    static std::vector<int> TickedDevices(const Editor& dlg) {
        std::vector<int> ticked;
        for (int dev = 0; dev < 128; ++dev) {
            if (dlg.GetCheck(ids::DeviceCheckId(dev))) ticked.push_back(dev);
        }
        return ticked;
    }
};

TEST(KeypadDeviceBoxes, NumbersSkipTheOtherControls) {
    // Within a run the boxes count up one number per device.
    const auto& runs = ids::kDeviceCheckRuns;
    // The 128 devices fall into runs of 16, 67 and 45 boxes, and the cases are the first and last
    // device of each. Device 82 is 82 - 16 = 66 numbers after the start of its run.
    struct Case {
        int dev;
        int id;
    } cases[] = {{0, runs[0].firstControl},  {15, runs[0].firstControl + 15},
                 {16, runs[1].firstControl}, {82, runs[1].firstControl + 66},
                 {83, runs[2].firstControl}, {127, runs[2].firstControl + 44}};
    for (const Case& c : cases) EXPECT_EQ(ids::DeviceCheckId(c.dev), c.id) << c.dev;

    // The runs stop against the controls that were numbered first.
    EXPECT_EQ(ids::DeviceCheckId(0), ids::kFollowAlarm + 1);
    EXPECT_EQ(ids::DeviceCheckId(15) + 1, ids::kSave);
    // The count combo's number sits alone between the second and third run, one above device 82's
    // box and one below device 83's.
    EXPECT_EQ(ids::DeviceCheckId(82) + 1, ids::kDeviceCount);
    EXPECT_EQ(ids::DeviceCheckId(83) - 1, ids::kDeviceCount);

    // No box shares its number with another box or with any other control of the window.
    std::set<int> boxes;
    // Goes through every device, because insert reports false as soon as a number has been seen
    // before.
    for (int dev = 0; dev < ids::kDevices; ++dev) {
        EXPECT_TRUE(boxes.insert(ids::DeviceCheckId(dev)).second) << dev;
    }
    std::set<int> others;
    for (const platform::ControlTemplate& c : editors::KeypadEditorTemplate().controls) {
        // Static controls have no number of their own. Check boxes are left out because the device
        // boxes are check boxes themselves and would clash with their own entries; the remaining
        // ones are checked by name below.
        if (c.id == platform::kStaticId || c.kind == platform::ControlKind::CheckBox) continue;
        EXPECT_EQ(boxes.count(c.id), 0u) << "control " << c.id << " is also a device box";
        others.insert(c.id);
    }
    for (int id : {ids::kFollowAlarm, ids::kFollowOperation, ids::kShowPasswords}) {
        EXPECT_EQ(boxes.count(id), 0u) << "check box " << id << " is also a device box";
    }
    // The selector, the count, the save button and the note that says saved, and the edits
    // of the password and time rows.
    EXPECT_EQ(others.size(), 4u + std::size(editors::keypad_rows::kPasswords) +
                                 std::size(editors::keypad_rows::kTimes));
}

TEST(KeypadDeviceBoxes, TemplateHoldsOneCaptionedBoxPerDeviceTenToARow) {
    const platform::DialogTemplate& t = editors::KeypadEditorTemplate();
    EXPECT_EQ(t.id, 132);
    EXPECT_EQ(t.width, 588);
    EXPECT_EQ(t.height, 325);
    // The devices' frame stands below every other control, and the window ends a margin
    // below it, however many rows the frames above it hold.
    const auto deviceFrame =
        std::find_if(t.controls.begin(), t.controls.end(), [](const platform::ControlTemplate& c) {
            // The frame is recognised by its width, so a change of that width, or another group
            // box as wide placed before it, makes this search miss it.
            return c.kind == platform::ControlKind::GroupBox && c.rect.w == 574;
        });
    ASSERT_NE(deviceFrame, t.controls.end());
    EXPECT_EQ(t.height, deviceFrame->rect.y + deviceFrame->rect.h + 7);
    // Covers the controls listed before the frame, so the order in the template matters as well as
    // the position.
    for (auto c = t.controls.begin(); c != deviceFrame; ++c) {
        // A combo's height in the template includes its drop-down list, so the closed height of 13
        // is used for it.
        EXPECT_LT(c->rect.y + (c->kind == platform::ControlKind::ComboBox ? 13 : c->rect.h),
                  deviceFrame->rect.y)
            << "control " << c->id << " (" << c->text << ") reaches into the devices' frame";
    }
    // Gives the first control with that number, or nullptr, which the callers below rely on for
    // their null checks.
    auto find = [&](int id) -> const platform::ControlTemplate* {
        for (const auto& c : t.controls) {
            if (c.id == id) return &c;
        }
        return nullptr;
    };
    for (int dev = 0; dev < 128; ++dev) {
        const platform::ControlTemplate* box = find(ids::DeviceCheckId(dev));
        ASSERT_NE(box, nullptr) << dev;
        EXPECT_EQ(box->kind, platform::ControlKind::CheckBox) << dev;
        // Numbers below ten get a leading zero, as in "设备07", and device 127 has a caption of its
        // own.
        std::string want = dev == 127 ? "主机本身自带防区（设备127）"
                           : dev < 10 ? "设备0" + std::to_string(dev)
                                      : "设备" + std::to_string(dev);
        EXPECT_EQ(box->text, want);
        // The first box of the same row: for device 57 this is 57 - 7 = 50.
        const platform::ControlTemplate* rowStart = find(ids::DeviceCheckId(dev - dev % 10));
        EXPECT_EQ(box->rect.y, rowStart->rect.y) << dev;
        // Inside a row each box stands to the right of the one before it. The first box of a row
        // is compared with the start of the row above instead.
        if (dev % 10 != 0) {
            EXPECT_GT(box->rect.x, find(ids::DeviceCheckId(dev - 1))->rect.x) << dev;
        } else if (dev > 0) {
            EXPECT_GT(box->rect.y, find(ids::DeviceCheckId(dev - 10))->rect.y) << dev;
        }
    }
    const platform::ControlTemplate* counts = find(ids::kDeviceCount);
    ASSERT_NE(counts, nullptr);
    // Counts run from 0 to 128, both included, so an item's position equals the number of devices
    // it stands for.
    ASSERT_EQ(counts->items.size(), 129u);
    EXPECT_EQ(counts->items.front(), "0");
    EXPECT_EQ(counts->items.back(), "128");
}

TEST_F(KeypadTest, OpensOnTheMainKeypadWithItsFactoryValues) {
    Editor dlg;
    dlg.Create();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(dlg.GetCurSel(ids::kKeypadSelector), 0);
    // The count starts unselected, not at 0, even though no box is ticked.
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceCount), -1);
    EXPECT_EQ(dlg.GetWindowText(ids::kProgramPassword), "482917");
    EXPECT_EQ(dlg.GetWindowText(ids::kOperationPassword1), "639148");
    EXPECT_EQ(dlg.GetWindowText(ids::kOperationPassword2), "751836");
    EXPECT_EQ(dlg.GetWindowText(ids::kAlarmTime), "180");
    EXPECT_EQ(dlg.GetWindowText(ids::kExitTime), "10");
    EXPECT_EQ(dlg.GetWindowText(ids::kEnterTime), "30");
    EXPECT_TRUE(dlg.GetCheck(ids::kFollowAlarm));
    EXPECT_FALSE(dlg.GetCheck(ids::kFollowOperation));
    EXPECT_TRUE(TickedDevices(dlg).empty());

    dlg.UserSelect(ids::kKeypadSelector, 1);
    EXPECT_FALSE(dlg.GetCheck(ids::kFollowAlarm));  // only the main keypad follows by default
}

TEST_F(KeypadTest, LoadsEachControlFromTheSelectedKeypadsElements) {
    const uint32_t kp = 5;
    SetElement("P-PWP", kp, 0, B("111111"));
    // The text ends at the first zero byte, so only "22" may be shown and the letters behind it
    // are ignored.
    SetElement("P-PWU", kp, 0, Bytes{'2', '2', 0, 'x', 'y', 'z'});
    SetElement("P-PWU", kp, 1, B("333333"));
    SetElement("P-PWU", kp, 2, B("999999"));  // not this editor's slot
    // 04 00 is 1024, more than the editor accepts on saving; loading shows it unchanged.
    SetElement("ALARM-TIME", kp, 0, Bytes{0x04, 0x00});
    SetElement("EXIT-TIME", kp, 0, Bytes{0x03, 0xE7});
    SetElement("ENTER-TIME", kp, 0, Bytes{0x00, 0x00});
    // Not 1, so the box must stay clear; the FF stored for device 50 below checks the same for a
    // device box.
    SetElement("FOLLOW-ALARM", kp, 0, Bytes{2});
    SetElement("FOLLOW-OPT", kp, 0, Bytes{1});
    // These devices lie at the edges of the numbering runs, where a wrong box number would tick a
    // neighbour or nothing.
    for (uint32_t dev : {15u, 16u, 82u, 83u, 127u}) SetElement("ZDSB-KEYPAD", kp, dev, Bytes{1});
    SetElement("ZDSB-KEYPAD", kp, 50, Bytes{0xFF});
    SetElement("ZDSB-KEYPAD", kp - 1, 0, Bytes{1});  // another keypad's device

    Editor dlg;
    dlg.Create();
    dlg.UserSelect(ids::kKeypadSelector, kp);
    EXPECT_EQ(dlg.GetWindowText(ids::kProgramPassword), "111111");
    EXPECT_EQ(dlg.GetWindowText(ids::kOperationPassword1), "22");
    EXPECT_EQ(dlg.GetWindowText(ids::kOperationPassword2), "333333");
    EXPECT_EQ(dlg.GetWindowText(ids::kAlarmTime), "1024");
    EXPECT_EQ(dlg.GetWindowText(ids::kExitTime), "999");
    EXPECT_EQ(dlg.GetWindowText(ids::kEnterTime), "0");
    EXPECT_FALSE(dlg.GetCheck(ids::kFollowAlarm));
    EXPECT_TRUE(dlg.GetCheck(ids::kFollowOperation));
    EXPECT_EQ(TickedDevices(dlg), (std::vector<int>{15, 16, 82, 83, 127}));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KeypadTest, SaveWritesOnlyTheSelectedKeypadsElements) {
    const uint32_t kp = 3;
    // Noise goes in before the window is created, so a write to a wrong place is unlikely to match
    // what was already there.
    Bytes before = FillWithNoise();
    Editor dlg;
    dlg.Create();
    dlg.UserSelect(ids::kKeypadSelector, kp);
    dlg.UserType(ids::kProgramPassword, "123456");
    dlg.UserType(ids::kOperationPassword1, "42");
    dlg.UserType(ids::kOperationPassword2, "");
    dlg.UserType(ids::kAlarmTime, "999");
    dlg.UserType(ids::kExitTime, "0");
    // Leading zeros do not matter: the text is stored as the number 30, bytes 00 1E.
    dlg.UserType(ids::kEnterTime, "00030");
    dlg.SetCheck(ids::kFollowAlarm, true);
    dlg.SetCheck(ids::kFollowOperation, false);
    for (int dev = 0; dev < 128; ++dev) dlg.SetCheck(ids::DeviceCheckId(dev), dev % 3 == 0);
    // Starts the messages afresh, so that the check below covers the save alone.
    backend.ClearMessages();
    dlg.UserClick(ids::kSave);

    EXPECT_TRUE(Messages().empty());
    Bytes after = ReadImage();
    EXPECT_EQ(StrayChanges(before, after, KeypadElements(kp)), std::vector<uint32_t>{});
    EXPECT_EQ(Element("P-PWP", kp), B("123456"));
    // Operation passwords sit at elements kp * 8 and kp * 8 + 1 of the item.
    Bytes pw1 = Element("P-PWU", kp, 0);
    // Each keypad has eight password slots of six bytes. For keypad 3 the first starts 3 * 8 * 6 =
    // 144 bytes into the item and the second 6 bytes later, at 150.
    EXPECT_EQ(Offset("P-PWU", kp, 0), Offset("P-PWU", 0, 0) + kp * 8 * 6);
    // Compares the text and its terminator; what follows the zero is not checked. For the empty
    // password below the first byte alone decides.
    EXPECT_EQ(Bytes(pw1.begin(), pw1.begin() + 3), (Bytes{'4', '2', 0}));
    EXPECT_EQ(Offset("P-PWU", kp, 1), Offset("P-PWU", 0, 0) + (kp * 8 + 1) * 6);
    EXPECT_EQ(Element("P-PWU", kp, 1)[0], 0);
    EXPECT_EQ(Element("ALARM-TIME", kp), (Bytes{0x03, 0xE7}));
    EXPECT_EQ(Element("EXIT-TIME", kp), (Bytes{0x00, 0x00}));
    EXPECT_EQ(Element("ENTER-TIME", kp), (Bytes{0x00, 0x1E}));
    EXPECT_EQ(Element("FOLLOW-ALARM", kp), Bytes{1});
    EXPECT_EQ(Element("FOLLOW-OPT", kp), Bytes{0});
    for (uint32_t dev = 0; dev < 128; ++dev) {
        EXPECT_EQ(Element("ZDSB-KEYPAD", kp, dev), Bytes{dev % 3 == 0 ? uint8_t{1} : uint8_t{0}})
            << dev;
    }
}

TEST_F(KeypadTest, ASavedKeypadReloadsAfterVisitingAnother) {
    Editor dlg;
    dlg.Create();
    dlg.UserSelect(ids::kKeypadSelector, 3);
    dlg.UserType(ids::kOperationPassword1, "7531");
    dlg.UserType(ids::kOperationPassword2, "24680");
    dlg.UserClick(ids::DeviceCheckId(82));
    dlg.UserClick(ids::kSave);
    // The save has taken the edits, so no answer is queued for leaving the keypad. Keypad 4 must
    // still show its factory values.
    dlg.UserSelect(ids::kKeypadSelector, 4);
    EXPECT_EQ(dlg.GetWindowText(ids::kOperationPassword1), "639148");
    EXPECT_FALSE(dlg.GetCheck(ids::DeviceCheckId(82)));
    dlg.UserSelect(ids::kKeypadSelector, 3);
    EXPECT_EQ(dlg.GetWindowText(ids::kOperationPassword1), "7531");
    EXPECT_EQ(dlg.GetWindowText(ids::kOperationPassword2), "24680");
    EXPECT_EQ(TickedDevices(dlg), std::vector<int>{82});
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KeypadTest, PasswordsAreStoredWithinTheirSixBytesAndALongerOneIsRefused) {
    const Bytes factory = Element("P-PWP", 0);
    const std::string kept(factory.begin(), factory.end());
    const std::string refusal = "编程密码超长！（最多6位）";
    struct Case {
        const char* typed;
        Bytes prefix;  // the stored bytes that carry meaning
        std::string reloaded;
        std::vector<std::string> messages;
    } cases[] = {
        {"123456", B("123456"), "123456", {}},
        {"1234567", factory, kept, {refusal}},
        {"12345678", factory, kept, {refusal}},
        {"123", Bytes{'1', '2', '3', 0}, "123", {}},
        {"", Bytes{0}, "", {}},
    };
    for (const Case& c : cases) {
        // Each case starts from the factory password, so for a refused text the stored bytes can
        // be compared with a known value.
        SetElement("P-PWP", 0, 0, factory);
        backend.ClearMessages();
        Editor dlg;
        dlg.Create();
        // Puts the text in directly instead of typing it, since simulated typing can be refused,
        // so the overlong texts get as far as the save.
        dlg.SetWindowText(ids::kProgramPassword, c.typed);
        dlg.UserClick(ids::kSave);
        Bytes stored = Element("P-PWP", 0);
        // Compares as many bytes as the case lists: for "123" these are the three digits and the
        // terminating zero.
        EXPECT_EQ(Bytes(stored.begin(), stored.begin() + c.prefix.size()), c.prefix) << c.typed;
        // A second window shows what the image holds, whereas the first still has the typed text
        // in its control.
        Editor again;
        again.Create();
        EXPECT_EQ(again.GetWindowText(ids::kProgramPassword), c.reloaded) << c.typed;
        EXPECT_EQ(Messages(), c.messages) << c.typed;
    }
}

TEST_F(KeypadTest, TimesOutsideTheirRangeKeepTheirBytesAndTheRestIsWritten) {
    // Accepted times end at 999, which another test stores, while 1000 is refused here. An empty
    // time is refused with a message of its own, and several refusals are reported in the order
    // alarm, exit, enter.
    struct Case {
        const char* alarm;
        const char* exit;
        const char* enter;
        std::vector<std::string> messages;
    } cases[] = {
        {"1000", "10", "30", {"报警时间超限！"}},
        {"180", "1024", "30", {"退出时间超限！"}},
        {"180", "10", "", {"进入延时不能为空！"}},
        {"99999", "", "1000", {"报警时间超限！", "退出延时不能为空！", "进入时间超限！"}},
    };
    for (const Case& c : cases) {
        // These bytes match none of the valid times used in the cases, so finding them after the
        // save means that nothing was written there.
        SetElement("ALARM-TIME", 2, 0, Bytes{0xA1, 0xA2});
        SetElement("EXIT-TIME", 2, 0, Bytes{0xB1, 0xB2});
        SetElement("ENTER-TIME", 2, 0, Bytes{0xC1, 0xC2});
        SetElement("FOLLOW-OPT", 2, 0, Bytes{0});
        SetElement("ZDSB-KEYPAD", 2, 127, Bytes{0});
        Editor dlg;
        dlg.Create();
        dlg.UserSelect(ids::kKeypadSelector, 2);
        backend.ClearMessages();
        dlg.SetWindowText(ids::kAlarmTime, c.alarm);
        dlg.SetWindowText(ids::kExitTime, c.exit);
        dlg.SetWindowText(ids::kEnterTime, c.enter);
        dlg.SetCheck(ids::kFollowOperation, true);
        dlg.SetCheck(ids::DeviceCheckId(127), true);
        dlg.UserClick(ids::kSave);
        EXPECT_EQ(Messages(), c.messages) << c.alarm << "/" << c.exit << "/" << c.enter;
        // Gives the bytes for the valid texts, high byte first, such as 180 as 00 B4. Any other
        // text used here is a refused one, for which the old bytes are expected.
        auto expect = [](const char* text, const Bytes& old) {
            if (std::string(text) == "180") return Bytes{0x00, 0xB4};
            if (std::string(text) == "10") return Bytes{0x00, 0x0A};
            if (std::string(text) == "30") return Bytes{0x00, 0x1E};
            return old;
        };
        EXPECT_EQ(Element("ALARM-TIME", 2), expect(c.alarm, {0xA1, 0xA2}));
        EXPECT_EQ(Element("EXIT-TIME", 2), expect(c.exit, {0xB1, 0xB2}));
        EXPECT_EQ(Element("ENTER-TIME", 2), expect(c.enter, {0xC1, 0xC2}));
        // The flag and the last device's box are written even when all three times were refused.
        EXPECT_EQ(Element("FOLLOW-OPT", 2), Bytes{1});
        EXPECT_EQ(Element("ZDSB-KEYPAD", 2, 127), Bytes{1});
        // The rejected text stays for the installer to correct.
        EXPECT_EQ(dlg.GetWindowText(ids::kAlarmTime), c.alarm);
    }
}

// The value is neither clamped on loading nor rewritten on saving: 04 00 appears as 1024, the save
// refuses it like a typed 1024, and the bytes remain.
TEST_F(KeypadTest, AStoredTimeAboveTheRangeIsShownAndRejectedWhenSavedUnchanged) {
    SetElement("ALARM-TIME", 0, 0, Bytes{0x04, 0x00});
    Editor dlg;
    dlg.Create();
    EXPECT_EQ(dlg.GetWindowText(ids::kAlarmTime), "1024");
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(Messages(), std::vector<std::string>{"报警时间超限！"});
    EXPECT_EQ(Element("ALARM-TIME", 0), (Bytes{0x04, 0x00}));
}

// A save without any edit can still change the image: bytes such as 2 and FF load as clear boxes
// and are written back as 0.
TEST_F(KeypadTest, FlagsOtherThanOneReloadClearAndAreSavedAsZero) {
    SetElement("FOLLOW-ALARM", 0, 0, Bytes{2});
    SetElement("FOLLOW-OPT", 0, 0, Bytes{0xFF});
    SetElement("ZDSB-KEYPAD", 0, 7, Bytes{2});
    SetElement("ZDSB-KEYPAD", 0, 8, Bytes{0xFF});
    Editor dlg;
    dlg.Create();
    EXPECT_FALSE(dlg.GetCheck(ids::kFollowAlarm));
    EXPECT_FALSE(dlg.GetCheck(ids::kFollowOperation));
    EXPECT_TRUE(TickedDevices(dlg).empty());
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(Element("FOLLOW-ALARM", 0), Bytes{0});
    EXPECT_EQ(Element("FOLLOW-OPT", 0), Bytes{0});
    EXPECT_EQ(Element("ZDSB-KEYPAD", 0, 7), Bytes{0});
    EXPECT_EQ(Element("ZDSB-KEYPAD", 0, 8), Bytes{0});
}

TEST_F(KeypadTest, TheCountComboTicksTheFirstDevicesWithoutTouchingTheImage) {
    Bytes before = ReadImage();
    Editor dlg;
    dlg.Create();
    // Ticked by hand first, to show that choosing a count sets all boxes and does not just add to
    // them: after 5, device 127 is clear again.
    dlg.UserClick(ids::DeviceCheckId(127));
    dlg.UserSelect(ids::kDeviceCount, 5);
    EXPECT_EQ(TickedDevices(dlg), (std::vector<int>{0, 1, 2, 3, 4}));
    dlg.UserSelect(ids::kDeviceCount, 128);
    EXPECT_EQ(TickedDevices(dlg).size(), 128u);
    dlg.UserSelect(ids::kDeviceCount, 0);
    EXPECT_TRUE(TickedDevices(dlg).empty());
    dlg.UserSelect(ids::kDeviceCount, 17);
    EXPECT_EQ(ReadImage(), before);

    // Another keypad starts without a count: the last keypad's says nothing of its devices.
    backend.ExpectSaveAnswer(platform::SaveAnswer::Discard);
    // The ticks have not been saved, so switching asks first. The queued Discard drops them, and
    // it has to be queued before the selection changes.
    dlg.UserSelect(ids::kKeypadSelector, 1);
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceCount), -1);
    EXPECT_TRUE(TickedDevices(dlg).empty());
    dlg.UserSelect(ids::kDeviceCount, 17);
    dlg.UserClick(ids::kSave);
    // A count of 17 ticks devices 0 to 16, so 16 and 17 are the two sides of its edge.
    for (uint32_t dev : {0u, 16u, 17u, 127u}) {
        EXPECT_EQ(Element("ZDSB-KEYPAD", 1, dev), Bytes{dev < 17 ? uint8_t{1} : uint8_t{0}}) << dev;
    }
}

TEST_F(KeypadTest, TheDeviceCountAndShownPasswordsDoNotCarryOverToTheNextKeypad) {
    Editor dlg;
    dlg.Create();
    ASSERT_TRUE(dlg.UserSelect(ids::kDeviceCount, 5));
    ASSERT_TRUE(dlg.UserClick(ids::kShowPasswords));
    ASSERT_TRUE(dlg.IsPasswordShown(ids::kProgramPassword));
    // Saving first leaves no pending edits, so the switch below needs no queued answer.
    dlg.UserClick(ids::kSave);
    ASSERT_TRUE(dlg.UserSelect(ids::kKeypadSelector, 2));
    EXPECT_EQ(dlg.GetCurSel(ids::kDeviceCount), -1);
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceCount), "");
    EXPECT_FALSE(dlg.GetCheck(ids::kShowPasswords));
    for (int id : {ids::kProgramPassword, ids::kOperationPassword1, ids::kOperationPassword2})
        EXPECT_FALSE(dlg.IsPasswordShown(id)) << id;
    // Clearing the count, hiding the passwords and loading the new row all change controls, yet
    // none of this may count as an edit; otherwise leaving an untouched keypad would ask about
    // saving.
    EXPECT_FALSE(dlg.Modified()) << "a fresh keypad is not a change";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KeypadTest, TheDeviceBoxesShowEachDevicesNameBesideItsNumber) {
    const std::string name = platform::Utf8ToGbk("前门");
    Bytes field(name.begin(), name.end());
    // Fills the GBK name with zeros to the element's 16 bytes, since SetElement demands the exact
    // size.
    field.resize(16, 0);
    SetElement("ZDSB-NAME", 0, 5, field);
    Editor dlg;
    dlg.Create();
    // The caption keeps its number and gets the name behind a space, converted from the stored
    // GBK.
    EXPECT_EQ(dlg.GetWindowText(ids::DeviceCheckId(5)), "设备05 前门");
    EXPECT_EQ(dlg.GetWindowText(ids::DeviceCheckId(6)), "设备06") << "a factory name adds nothing";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KeypadTest, WithoutASelectedKeypadNothingIsLoadedOrSaved) {
    Editor dlg;
    dlg.Create();
    Bytes before = ReadImage();
    // Names no item of the selector, so the window is left without a selected keypad.
    dlg.UserType(ids::kKeypadSelector, "从键盘9");
    ASSERT_EQ(dlg.GetCurSel(ids::kKeypadSelector), -1);
    dlg.UserType(ids::kProgramPassword, "000000");
    dlg.UserClick(ids::kSave);
    // Called directly, because no selection can trigger it here. It gives the same message as the
    // save and returns without emptying the controls, so the typed password is still there at the
    // end.
    dlg.LoadKeypad();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"请选择键盘!", "请选择键盘!"}));
    EXPECT_EQ(ReadImage(), before);
    EXPECT_EQ(dlg.GetWindowText(ids::kProgramPassword), "000000");
}

TEST_F(KeypadTest, AMissingImageEmptiesTheControlsAndIsNotCreated) {
    std::filesystem::remove(kImageFileName);
    Editor dlg;
    dlg.Create();
    EXPECT_EQ(dlg.GetWindowText(ids::kAlarmTime), "");
    dlg.UserType(ids::kAlarmTime, "20");
    // Text typed after a failed load still counts as an unsaved edit, so the switch asks.
    backend.ExpectSaveAnswer(platform::SaveAnswer::Discard);
    dlg.UserSelect(ids::kKeypadSelector, 2);
    EXPECT_EQ(dlg.GetWindowText(ids::kAlarmTime), "");
    dlg.UserClick(ids::kSave);
    // One message each for the load on creation, the load on switching and the refused save.
    EXPECT_EQ(Messages(), std::vector<std::string>(3, "打开文件失败!"));
    EXPECT_FALSE(std::filesystem::exists(kImageFileName));
}

TEST_F(KeypadTest, AFailedLoadRefusesSavesUntilALoadSucceeds) {
    SetElement("P-PWP", 3, 0, B("333333"));
    SetElement("P-PWP", 4, 0, B("444444"));
    Editor dlg;
    dlg.Create();
    dlg.UserSelect(ids::kKeypadSelector, 3);
    ASSERT_EQ(dlg.GetWindowText(ids::kProgramPassword), "333333");
    // Leaves keypad 3 with an unsaved edit and a ticked or cleared box whose state could otherwise
    // be carried over to keypad 4.
    dlg.UserClick(ids::kFollowAlarm);
    const Bytes before = ReadImage();
    // Two answers are needed: one for leaving keypad 3 with its edit, the other for selecting
    // keypad 4 again after the refused save has left the typed time unsaved.
    backend.ExpectSaveAnswer(platform::SaveAnswer::Discard);
    backend.ExpectSaveAnswer(platform::SaveAnswer::Discard);
    {
        platform::BinaryFile holder;  // exclusive: the editor's opens fail while it lives
        ASSERT_TRUE(holder.Open(kImageFileName, platform::BinaryFile::Mode::Read));
        dlg.UserSelect(ids::kKeypadSelector, 4);
    }
    // Nothing of keypad 3 is left to be saved as keypad 4's.
    EXPECT_EQ(dlg.GetWindowText(ids::kProgramPassword), "");
    EXPECT_EQ(dlg.GetWindowText(ids::kAlarmTime), "");
    EXPECT_FALSE(dlg.GetCheck(ids::kFollowAlarm));
    EXPECT_TRUE(TickedDevices(dlg).empty());
    dlg.UserType(ids::kAlarmTime, "12");
    // The image is free again at this point. The save is refused all the same, because keypad 4
    // was not loaded and the emptied controls would overwrite its row.
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(ReadImage(), before);
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "配置文件正被其他程序使用!"));

    // Selecting the keypad that is already selected loads it again, and this successful load makes
    // saving possible.
    dlg.UserSelect(ids::kKeypadSelector, 4);
    EXPECT_EQ(dlg.GetWindowText(ids::kProgramPassword), "444444");
    dlg.UserType(ids::kAlarmTime, "12");
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(Element("ALARM-TIME", 4, 0), (Bytes{0, 12}));
    // The earlier copy still serves as the reference, since nothing was written between it and
    // this save.
    EXPECT_EQ(StrayChanges(before, ReadImage(), KeypadElements(4)), std::vector<uint32_t>{});
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(KeypadTest, TypedSelectorAndCountTextActOnlyWhenItNamesAnItem) {
    SetElement("P-PWP", 3, 0, B("333333"));
    Editor dlg;
    dlg.Create();
    struct Case {
        const char* typed;
        int keypad;  // selected afterwards; -1: the text names none
        const char* password;
    } cases[] = {
        {"从键盘3", 3, "333333"},
        {" 主键盘 ", 0, "482917"},
        {"从键盘", -1, "482917"},  // half typed: nothing loads
        {"3", -1, "482917"},       // the keypads carry no leading number
    };
    // The cases build on each other in one window: a text that names no keypad clears the
    // selection but loads nothing, so the password of the keypad loaded before stays visible.
    for (const Case& c : cases) {
        ASSERT_TRUE(dlg.UserType(ids::kKeypadSelector, c.typed));
        EXPECT_EQ(dlg.GetCurSel(ids::kKeypadSelector), c.keypad) << c.typed;
        EXPECT_EQ(dlg.GetWindowText(ids::kProgramPassword), c.password) << c.typed;
    }
    EXPECT_TRUE(Messages().empty());

    struct CountCase {
        const char* typed;
        size_t ticked;
    } counts[] = {{"5", 5}, {"005", 5}, {"128", 128}, {"129", 128}, {"x", 128}, {"0", 0}};
    // Order matters here too: "129" and "x" name no item, so the 128 ticks from the case before
    // them remain until "0" clears them.
    for (const CountCase& c : counts) {
        ASSERT_TRUE(dlg.UserType(ids::kDeviceCount, c.typed));
        EXPECT_EQ(TickedDevices(dlg).size(), c.ticked) << c.typed;
    }
    EXPECT_EQ(dlg.GetWindowText(ids::kDeviceCount), "0");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(KeypadTest, ClosingWithoutSavingWritesNothing) {
    Bytes before = ReadImage();
    Editor dlg;
    dlg.Create();
    dlg.UserType(ids::kAlarmTime, "5");
    dlg.UserClick(ids::kFollowOperation);
    // Both edits are unsaved, so cancelling asks. With Discard the window closes and the image
    // keeps its bytes.
    backend.ExpectSaveAnswer(platform::SaveAnswer::Discard);
    dlg.UserCancel();
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_EQ(ReadImage(), before);
}

}  // namespace
