/*
 * Drives the system settings editor through its controls and checks both what it reports and what
 * it leaves in the image file. The usual path is to seed elements in the image, open an editor on
 * them, change controls, click save, then compare the message list and the stored bytes. The image
 * is the state shared between editors, so seeding has to come before opening, and loops that reuse
 * one image reset the elements whose old values matter. A rule running through the cases is that a
 * rejected field keeps its old bytes while the other fields are still saved. The template test
 * needs no image at all.
 */
#include "editors/system_editor.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "editors/fields_testing.h"

using editors_testing::B;
using editors_testing::Bytes;
using Editor = editors::SystemEditor;
namespace ids = editors::system_ids;

namespace {

// Adds to the image fixture the two things that have to agree on what the editor covers: the list
// of elements a save may change and a routine that fills the matching controls. A control added to
// the editor needs an entry in both, or the full save test reports its bytes as stray or leaves it
// unexercised.
class SystemTest : public editors_testing::EditorImageTest {
  protected:
    // The allow-list handed to StrayChanges: a changed byte outside these elements fails the full
    // save test. IP-CEN-SPEC is listed twice because each centre's protocol is an element of its
    // own, and PWU-DISARM-EN appears with slot 0 alone.
    static std::set<uint32_t> SystemElements() {
        return Offsets({{"P-PWS"},
                        {"COMM-ADDR"},
                        {"RS232-SPEC"},
                        {"BAT-TRL-EN"},
                        {"IP-ADDR"},
                        {"GATE-ADDR"},
                        {"UDP-S-PORT"},
                        {"UDP-D-PORT"},
                        {"CENTER1-IP-ADDR"},
                        {"CENTER2-IP-ADDR"},
                        {"IP-CEN-SPEC", 0, 0},
                        {"IP-CEN-SPEC", 0, 1},
                        {"IP-MASK"},
                        {"P-AL8X"},
                        {"PWU-DISARM-EN", 0, 0}});
    }

    // Types a valid value into every control.
    static void FillValid(Editor& dlg) {
        dlg.UserType(ids::kAdminPassword, "123456");
        // The highest address accepted; 240 is refused in the range test.
        dlg.UserType(ids::kCommAddress, "239");
        // Selections are positions counted from 0, while the image holds position plus one, so 3
        // here is stored as 4.
        dlg.UserSelect(ids::kRs232Protocol, 3);
        dlg.SetCheck(ids::kBatteryReminder, true);
        dlg.UserType(ids::kPanelIp, "192.168.1.10");
        dlg.UserType(ids::kGateway, "192.168.1.1");
        dlg.UserType(ids::kUdpSourcePort, "4015");
        dlg.UserType(ids::kUdpDestPort, "65535");
        dlg.UserType(ids::kCentre1Ip, "10.0.0.190");
        // Leading zeros are decimal padding: 010 is stored as 10, not as octal 8, and the reopened
        // editor shows the short form.
        dlg.UserType(ids::kCentre2Ip, "010.000.000.191");
        dlg.UserSelect(ids::kCentre1Protocol, 2);
        dlg.UserSelect(ids::kCentre2Protocol, 4);
        dlg.UserType(ids::kMask, "255.255.0.0");
        dlg.UserType(ids::kSubHostPassword, "000000");
        dlg.SetCheck(ids::kOperationDisarm, true);
    }
};

// Pins the texts shown for a fresh image. The empty message list matters as much as the values:
// factory data has to load without a complaint.
TEST_F(SystemTest, OpensWithTheFactoryValues) {
    Editor dlg;
    dlg.Create();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(dlg.GetWindowText(ids::kAdminPassword), "735982");
    EXPECT_EQ(dlg.GetWindowText(ids::kCommAddress), "0");
    EXPECT_EQ(dlg.GetWindowText(ids::kRs232Protocol), "1:RX7100");
    EXPECT_FALSE(dlg.GetCheck(ids::kBatteryReminder));
    EXPECT_EQ(dlg.GetWindowText(ids::kPanelIp), "0.0.0.0");
    EXPECT_EQ(dlg.GetWindowText(ids::kGateway), "0.0.0.0");
    EXPECT_EQ(dlg.GetWindowText(ids::kUdpSourcePort), "4015");
    EXPECT_EQ(dlg.GetWindowText(ids::kUdpDestPort), "4015");
    EXPECT_EQ(dlg.GetWindowText(ids::kCentre1Ip), "0.0.0.0");
    EXPECT_EQ(dlg.GetWindowText(ids::kCentre2Protocol), "2:公开协议");
    EXPECT_EQ(dlg.GetWindowText(ids::kMask), "255.255.255.0");
    EXPECT_EQ(dlg.GetWindowText(ids::kSubHostPassword), "000000");
    EXPECT_FALSE(dlg.GetCheck(ids::kOperationDisarm));
}

// A load followed by a save has to be lossless. Comparing the whole image, not just this editor's
// elements, also catches a write that lands elsewhere.
TEST_F(SystemTest, SavingUntouchedFactoryValuesRewritesTheSameBytes) {
    Bytes before = ReadImage();
    Editor dlg;
    dlg.Create();
    dlg.UserClick(ids::kSave);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(ReadImage(), before);
}

// Noise makes a stray write visible, which an image full of equal or zero bytes could hide.
TEST_F(SystemTest, SaveWritesEveryControlIntoItsOwnElementOnly) {
    FillWithNoise();
    // Starts from a known 0, so the 1 expected after the save has to come from the ticked box and
    // not from the noise.
    SetElement("PWU-DISARM-EN", 0, 0, Bytes{0});
    Bytes before = ReadImage();
    Editor dlg;
    dlg.Create();
    FillValid(dlg);
    // Noise may hold values the editor complains about on opening; dropping those messages leaves
    // just the ones raised by the save.
    backend.ClearMessages();
    dlg.UserClick(ids::kSave);

    EXPECT_TRUE(Messages().empty());
    Bytes after = ReadImage();
    // Slots 1 to 7 of PWU-DISARM-EN are not this editor's and keep their noise.
    EXPECT_EQ(StrayChanges(before, after, SystemElements()), std::vector<uint32_t>{});
    EXPECT_EQ(Element("P-PWS"), B("123456"));
    EXPECT_EQ(Element("COMM-ADDR"), Bytes{239});
    EXPECT_EQ(Element("RS232-SPEC"), Bytes{4});
    EXPECT_EQ(Element("BAT-TRL-EN"), Bytes{1});
    EXPECT_EQ(Element("IP-ADDR"), (Bytes{0xC0, 0xA8, 0x01, 0x0A}));
    EXPECT_EQ(Element("GATE-ADDR"), (Bytes{192, 168, 1, 1}));
    // Ports are stored high byte first: 4015 is 15 * 256 + 175, which gives 0x0F, 0xAF.
    EXPECT_EQ(Element("UDP-S-PORT"), (Bytes{0x0F, 0xAF}));
    EXPECT_EQ(Element("UDP-D-PORT"), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(Element("CENTER1-IP-ADDR"), (Bytes{10, 0, 0, 190}));
    EXPECT_EQ(Element("CENTER2-IP-ADDR"), (Bytes{10, 0, 0, 191}));
    EXPECT_EQ(Element("IP-CEN-SPEC", 0, 0), Bytes{3});
    EXPECT_EQ(Element("IP-CEN-SPEC", 0, 1), Bytes{5});
    EXPECT_EQ(Element("IP-MASK"), (Bytes{255, 255, 0, 0}));
    EXPECT_EQ(Element("P-AL8X"), B("000000"));
    EXPECT_EQ(Element("PWU-DISARM-EN", 0, 0), Bytes{1});

    // A second editor starts from the file, so these texts prove the round trip and not merely
    // what the first window still held.
    Editor again;
    again.Create();
    EXPECT_EQ(again.GetWindowText(ids::kPanelIp), "192.168.1.10");
    EXPECT_EQ(again.GetWindowText(ids::kCentre2Ip), "10.0.0.191");
    EXPECT_EQ(again.GetWindowText(ids::kUdpSourcePort), "4015");
    EXPECT_EQ(again.GetWindowText(ids::kUdpDestPort), "65535");
    EXPECT_EQ(again.GetWindowText(ids::kSubHostPassword), "000000");
}

// Tab takes the template's order: the panel's address, gateway and mask, its ports, then
// each centre's address and the protocol beside it, as the window reads.
TEST(SystemTemplate, TabFollowsTheReadingOrderOfTheNetworkFrame) {
    const platform::DialogTemplate& t = editors::SystemEditorTemplate();
    std::vector<int> order;
    const std::vector<int> network = {ids::kPanelIp,     ids::kGateway,         ids::kMask,
                                      ids::kUdpSourcePort, ids::kUdpDestPort,   ids::kCentre1Ip,
                                      ids::kCentre1Protocol, ids::kCentre2Ip,   ids::kCentre2Protocol};
    // Walks the controls in template order and keeps the network ones. Since the result is
    // compared as a whole vector, a missing or repeated control fails as surely as a misplaced
    // one.
    for (const platform::ControlTemplate& c : t.controls) {
        if (std::find(network.begin(), network.end(), c.id) != network.end()) order.push_back(c.id);
    }
    EXPECT_EQ(order, network);
    // And the rows stand in that order, top to bottom.
    auto top = [&](int id) {
        for (const platform::ControlTemplate& c : t.controls)
            if (c.id == id) return c.rect.y;
        // Marks an id without a control. It could satisfy a less-than check below, but the order
        // comparison above has already failed by then.
        return -1;
    };
    EXPECT_LT(top(ids::kGateway), top(ids::kMask));
    EXPECT_LT(top(ids::kMask), top(ids::kUdpSourcePort));
    EXPECT_LT(top(ids::kUdpDestPort), top(ids::kCentre1Ip));
    EXPECT_EQ(top(ids::kCentre1Ip), top(ids::kCentre1Protocol));
    EXPECT_EQ(top(ids::kCentre2Ip), top(ids::kCentre2Protocol));
}

// Runs seven bad texts through each of the five address fields, with a fresh editor every time,
// and expects one message, unchanged bytes and a save that carries on with the other items.
TEST_F(SystemTest, RejectedAddressesKeepTheirBytes) {
    // A part over 255 is the field's own "…超限！"; an empty field and one that is no
    // address say so instead.
    enum class Why { OverLimit, Format, Empty };
    struct Case {
        const char* typed;
        Why why;
    } cases[] = {{"256.1.1.1", Why::OverLimit}, {"1.2.3.999", Why::OverLimit},
                 {"1.2.3", Why::Format},        {"1.2.3.4.5", Why::Format},
                 {"10..0.1", Why::Format},      {"", Why::Empty},
                 {"a.b.c.d", Why::Format}};
    struct Target {
        int control;
        const char* item;
        // The complete over-limit message. It is spelled out per field because its wording does
        // not always follow from the label: the gateway's says 网关地址 where its label is 网关.
        const char* message;
        // The name from which the empty and format messages are built by adding a fixed ending.
        const char* label;
    } targets[] = {{ids::kPanelIp, "IP-ADDR", "主机IP地址超限！", "主机IP地址"},
                   {ids::kGateway, "GATE-ADDR", "网关地址超限！", "网关"},
                   {ids::kCentre1Ip, "CENTER1-IP-ADDR", "中心1 IP地址超限！", "监控中心1 IP地址"},
                   {ids::kCentre2Ip, "CENTER2-IP-ADDR", "中心2 IP地址超限！", "监控中心2 IP地址"},
                   {ids::kMask, "IP-MASK", "掩码超限！", "子网掩码"}};
    for (const Target& t : targets) {
        for (const Case& c : cases) {
            // Recognisable bytes that no typed text contains in this order. A save that stored 1,
            // 2, 3 before finding 999 too large would show up against them.
            SetElement(t.item, 0, 0, Bytes{9, 8, 7, 6});
            SetElement("PWU-DISARM-EN", 0, 0, Bytes{0});
            Editor dlg;
            dlg.Create();
            backend.ClearMessages();
            dlg.SetWindowText(t.control, c.typed);
            // Changes an unrelated item from 0 to 1, so the test can tell a save that skips the
            // bad field from one that stops at it.
            dlg.SetCheck(ids::kOperationDisarm, true);
            dlg.UserClick(ids::kSave);
            const std::string label = t.label;
            const std::string expected =
                c.why == Why::OverLimit ? std::string(t.message)
                : c.why == Why::Empty   ? label + "不能为空！"
                                        : label + "格式错误！（四段0-255的数字，如192.168.1.100）";
            EXPECT_EQ(Messages(), std::vector<std::string>{expected}) << t.item << " " << c.typed;
            EXPECT_EQ(Element(t.item), (Bytes{9, 8, 7, 6})) << t.item << " " << c.typed;
            EXPECT_EQ(Element("PWU-DISARM-EN", 0, 0), Bytes{1});  // the last item still goes
            // The rejected text stays in the control, so the user can correct it instead of typing
            // it again.
            EXPECT_EQ(dlg.GetWindowText(t.control), c.typed);
        }
    }
}

// Tries both sides of the limits: 239 and 240 for the address, 65535 and 65536 for ports. 65536 is
// the telling case, since cut to two bytes it would become 0, which is itself a valid port.
TEST_F(SystemTest, NumbersAreRangeChecked) {
    struct Case {
        int control;
        const char* item;
        const char* typed;
        Bytes stored;  // the element's bytes after the save; {0xEE...} = kept
        // Null means the save has to pass without any message.
        const char* message;
    } cases[] = {
        {ids::kCommAddress, "COMM-ADDR", "239", {239}, nullptr},
        {ids::kCommAddress, "COMM-ADDR", "0", {0}, nullptr},
        {ids::kCommAddress, "COMM-ADDR", "240", {0xEE}, "通讯机地址超限！"},
        {ids::kCommAddress, "COMM-ADDR", "", {0xEE}, "通讯机地址不能为空！"},
        {ids::kUdpSourcePort, "UDP-S-PORT", "4015", {0x0F, 0xAF}, nullptr},
        {ids::kUdpSourcePort, "UDP-S-PORT", "0", {0x00, 0x00}, nullptr},
        {ids::kUdpSourcePort, "UDP-S-PORT", "65536", {0xEE, 0xEE}, "UDP源端口超限！"},
        {ids::kUdpSourcePort, "UDP-S-PORT", "", {0xEE, 0xEE}, "UDP源端口不能为空！"},
        {ids::kUdpDestPort, "UDP-D-PORT", "65535", {0xFF, 0xFF}, nullptr},
        {ids::kUdpDestPort, "UDP-D-PORT", "99999", {0xEE, 0xEE}, "UDP目的端口超限！"},
        {ids::kUdpDestPort, "UDP-D-PORT", "4o15", {0xEE, 0xEE}, "UDP目的端口只能是数字！"},
    };
    for (const Case& c : cases) {
        // Fills the element to its full size with a value that loads as a valid number, 238 in one
        // byte or 61166 in two, and that no accepted case stores. Finding it afterwards therefore
        // means nothing was written.
        SetElement(c.item, 0, 0, Bytes(Item(c.item).elemSize, 0xEE));
        Editor dlg;
        dlg.Create();
        backend.ClearMessages();
        dlg.SetWindowText(c.control, c.typed);
        dlg.UserClick(ids::kSave);
        EXPECT_EQ(Messages(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.item << " " << c.typed;
        EXPECT_EQ(Element(c.item), c.stored) << c.item << " " << c.typed;
    }
}

// One save reports all eight bad fields, one message each. Comparing the vector fixes the sequence
// as well as the count, so reordering the save steps breaks this test.
TEST_F(SystemTest, EveryRejectedFieldIsReportedInTheOrderOfTheSave) {
    // Differs from the 000000 typed below, so the final check sees a real write after the
    // rejections.
    SetElement("P-AL8X", 0, 0, B("123456"));
    Editor dlg;
    dlg.Create();
    backend.ClearMessages();
    for (int id : {ids::kCommAddress, ids::kPanelIp, ids::kGateway, ids::kUdpSourcePort,
                   ids::kUdpDestPort, ids::kCentre1Ip, ids::kCentre2Ip, ids::kMask}) {
        dlg.SetWindowText(id, "x");
    }
    dlg.SetWindowText(ids::kSubHostPassword, "000000");
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "通讯机地址只能是数字！", "主机IP地址格式错误！（四段0-255的数字，如192.168.1.100）",
                  "网关格式错误！（四段0-255的数字，如192.168.1.100）", "UDP源端口只能是数字！",
                  "UDP目的端口只能是数字！",
                  "监控中心1 IP地址格式错误！（四段0-255的数字，如192.168.1.100）",
                  "监控中心2 IP地址格式错误！（四段0-255的数字，如192.168.1.100）",
                  "子网掩码格式错误！（四段0-255的数字，如192.168.1.100）"}));
    EXPECT_EQ(Element("P-AL8X"), B("000000"));
}

// Feeds the same stored byte to two lists of different length. A 5 shows where they part: it is
// past the four RS232 items, so nothing is selected and the byte is kept, but it is the fifth
// centre item, shown at position 4 and saved as 5 again. A stored 0 shows the first item and
// becomes 1 on saving.
TEST_F(SystemTest, ProtocolsStorePositionPlusOneAndShowZeroAsTheFirstItem) {
    struct Case {
        uint8_t stored;
        int rs232Shown;  // four items
        uint8_t rs232Saved;
        int centreShown;  // five items
        uint8_t centreSaved;
        std::vector<std::string> messages;
    } cases[] = {
        {0, 0, 1, 0, 1, {}},
        {1, 0, 1, 0, 1, {}},
        {4, 3, 4, 3, 4, {}},
        // A value outside a list shows no item and is kept, never stored as 0.
        {5, -1, 5, 4, 5, {"RS232通讯协议错误!"}},
        {6, -1, 6, -1, 6, {"RS232通讯协议错误!", "中心1 通讯协议错误!"}},
        {0xFF, -1, 0xFF, -1, 0xFF, {"RS232通讯协议错误!", "中心1 通讯协议错误!"}},
    };
    for (const Case& c : cases) {
        SetElement("RS232-SPEC", 0, 0, Bytes{c.stored});
        SetElement("IP-CEN-SPEC", 0, 0, Bytes{c.stored});
        // Centre 2 stays at a valid 2, position 1, throughout. This shows that a bad byte for
        // centre 1 neither disturbs its neighbour nor adds a message for it.
        SetElement("IP-CEN-SPEC", 0, 1, Bytes{2});
        Editor dlg;
        dlg.Create();
        // The unary plus turns the uint8_t into an int, so a failure prints a number and not a raw
        // character.
        EXPECT_EQ(dlg.GetCurSel(ids::kRs232Protocol), c.rs232Shown) << +c.stored;
        EXPECT_EQ(dlg.GetCurSel(ids::kCentre1Protocol), c.centreShown) << +c.stored;
        EXPECT_EQ(dlg.GetCurSel(ids::kCentre2Protocol), 1) << +c.stored;
        backend.ClearMessages();
        dlg.UserClick(ids::kSave);
        EXPECT_EQ(Messages(), c.messages) << +c.stored;
        EXPECT_EQ(Element("RS232-SPEC"), Bytes{c.rs232Saved}) << +c.stored;
        EXPECT_EQ(Element("IP-CEN-SPEC", 0, 0), Bytes{c.centreSaved}) << +c.stored;
        EXPECT_EQ(Element("IP-CEN-SPEC", 0, 1), Bytes{2}) << +c.stored;
    }
}

// A typed text is accepted as a bare number, as the whole caption, or as a caption with blanks
// around it. An out-of-range number, a caption without its number and an empty text are refused
// and the old byte stays. Typing 0 is refused too, unlike a stored 0, which is shown as the first
// item.
TEST_F(SystemTest, TypedProtocolsSelectTheirItemOrAreRefused) {
    struct Case {
        const char* rs232;
        const char* centre2;
        uint8_t rs232Saved, centre2Saved;  // the image held 1 and 2
        std::vector<std::string> messages;
    } cases[] = {
        {"4", "5", 4, 5, {}},
        {"3:685协议", " 3:NVC310 ", 3, 3, {}},
        {"5", "0", 1, 2, {"RS232通讯协议错误!", "中心2 通讯协议错误!"}},
        {"SK协议", "", 1, 2, {"RS232通讯协议错误!", "中心2 通讯协议错误!"}},
    };
    for (const Case& c : cases) {
        SetElement("RS232-SPEC", 0, 0, Bytes{1});
        SetElement("IP-CEN-SPEC", 0, 1, Bytes{2});
        Editor dlg;
        dlg.Create();
        // Stops here if the control does not take the text; otherwise the save would be judging
        // the previous selection.
        ASSERT_TRUE(dlg.UserType(ids::kRs232Protocol, c.rs232));
        ASSERT_TRUE(dlg.UserType(ids::kCentre2Protocol, c.centre2));
        backend.ClearMessages();
        dlg.UserClick(ids::kSave);
        EXPECT_EQ(Messages(), c.messages) << c.rs232 << "/" << c.centre2;
        EXPECT_EQ(Element("RS232-SPEC"), Bytes{c.rs232Saved}) << c.rs232;
        EXPECT_EQ(Element("IP-CEN-SPEC", 0, 1), Bytes{c.centre2Saved}) << c.centre2;
        // The loop never sets centre 1, so 2 is what the image began with, and it has to survive
        // every save.
        EXPECT_EQ(Element("IP-CEN-SPEC", 0, 0), Bytes{2}) << "untouched centre 1";
    }
}

// Covers a text that fills the six bytes exactly, a longer one that is cut to its first six
// characters, and shorter ones that end in a zero byte. The image is not reset between cases, so
// the empty text also has to hide the six characters left by the case before it.
TEST_F(SystemTest, PasswordsAreStoredWithinTheirSixBytes) {
    struct Case {
        const char* typed;
        // The leading bytes that count, including the terminating zero of a short text. What lies
        // behind that zero is deliberately not compared.
        Bytes prefix;
        const char* reloaded;
    } cases[] = {
        {"735982", B("735982"), "735982"},
        {"73598212", B("735982"), "735982"},
        {"", Bytes{0}, ""},
        {"0", Bytes{'0', 0}, "0"},
    };
    for (const Case& c : cases) {
        Editor dlg;
        dlg.Create();
        dlg.SetWindowText(ids::kAdminPassword, c.typed);
        dlg.SetWindowText(ids::kSubHostPassword, c.typed);
        dlg.UserClick(ids::kSave);
        for (const char* item : {"P-PWS", "P-AL8X"}) {
            Bytes stored = Element(item);
            EXPECT_EQ(Bytes(stored.begin(), stored.begin() + c.prefix.size()), c.prefix)
                << item << " " << c.typed;
        }
        Editor again;
        again.Create();
        EXPECT_EQ(again.GetWindowText(ids::kAdminPassword), c.reloaded);
        EXPECT_EQ(again.GetWindowText(ids::kSubHostPassword), c.reloaded);
    }
}

TEST_F(SystemTest, OnlyTheFirstDisarmSlotIsReadOrWritten) {
    for (uint32_t slot = 1; slot < 8; ++slot) {
        // Slot 1 holds 1, which would tick the box if it were read by mistake; slots 2 to 7 get
        // distinct marks from 0x42 to 0x47, so a swap or overwrite among them is noticed.
        SetElement("PWU-DISARM-EN", slot, 0,
                   Bytes{static_cast<uint8_t>(slot == 1 ? 1 : 0x40 + slot)});
    }
    SetElement("PWU-DISARM-EN", 0, 0, Bytes{0});
    Editor dlg;
    dlg.Create();
    EXPECT_FALSE(dlg.GetCheck(ids::kOperationDisarm));  // slot 1 holding 1 does not count
    // The click toggles the box from clear to ticked, which is why the save is expected to store
    // 1.
    dlg.UserClick(ids::kOperationDisarm);
    dlg.UserClick(ids::kSave);
    EXPECT_EQ(Element("PWU-DISARM-EN", 0, 0), Bytes{1});
    EXPECT_EQ(Element("PWU-DISARM-EN", 1, 0), Bytes{1});
    for (uint32_t slot = 2; slot < 8; ++slot) {
        EXPECT_EQ(Element("PWU-DISARM-EN", slot, 0), Bytes{static_cast<uint8_t>(0x40 + slot)});
    }
}

// Without a file the controls stay blank, not zero or factory values, and neither opening nor
// saving may bring a file into being.
TEST_F(SystemTest, AMissingImageGivesBlankControlsAndIsNotCreated) {
    std::filesystem::remove(kImageFileName);
    Editor dlg;
    dlg.Create();
    EXPECT_EQ(dlg.GetWindowText(ids::kPanelIp), "");
    EXPECT_EQ(dlg.GetCurSel(ids::kRs232Protocol), -1);
    EXPECT_FALSE(dlg.GetCheck(ids::kOperationDisarm));
    // Valid entries everywhere keep field complaints out of the list, leaving just the file errors
    // to count.
    FillValid(dlg);
    dlg.UserClick(ids::kSave);
    // The messages are not cleared after opening, so the two failures cover opening and saving
    // together.
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "打开文件失败!"));
    EXPECT_FALSE(std::filesystem::exists(kImageFileName));
}

}  // namespace
