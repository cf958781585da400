/*
 * Checks how editor controls turn into stored parameter bytes and back, first for plain text
 * conversions and then through fields bound to a small dialog. The fixture gives a test a fresh
 * directory with a factory image, a created dialog and a load state already marked as loaded. A
 * test seeds image bytes or control texts, calls the show, take, load or save functions, and
 * compares controls, image and messages. The load state links loading with saving: a failed load
 * clears it, and saves then write nothing until a load succeeds. Messages pile up in the headless
 * backend, so their order and number are checked too.
 */
#include "editors/fields.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editors/fields_testing.h"
#include "model/config_image.h"
#include "platform/system/file.h"
#include "platform/system/gbk.h"

using namespace model;

using editors::Field;
using editors::FieldKind;
using editors_testing::B;
using editors_testing::Bytes;

namespace {

// --- text conversions -----------------------------------------------------------------

struct GbkFieldCase {
    // Becomes part of the test's name through the lambda below, so it must be unique and made of
    // letters, digits or underscores.
    const char* name;
    const char* utf8;
    // Size of the stored field in bytes; what the text leaves over is filled with zeros.
    size_t width;
    // Most GBK bytes of text to keep. One less than width leaves room for a terminating zero,
    // while a value equal to width lets the text fill the field.
    size_t maxText;
    Bytes field;
};

class GbkField : public ::testing::TestWithParam<GbkFieldCase> {};

TEST_P(GbkField, EncodesWithinMaxTextAndDecodesBack) {
    const GbkFieldCase& c = GetParam();
    // The cut falls between characters: with maxText 3, the four GBK bytes of "防区" shrink to B7
    // C0, because a third byte would be half of the second character.
    const Bytes field = editors::EncodeGbkField(c.utf8, c.width, c.maxText);
    EXPECT_EQ(field, c.field);
    // What was kept reads back as the start of what was typed.
    const std::string back = editors::DecodeGbkField(field);
    // An empty result would pass this prefix check whatever was typed, so the byte comparison
    // above is what catches lost text.
    EXPECT_EQ(std::string(c.utf8).substr(0, back.size()), back);
}

// "防区" is B7 C0 C7 F8 in GBK.
INSTANTIATE_TEST_SUITE_P(
    Texts, GbkField,
    ::testing::Values(
        GbkFieldCase{"FitsWithTerminator", "防区", 6, 5, {0xB7, 0xC0, 0xC7, 0xF8, 0, 0}},
        GbkFieldCase{"HalfCharacterDropped", "防区", 4, 3, {0xB7, 0xC0, 0, 0}},
        GbkFieldCase{"FullWidthWithoutTerminator", "防区", 4, 4, {0xB7, 0xC0, 0xC7, 0xF8}},
        GbkFieldCase{"AsciiCut", "123456", 4, 3, {'1', '2', '3', 0}},
        GbkFieldCase{"Empty", "", 3, 2, {0, 0, 0}}),
    [](const auto& named) { return std::string(named.param.name); });

// Repeats are judged by parameter, not by element: PPwu comes with col 0 and col 1 and AlarmTime
// comes twice, so five fields give three names, each at the place of its first appearance.
TEST(ItemNames, ListsEachItemOnceInFieldOrder) {
    const Field fields[] = {
        {.item = model::Param::PPwu, .col = 0}, {.item = model::Param::AlarmTime},
        {.item = model::Param::PPwu, .col = 1}, {.item = model::Param::ZdsbKeypad},
        {.item = model::Param::AlarmTime},
    };
    EXPECT_EQ(editors::ItemNames(fields),
              (std::vector<std::string_view>{"P-PWU", "ALARM-TIME", "ZDSB-KEYPAD"}));
    EXPECT_TRUE(editors::ItemNames({}).empty());
}

// --- field bindings over a small dialog ------------------------------------------------

constexpr int kText = 10, kNumber = 11, kFlag = 12, kChoice = 13, kIp = 14, kNumbered = 15;

// The function-local static is built on first use and lives until the program ends, so the
// returned reference stays valid for each Probe made from it.
const platform::DialogTemplate& ProbeTemplate() {
    static const platform::DialogTemplate t = [] {
        platform::DialogTemplate d;
        d.id = 990;
        d.caption = "字段";
        d.width = 200;
        d.height = 100;
        using K = platform::ControlKind;
        d.Add(K::Edit, kText, "", {5, 5, 60, 13});
        d.Add(K::Edit, kNumber, "", {5, 20, 60, 13});
        d.Add(K::CheckBox, kFlag, "选项", {5, 35, 60, 10});
        d.Add(K::ComboBox, kChoice, "", {5, 50, 60, 80}, platform::kDropDown, {"甲", "乙", "丙"});
        d.Add(K::Edit, kIp, "", {70, 5, 80, 13});
        // The items' numbers differ from their positions, "0" being at index 1 and "07" at index
        // 2, so a lookup that confuses the two gives a wrong index. "十三" has no number at all.
        d.Add(K::ComboBox, kNumbered, "", {70, 20, 80, 80}, platform::kDropDown,
              {"1", "0", "07", "12:十二", "十三", "3x"});
        return d;
    }();
    return t;
}

class Probe : public platform::Dialog {
  public:
    Probe() : Dialog(ProbeTemplate()) {}
};

// The base SetUp has to come first, so that the directory, the image and the backend are in place
// before the dialog is created.
class FieldsTest : public editors_testing::EditorImageTest {
  protected:
    void SetUp() override {
        EditorImageTest::SetUp();
        dlg.Create();
        // As after a load that succeeded; the tests of refused saves undo it.
        state.MarkLoaded();
    }
    Probe dlg;
    editors::LoadState state;
};

// Length is counted in GBK bytes against the six-byte element, and shorter texts are filled with
// zeros. "1中文" takes 1 + 2 + 2 = 5 bytes and gets one zero; a text of exactly six bytes is stored
// without a terminator.
TEST_F(FieldsTest, TextThatFitsIsStoredAndALongerOneIsRefusedNotCut) {
    struct Case {
        const char* typed;
        // What TakeElement gives for the typed text; nullopt means that it is refused and no bytes
        // are offered for writing.
        std::optional<Bytes> stored;
    } cases[] = {
        {"123456", B("123456")},
        {"1234567", std::nullopt},
        {"123", Bytes{'1', '2', '3', 0, 0, 0}},
        {"", Bytes(6, 0)},
        {"1中文", B(platform::Utf8ToGbk("1中文") + std::string(1, '\0'))},
        // 1 + three double-byte characters is 7 bytes: nothing of it is dropped unasked.
        {"1中文字", std::nullopt},
    };
    Field text{.kind = FieldKind::Text, .item = model::Param::PPws, .control = kText};
    for (const Case& c : cases) {
        dlg.SetWindowText(kText, c.typed);
        EXPECT_EQ(editors::TakeElement(dlg, text, 6), c.stored) << c.typed;
        if (!c.stored) {
            // The limit named in the text agrees with the element size passed in, here 6.
            EXPECT_EQ(editors::RefusalText(dlg, text, 6), "管理员密码超长！（最多6位数字）");
        }
    }
}

// Names as the factory pads them, and texts an installer left as they were or typed on.
TEST_F(FieldsTest, PaddedTextsShowWithoutTheirPaddingAndKeepItUntilTyped) {
    // Builds a 16-byte name from the GBK text, pad copies of the given character and zeros for the
    // rest. "01号设备" is 2 + 3 * 2 = 8 bytes, so 7 spaces bring it to 15 and the last byte stays
    // zero.
    const auto gbk = [](std::string_view utf8, size_t pad, char with) {
        Bytes b = B(platform::Utf8ToGbk(utf8));
        b.resize(b.size() + pad, static_cast<uint8_t>(with));
        b.resize(16, 0);
        return b;
    };
    struct Case {
        const char* what;
        Bytes stored;
        std::string shown;
        const char* typed;  // nullptr: the field is left alone
        // The element after the save. Padding survives when the final text equals the shown one;
        // any other text is stored with zeros behind it.
        Bytes written;
    } cases[] = {
        {"factory name, left alone", gbk("01号设备", 7, ' '), "01号设备", nullptr,
         gbk("01号设备", 7, ' ')},
        {"factory name, typed on at its visible end", gbk("01号设备", 7, ' '), "01号设备",
         "01号设备XY", gbk("01号设备XY", 0, 0)},
        {"factory name, shortened and typed on", gbk("01号设备", 7, ' '), "01号设备", "01XY",
         gbk("01XY", 0, 0)},
        {"typed away and back again", gbk("01号设备", 7, ' '), "01号设备", "01号设备",
         gbk("01号设备", 7, ' ')},
        {"leading space, left alone", gbk(" 100号设备", 5, ' '), " 100号设备", nullptr,
         gbk(" 100号设备", 5, ' ')},
        {"leading space, typed on", gbk(" 100号设备", 5, ' '), " 100号设备", " 100号设备Z",
         gbk(" 100号设备Z", 0, 0)},
        {"only spaces", gbk("", 16, ' '), "", nullptr, gbk("", 16, ' ')},
        {"full field, no terminator, padded", B("ABCDEFGHIJKLMN  "), "ABCDEFGHIJKLMN", nullptr,
         B("ABCDEFGHIJKLMN  ")},
        {"spaces inside stay", gbk("A  B", 2, ' '), "A  B", nullptr, gbk("A  B", 2, ' ')},
    };
    const Field name{
        .kind = FieldKind::Text, .item = model::Param::ZdsbName, .col = 1, .control = kText};
    // Applied before the loop, so that the UserType checks below run with the field's input rules
    // in force.
    editors::ApplyInputRules(dlg, std::span(&name, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetElement("ZDSB-NAME", 0, 1, c.stored);
        editors::LoadFields(dlg, std::span(&name, 1), state);
        ASSERT_EQ(dlg.GetWindowText(kText), c.shown);
        if (c.typed) {
            // Moves the control off its loaded text first. The case that types the same name back
            // still expects its padding, so the outcome depends on the final text and not on
            // whether the control was touched.
            dlg.UserType(kText, "x");
            ASSERT_TRUE(dlg.UserType(kText, c.typed)) << "typing is refused";
            ASSERT_EQ(dlg.GetWindowText(kText), c.typed);
        }
        EXPECT_TRUE(editors::SaveFields(dlg, std::span(&name, 1), state));
        EXPECT_EQ(Element("ZDSB-NAME", 0, 1), c.written);
    }
    EXPECT_TRUE(backend.Messages().empty());
}

TEST_F(FieldsTest, ChoicesStoreTheirPositionOrPositionPlusOne) {
    // With base 0 the byte is the position, with base 1 the position plus one: a stored 3 then
    // selects item 2, and saving writes 2 + 1 = 3 again. A byte past the last item selects
    // nothing, and taking the element is then refused.
    struct Case {
        int base;
        // Lets a stored 0 select the first item although base 1 has no position for it. Saving
        // that selection writes 1, so the byte changes from 0 to 1.
        bool zeroShowsFirst;
        uint8_t stored;
        int shown;                       // selection after loading stored
        std::optional<uint8_t> written;  // what saving that selection writes; none: refused
    } cases[] = {
        {0, false, 0, 0, 0},
        {0, false, 2, 2, 2},
        {0, false, 3, -1, std::nullopt},
        {0, false, 0xFF, -1, std::nullopt},
        {1, false, 0, -1, std::nullopt},
        {1, false, 1, 0, 1},
        {1, false, 3, 2, 3},
        {1, false, 4, -1, std::nullopt},
        {1, true, 0, 0, 1},
        {1, true, 4, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        Field f{.kind = FieldKind::Choice,
                .item = model::Param::TelRingNum,
                .control = kChoice,
                .choiceBase = c.base,
                .zeroShowsFirst = c.zeroShowsFirst};
        // No case expects item 1 to be shown, so a selection that ShowElement failed to change is
        // noticed.
        dlg.SetCurSel(kChoice, 1);
        editors::ShowElement(dlg, f, Bytes{c.stored});
        // The unary plus prints the byte as a number instead of a character.
        EXPECT_EQ(dlg.GetCurSel(kChoice), c.shown) << "base " << c.base << " byte " << +c.stored;
        const std::optional<Bytes> written =
            c.written ? std::optional<Bytes>(Bytes{*c.written}) : std::nullopt;
        EXPECT_EQ(editors::TakeElement(dlg, f, 1), written)
            << "base " << c.base << " byte " << +c.stored;
    }
}

// Spaces around the text are dropped; an item's full text is tried first, then a plain number
// against the items' leading numbers. So "007" finds "07" and "3" finds "3x", while "12:" is
// neither a full text nor a plain number. A number too large for an int names nothing.
TEST_F(FieldsTest, TypedComboTextResolvesToTheItemItNamesOrToNothing) {
    struct Case {
        const char* typed;
        std::optional<int> index;
    } cases[] = {
        {"0", 1},   // the item's text, before any number
        {"00", 1},  // the number of "0"
        {"7", 2},
        {"007", 2},
        {" 07 ", 2},
        {"12", 3},
        {"12:十二", 3},
        {"十三", 4},
        {"3", 5},
        {"3x", 5},
        {"2", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"十", std::nullopt},
        {"12:", std::nullopt},
        {"-1", std::nullopt},
        {"1 2", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dlg.UserType(kNumbered, c.typed));
        EXPECT_EQ(editors::ResolveComboText(dlg, kNumbered), c.index) << "'" << c.typed << "'";
        // Settling also moves the selection to the item found, so the combo shows that item's own
        // text: a typed "7" becomes "07". When nothing is found, the selection ends at -1.
        EXPECT_EQ(editors::SettleCombo(dlg, kNumbered), c.index) << "'" << c.typed << "'";
        EXPECT_EQ(dlg.GetCurSel(kNumbered), c.index.value_or(-1)) << "'" << c.typed << "'";
        if (c.index) {
            EXPECT_EQ(dlg.GetWindowText(kNumbered), dlg.GetItemText(kNumbered, *c.index));
        }
    }
    // A selected item stands for itself.
    ASSERT_TRUE(dlg.UserSelect(kNumbered, 4));
    EXPECT_EQ(editors::ResolveComboText(dlg, kNumbered), 4);
}

TEST_F(FieldsTest, AChoiceNamingNoItemKeepsItsBytesAndTheSaveGoesOn) {
    const Field fields[] = {
        {.kind = FieldKind::Choice,
         .item = model::Param::TelRingNum,
         .control = kChoice,
         .message = "选择错误"},
        {.kind = FieldKind::Flag, .item = model::Param::PrnEnable, .control = kFlag},
    };
    // The three items can write 0 to 2, so a 7 found after the save shows that the element was
    // left alone.
    SetElement("TEL-RING-NUM", 0, 0, Bytes{7});
    ASSERT_TRUE(dlg.UserType(kChoice, "丁"));
    dlg.SetCheck(kFlag, true);
    editors::SaveFields(dlg, fields, state);
    EXPECT_EQ(Messages(), std::vector<std::string>{"选择错误"});
    EXPECT_EQ(Element("TEL-RING-NUM"), Bytes{7});
    EXPECT_EQ(Element("PRN-ENABLE"), Bytes{1});

    // "丙" is the third item, so the byte becomes 2. The save also settles the typed text into a
    // real selection, and no second message appears.
    ASSERT_TRUE(dlg.UserType(kChoice, "丙"));
    editors::SaveFields(dlg, fields, state);
    EXPECT_EQ(Element("TEL-RING-NUM"), Bytes{2});
    EXPECT_EQ(dlg.GetCurSel(kChoice), 2);
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(FieldsTest, AFailedLoadEmptiesEveryControlAndASaveWaitsForTheNextLoad) {
    const Field fields[] = {
        {.kind = FieldKind::Text, .item = model::Param::PPws, .control = kText},
        {.kind = FieldKind::Number, .item = model::Param::TelTestTime, .control = kNumber},
        {.kind = FieldKind::Flag, .item = model::Param::PrnEnable, .control = kFlag},
        {.kind = FieldKind::Choice, .item = model::Param::TelRingNum, .control = kChoice},
        {.kind = FieldKind::Ip, .item = model::Param::IpAddr, .control = kIp},
    };
    editors::LoadFields(dlg, fields, state);
    // Gives the box and the combo a state that differs from the emptied one, so that the checks
    // after the failed load mean something.
    dlg.SetCheck(kFlag, true);
    dlg.SetCurSel(kChoice, 1);
    const Bytes before = ReadImage();
    {
        // While this file is open the editor's own open fails, which makes the load below fail
        // although the image itself is intact.
        platform::BinaryFile holder;
        ASSERT_TRUE(holder.Open(kImageFileName, platform::BinaryFile::Mode::Read));
        editors::LoadFields(dlg, fields, state);
    }
    EXPECT_FALSE(state.Loaded());
    for (int id : {kText, kNumber, kIp}) EXPECT_EQ(dlg.GetWindowText(id), "") << id;
    EXPECT_FALSE(dlg.GetCheck(kFlag));
    EXPECT_EQ(dlg.GetCurSel(kChoice), -1);
    dlg.SetWindowText(kText, "123");
    // The holder is closed by now, so the file could be opened again. The save is still refused
    // because the last load failed, and it repeats the load's message.
    editors::SaveFields(dlg, fields, state);
    EXPECT_EQ(ReadImage(), before);
    EXPECT_EQ(Messages(), std::vector<std::string>(2, "配置文件正被其他程序使用!"));

    editors::LoadFields(dlg, fields, state);
    EXPECT_TRUE(state.Loaded());
    dlg.SetWindowText(kText, "123");
    editors::SaveFields(dlg, fields, state);
    EXPECT_EQ(Element("P-PWS"), (Bytes{'1', '2', '3', 0, 0, 0}));
    EXPECT_EQ(Messages().size(), 2u);
}

// Numbers are stored with the high byte first: 04 00 reads as 4 * 256 = 1024, and 4015 is written
// as 0F AF, which is 15 * 256 + 175.
TEST_F(FieldsTest, NumbersFollowTheElementWidth) {
    Field wide{.kind = FieldKind::Number,
               .item = model::Param::TelTestTime,
               .control = kNumber,
               .limit = 70000};
    editors::ShowElement(dlg, wide, Bytes{0x04, 0x00});
    EXPECT_EQ(dlg.GetWindowText(kNumber), "1024");
    dlg.SetWindowText(kNumber, "4015");
    EXPECT_EQ(editors::TakeElement(dlg, wide, 2), std::optional<Bytes>(Bytes{0x0F, 0xAF}));
    // A limit beyond what the element holds is capped by the element, not wrapped.
    dlg.SetWindowText(kNumber, "65536");
    EXPECT_EQ(editors::TakeElement(dlg, wide, 2), std::nullopt);
    dlg.SetWindowText(kNumber, "255");
    EXPECT_EQ(editors::TakeElement(dlg, wide, 1), std::optional<Bytes>(Bytes{0xFF}));
    // The limit of 70000 would allow 256, but one byte ends at 255, so the element size passed in
    // decides.
    dlg.SetWindowText(kNumber, "256");
    EXPECT_EQ(editors::TakeElement(dlg, wide, 1), std::nullopt);
}

TEST_F(FieldsTest, OnlyAStoredOneTicksAFlag) {
    Field flag{.kind = FieldKind::Flag, .item = model::Param::PrnEnable, .control = kFlag};
    for (uint8_t stored : {0x00, 0x02, 0xFF}) {
        // Ticked beforehand, so that a clear box must come from ShowElement. Taking the element
        // afterwards gives 0, which means that a stored 2 or FF does not survive a save.
        dlg.SetCheck(kFlag, true);
        editors::ShowElement(dlg, flag, Bytes{stored});
        EXPECT_FALSE(dlg.GetCheck(kFlag)) << +stored;
        EXPECT_EQ(editors::TakeElement(dlg, flag, 1), std::optional<Bytes>(Bytes{0}));
    }
    editors::ShowElement(dlg, flag, Bytes{1});
    EXPECT_TRUE(dlg.GetCheck(kFlag));
}

// (A name the map lacks no longer compiles: a field names its parameter by its constant.)
TEST_F(FieldsTest, ElementsOutsideTheirItemAreSkippedAndFieldsFitSaysSo) {
    Bytes before = FillWithNoise();
    // Three fields fail to fit in different ways: a row past the item's end, a column past its
    // end, and an IP field on a six-byte element. The last one fits and shares its check box with
    // the first.
    const Field fields[] = {
        {.kind = FieldKind::Flag, .item = model::Param::PrnEnable, .row = 1, .control = kFlag},
        {.kind = FieldKind::Text, .item = model::Param::TelNum, .col = 11, .control = kText},
        {.kind = FieldKind::Ip, .item = model::Param::PPws, .control = kIp},  // not four bytes wide
        {.kind = FieldKind::Flag, .item = model::Param::PrnAlarmEn, .control = kFlag},
    };
    dlg.SetCheck(kFlag, true);
    dlg.SetWindowText(kIp, "1.2.3.4");
    editors::SaveFields(dlg, fields, state);
    EXPECT_TRUE(Messages().empty());
    Bytes after = ReadImage();
    // The image holds noise, so a byte written for one of the skipped fields would very likely
    // show up as a change outside PRN-ALARM-EN.
    EXPECT_EQ(StrayChanges(before, after, Offsets({{"PRN-ALARM-EN"}})), std::vector<uint32_t>{});
    EXPECT_EQ(Element("PRN-ALARM-EN"), Bytes{1});

    SetElement("PRN-ALARM-EN", 0, 0, Bytes{0});
    editors::LoadFields(dlg, fields, state);
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(dlg.GetCheck(kFlag));  // set by the last field only
    // A skipped field leaves its control alone on loading as well, so the address typed earlier is
    // still there.
    EXPECT_EQ(dlg.GetWindowText(kIp), "1.2.3.4");

    EXPECT_FALSE(editors::FieldsFit(fields));
    EXPECT_TRUE(editors::FieldsFit(std::span(fields).last(1)));
}

TEST_F(FieldsTest, ARejectedFieldKeepsItsBytesAndTheSaveGoesOn) {
    const Field fields[] = {
        {.kind = FieldKind::Number,
         .item = model::Param::TelTestTime,
         .control = kNumber,
         .limit = 1000,
         .message = "数字超限"},
        {.kind = FieldKind::Ip,
         .item = model::Param::IpAddr,
         .control = kIp,
         .message = "地址超限"},
        {.kind = FieldKind::Flag, .item = model::Param::PrnEnable, .control = kFlag},
    };
    SetElement("TEL-TEST-TIME", 0, 0, Bytes{0x12, 0x34});
    SetElement("IP-ADDR", 0, 0, Bytes{1, 2, 3, 4});
    // The limit is exclusive: with a limit of 1000 the number 1000 is already refused.
    dlg.SetWindowText(kNumber, "1000");
    dlg.SetWindowText(kIp, "10.0.0.256");
    dlg.SetCheck(kFlag, true);
    editors::SaveFields(dlg, fields, state);
    // Messages come in field order, and the flag behind the two refused fields is still written.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"数字超限", "地址超限"}));
    EXPECT_EQ(Element("TEL-TEST-TIME"), (Bytes{0x12, 0x34}));
    EXPECT_EQ(Element("IP-ADDR"), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Element("PRN-ENABLE"), Bytes{1});
    // The rejected texts stay for the installer to correct.
    EXPECT_EQ(dlg.GetWindowText(kNumber), "1000");
    EXPECT_EQ(dlg.GetWindowText(kIp), "10.0.0.256");
}

// The shared save policy: a message shared by several refused fields shows once, and a
// disabled control (which nobody could have typed into) is never refused.
TEST_F(FieldsTest, ASharedMessageShowsOnceAndADisabledControlIsNotRefused) {
    const Field fields[] = {
        {.kind = FieldKind::Number,
         .item = model::Param::TelTestTime,
         .control = kNumber,
         .limit = 1000,
         .message = "超限"},
        {.kind = FieldKind::Ip, .item = model::Param::IpAddr, .control = kIp, .message = "超限"},
    };
    dlg.SetWindowText(kNumber, "1000");
    dlg.SetWindowText(kIp, "10.0.0.256");
    EXPECT_FALSE(editors::SaveFields(dlg, fields, state));
    EXPECT_EQ(Messages(), std::vector<std::string>{"超限"});

    // The texts stay out of range from here on; disabling the controls is the one thing that
    // changes the result from false to true. The earlier message has to go first because the
    // backend keeps it.
    backend.ClearMessages();
    dlg.EnableWindow(kNumber, false);
    dlg.EnableWindow(kIp, false);
    EXPECT_TRUE(editors::SaveFields(dlg, fields, state))
        << "nothing the installer typed was refused";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FieldsTest, AMissingImageIsReportedAndNeverCreated) {
    const Field fields[] = {
        {.kind = FieldKind::Text, .item = model::Param::PPws, .control = kText}};
    std::filesystem::remove(kImageFileName);
    // Leftover text in the control shows whether the failed load really empties it.
    dlg.SetWindowText(kText, "stale");
    editors::LoadFields(dlg, fields, state);
    EXPECT_EQ(dlg.GetWindowText(kText), "");
    EXPECT_FALSE(state.Loaded());
    dlg.SetWindowText(kText, "typed");
    editors::SaveFields(dlg, fields, state);
    // One message comes from the load and one from the save, which is refused because the load did
    // not succeed.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"打开文件失败!", "打开文件失败!"}));
    EXPECT_FALSE(std::filesystem::exists(kImageFileName));
}

TEST_F(FieldsTest, AnImageHeldOpenElsewhereCannotBeSavedInto) {
    // Read before the hold: on Windows nothing else may even read a held file.
    const Bytes before = ReadImage();
    // The load state still says loaded from SetUp, so the refusal below comes from the save's own
    // open and not from an earlier failed load.
    ConfigImage holder;
    ASSERT_TRUE(holder.OpenRead());
    const Field fields[] = {
        {.kind = FieldKind::Flag, .item = model::Param::PrnEnable, .control = kFlag}};
    dlg.SetCheck(kFlag, true);
    editors::SaveFields(dlg, fields, state);
    EXPECT_EQ(Messages(), std::vector<std::string>{"配置文件正被其他程序使用!"});
    holder.Close();
    EXPECT_EQ(ReadImage(), before);
}

TEST_F(FieldsTest, AWriteThatFailsAfterTheOpenIsReported) {
#ifdef _WIN32
    GTEST_SKIP() << editors_testing::kNoFileSizeLimit;
#else
    const Field fields[] = {
        {.kind = FieldKind::Flag, .item = model::Param::PrnEnable, .control = kFlag}};
    dlg.SetCheck(kFlag, true);
    {
        // The image opens, but nothing at or above the element's offset can be written.
        editors_testing::FileSizeLimit limit(Offset("PRN-ENABLE", 0, 0));
        editors::SaveFields(dlg, fields, state);
    }
    EXPECT_EQ(Messages(), std::vector<std::string>{"读写文件失败!"});
#endif
}

}  // namespace
