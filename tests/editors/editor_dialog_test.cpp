// What every editor does around its fields, checked on each of them: unsaved work is asked
// about before the window closes or another keypad is chosen, a save that stored everything
// says "已保存" in the dialog for a while, a refused field gets the focus after its message,
// text fields take no more bytes than their element holds, passwords can be shown, and
// addresses show and take only plain dotted decimal.

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "editors/device_zone_editor.h"
#include "editors/fields_testing.h"
#include "editors/keypad_editor.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/system_editor.h"

using editors_testing::B;
using editors_testing::Bytes;
using platform::SaveAnswer;

namespace {

namespace kid = editors::keypad_ids;
namespace pid = editors::phone_report_ids;
namespace rid = editors::printer_ids;
namespace sid = editors::system_ids;

// Compared as a whole string with what the backend recorded, so it must match the editors' text
// exactly, punctuation included.
constexpr const char* kQuestion = "当前修改尚未保存，是否保存？";

// One editor with one field to change: typing good writes the element's first bytes as
// stored; typing bad is refused at save with message.
struct EditorCase {
    // Also becomes the suffix of the generated test names, so it must be unique and hold only
    // letters, digits or underscores.
    const char* name;
    // A factory, not an editor, because each Open() needs a fresh window.
    std::function<std::unique_ptr<editors::EditorDialog>()> make;
    int save;
    int savedNote;
    int field;
    const char* good;
    const char* item;
    // Its length decides how many bytes Stored() compares, so it may be shorter than the element.
    Bytes stored;
    // May be the same control as field, as it is for the printer's test interval.
    int badField;
    const char* bad;
    const char* message;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of EditorCase.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

// Returns a function that builds E when called. kEditors is initialised before main() runs, so
// building the editors there would put them ahead of the fixture's setup.
template <typename E>
std::function<std::unique_ptr<editors::EditorDialog>()> Make() {
    return [] { return std::make_unique<E>(); };
}

// Each row pairs an accepted edit with one that its save refuses. The printer's 12 is stored as
// {0, 12}, high byte first, and 1000 is refused although two bytes could hold it. The system
// editor's "255.255." has only two of its four parts filled.
const EditorCase kEditors[] = {
    {"Keypad", Make<editors::KeypadEditor>(), kid::kSave, kid::kSavedNote, kid::kProgramPassword,
     "135790", "P-PWP", B("135790"), kid::kExitTime, "1000", "退出时间超限！"},
    {"Phone", Make<editors::PhoneReportEditor>(), pid::kSave, pid::kSavedNote, pid::kFirstNumber,
     "0571888", "TEL-NUM", B("0571888"), pid::kCentreId, "10000", "中心ID号超限！"},
    {"Printer", Make<editors::PrinterEditor>(), rid::kSave, rid::kSavedNote, rid::kTestInterval,
     "12", "PRN-TEST-TIME", Bytes{0, 12}, rid::kTestInterval, "1000", "打印测试时间超限！"},
    {"System", Make<editors::SystemEditor>(), sid::kSave, sid::kSavedNote, sid::kGateway,
     "10.1.2.3", "GATE-ADDR", Bytes{10, 1, 2, 3}, sid::kMask, "255.255.", "掩码超限！"},
};

class EditorCommonTest : public editors_testing::EditorImageTest,
                         public ::testing::WithParamInterface<EditorCase> {
  protected:
    // Destroys the editor while the base fixture is still set up. gtest destroys the fixture's
    // members only after TearDown, so without the reset the editor would outlive what the base
    // class takes down.
    void TearDown() override {
        dlg_.reset();
        EditorImageTest::TearDown();
    }
    // Replaces the editor of an earlier call, which is destroyed once the new one has been made. A
    // reference from an earlier Open() is invalid from then on.
    editors::EditorDialog& Open() {
        dlg_ = GetParam().make();
        dlg_->Create();
        return *dlg_;
    }
    // Reads the element back from the image and cuts it to the length of the expected bytes, so
    // whatever follows a short text is not compared. The element must be at least that long, or
    // the end iterator would run past it.
    Bytes Stored() const {
        const Bytes element = Element(GetParam().item);
        return Bytes(element.begin(),
                     element.begin() + static_cast<long>(GetParam().stored.size()));
    }
    std::unique_ptr<editors::EditorDialog> dlg_;
};

// Closes an untouched editor first, which must ask nothing, then gives each possible answer to a
// freshly opened and edited one. Save comes last, so the two answers that must leave the image
// alone run before anything has been stored.
TEST_P(EditorCommonTest, ClosingAsksOnlyAboutUnsavedWork) {
    const EditorCase& c = GetParam();
    {
        editors::EditorDialog& dlg = Open();
        EXPECT_FALSE(dlg.Modified()) << "loading is no change";
        dlg.UserCancel();
        EXPECT_FALSE(dlg.IsOpen());
        EXPECT_TRUE(backend.SaveQuestions().empty());
    }
    // One answer with its two expected results: whether the image changed and whether the window
    // is still open.
    struct Answer {
        SaveAnswer answer;
        bool saved;
        bool open;
    } answers[] = {{SaveAnswer::Cancel, false, true},
                   {SaveAnswer::Discard, false, false},
                   {SaveAnswer::Save, true, false}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(static_cast<int>(a.answer));
        CreateImageIfMissing();
        // Taken before the editor opens, so the later comparison also catches a write made while
        // loading.
        const Bytes before = ReadImage();
        editors::EditorDialog& dlg = Open();
        ASSERT_TRUE(dlg.UserType(c.field, c.good));
        EXPECT_TRUE(dlg.Modified());
        // The recorded questions add up over the passes, so each pass counts from its own start:
        // 0, 1 and 2.
        const size_t asked = backend.SaveQuestions().size();
        // The answer has to be in place before UserCancel(), because the question is put and
        // answered inside that call.
        backend.ExpectSaveAnswer(a.answer);
        dlg.UserCancel();
        // Must be an assertion that stops the test: back() on an empty list is undefined.
        ASSERT_EQ(backend.SaveQuestions().size(), asked + 1);
        EXPECT_EQ(backend.SaveQuestions().back(), kQuestion);
        EXPECT_EQ(dlg.IsOpen(), a.open);
        // After a save only the edited item's leading bytes are checked. Without one the whole
        // image must be unchanged, which also rules out writes to other items.
        if (a.saved) {
            EXPECT_EQ(Stored(), c.stored);
        } else {
            EXPECT_EQ(ReadImage(), before);
        }
        if (a.open) {
            EXPECT_EQ(dlg.GetWindowText(c.field), c.good) << "the edit is kept";
        }
    }
    EXPECT_TRUE(Messages().empty());
}

// Runs a good save and then a refused one on the same editor, so the refusal is checked on a
// window that has already reported a success.
TEST_P(EditorCommonTest, SavingSaysSoBrieflyAndARefusedFieldTakesTheFocus) {
    const EditorCase& c = GetParam();
    editors::EditorDialog& dlg = Open();
    ASSERT_TRUE(dlg.UserType(c.field, c.good));
    dlg.UserClick(c.save);
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_EQ(dlg.GetWindowText(c.savedNote), "已保存");
    EXPECT_TRUE(Messages().empty()) << "no message box for a save";
    EXPECT_FALSE(dlg.Modified());
    // The note must be gone once 2000 has been advanced. The test sets no lower bound beyond its
    // being there right after the save.
    backend.Headless().Advance(2000);
    EXPECT_EQ(dlg.GetWindowText(c.savedNote), "");

    // Moves the focus away from the fields first. For the printer, field and badField are one
    // control, so the focus could otherwise be there already.
    dlg.UserFocus(c.save);
    dlg.UserType(c.badField, c.bad);
    dlg.UserClick(c.save);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(dlg.Focus(), c.badField);
    // An earlier success must not be claimed again after a refusal.
    EXPECT_EQ(dlg.GetWindowText(c.savedNote), "");
    EXPECT_TRUE(dlg.Modified()) << "the refused text is still unsaved";
    // Closing now asks, and a save that is refused again keeps the window open.
    backend.ExpectSaveAnswer(SaveAnswer::Save);
    // The refused text is still in the field, so answering Save runs into the same refusal. That
    // gives the second message, after the one from the click, and the window has to stay open
    // because nothing was stored.
    dlg.UserCancel();
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_EQ(Messages().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorCommonTest, ::testing::ValuesIn(kEditors),
                         [](const auto& info) { return std::string(info.param.name); });

class EditorDetailTest : public editors_testing::EditorImageTest {};

// Walks the selector from keypad 0 through a cancelled move to 3, a saved move to 3 and a
// discarded move to 1, checking after each which keypad's values are on screen and in the image.
TEST_F(EditorDetailTest, ChoosingAnotherKeypadAsksAboutTheUnsavedOne) {
    editors::KeypadEditor dlg;
    dlg.Create();
    // Choosing the keypad already shown changes nothing.
    ASSERT_TRUE(dlg.UserType(kid::kExitTime, "25"));
    // Choosing index 0 again must not reload either, since a reload would put the stored exit time
    // over the typed 25.
    dlg.UserSelect(kid::kKeypadSelector, 0);
    EXPECT_TRUE(backend.SaveQuestions().empty());
    EXPECT_EQ(dlg.GetWindowText(kid::kExitTime), "25");

    backend.ExpectSaveAnswer(SaveAnswer::Cancel);
    dlg.UserSelect(kid::kKeypadSelector, 3);
    // The selection had already moved to 3 when the question came. It has to go back to 0, or the
    // 25 still on screen would pass for keypad 3's value.
    EXPECT_EQ(dlg.GetCurSel(kid::kKeypadSelector), 0) << "taken back";
    EXPECT_EQ(dlg.GetWindowText(kid::kExitTime), "25");

    backend.ExpectSaveAnswer(SaveAnswer::Save);
    // Typed instead of selected: text that names an item must lead to the same question and the
    // same change of keypad.
    dlg.UserType(kid::kKeypadSelector, "从键盘3");
    // The save has to use the keypad being left, not the newly chosen one. 25 is stored as {0,
    // 25}, high byte first, while keypad 3 keeps its 10.
    EXPECT_EQ(Element("EXIT-TIME", 0), (Bytes{0, 25})) << "saved as the main keypad's";
    EXPECT_EQ(Element("EXIT-TIME", 3), (Bytes{0, 10})) << "not as keypad 3's";
    EXPECT_EQ(dlg.GetCurSel(kid::kKeypadSelector), 3);
    EXPECT_EQ(dlg.GetWindowText(kid::kExitTime), "10");
    EXPECT_FALSE(dlg.Modified());

    dlg.UserClick(kid::DeviceCheckId(9));
    backend.ExpectSaveAnswer(SaveAnswer::Discard);
    dlg.UserSelect(kid::kKeypadSelector, 1);
    // Row 3, column 9 is the tick just made on keypad 3; Discard must leave it at zero in the
    // image.
    EXPECT_EQ(Element("ZDSB-KEYPAD", 3, 9), Bytes{0});
    EXPECT_EQ(dlg.GetCurSel(kid::kKeypadSelector), 1);
    // One question each for Cancel, Save and Discard; reselecting keypad 0 added none.
    EXPECT_EQ(backend.SaveQuestions(), std::vector<std::string>(3, kQuestion));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(EditorDetailTest, TextFieldsTakeNoMoreBytesThanTheirElementHolds) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<platform::Dialog>()> make;
        int control;
        const char* typed;
        const char* kept;
    };
    auto keypad = [] { return std::make_unique<editors::KeypadEditor>(); };
    auto phone = [] { return std::make_unique<editors::PhoneReportEditor>(); };
    auto system = [] { return std::make_unique<editors::SystemEditor>(); };
    auto zones = [] { return std::make_unique<editors::DeviceZoneEditor>(); };
    namespace zid = editors::device_zone_ids;
    // The limit counts stored bytes, not characters. Eight Chinese characters need 16 bytes at two
    // each, and seven of them, 14 bytes, are kept; of 17 ASCII letters in a zone name 15 remain.
    const Case cases[] = {
        {"program password", keypad, kid::kProgramPassword, "1234567", "123456"},
        {"operation password", keypad, kid::kOperationPassword2, "98765432", "987654"},
        {"phone number", phone, pid::kFirstNumber, "01234567890123456", "012345678901234"},
        {"administrator password", system, sid::kAdminPassword, "0000000", "000000"},
        {"sub-host password", system, sid::kSubHostPassword, "1111119", "111111"},
        {"device name", zones, zid::kDeviceName, "一二三四五六七八", "一二三四五六七"},
        {"zone name, ASCII", zones, zid::kZoneNameFirst + 7, "abcdefghijklmnopq",
         "abcdefghijklmno"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dlg = c.make();
        dlg->Create();
        // Emptied first, so that loaded text does not use up part of the limit.
        dlg->SetWindowText(c.control, "");
        // Typing too much still counts as typed: the surplus is dropped and the start is kept.
        EXPECT_TRUE(dlg->UserType(c.control, c.typed));
        EXPECT_EQ(dlg->GetWindowText(c.control), c.kept);
    }
}

TEST_F(EditorDetailTest, PasswordsShowWhileTheirToggleIsTicked) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<editors::EditorDialog>()> make;
        int toggle;
        std::vector<int> passwords;
    };
    const Case cases[] = {
        {"keypad", Make<editors::KeypadEditor>(), kid::kShowPasswords,
         {kid::kProgramPassword, kid::kOperationPassword1, kid::kOperationPassword2}},
        {"administrator", Make<editors::SystemEditor>(), sid::kShowAdminPassword,
         {sid::kAdminPassword}},
        {"sub-host", Make<editors::SystemEditor>(), sid::kShowSubHostPassword,
         {sid::kSubHostPassword}},
    };
    // Ticks and unticks each toggle, checking every password it governs before, between and after.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dlg = c.make();
        dlg->Create();
        EXPECT_EQ(dlg->State(c.toggle).text, "显示密码");
        for (int id : c.passwords) EXPECT_FALSE(dlg->IsPasswordShown(id)) << id;
        ASSERT_TRUE(dlg->UserClick(c.toggle));
        for (int id : c.passwords) EXPECT_TRUE(dlg->IsPasswordShown(id)) << id;
        ASSERT_TRUE(dlg->UserClick(c.toggle));
        for (int id : c.passwords) EXPECT_FALSE(dlg->IsPasswordShown(id)) << id;
        // The toggle is a control as well, and if its clicks counted as edits, closing the editor
        // would ask about unsaved work.
        EXPECT_FALSE(dlg->Modified()) << "showing a password changes no value";
    }
    // The system editor's toggles each show their own password only.
    editors::SystemEditor dlg;
    dlg.Create();
    dlg.UserClick(sid::kShowAdminPassword);
    EXPECT_TRUE(dlg.IsPasswordShown(sid::kAdminPassword));
    EXPECT_FALSE(dlg.IsPasswordShown(sid::kSubHostPassword));
}

TEST_F(EditorDetailTest, AddressesShowPlainAndTakeOnlyWhatAnAddressCanBe) {
    // Written before Create(), which loads the fields from the image.
    SetElement("IP-ADDR", 0, 0, Bytes{192, 168, 1, 10});
    SetElement("IP-MASK", 0, 0, Bytes{255, 255, 255, 0});
    SetElement("CENTER1-IP-ADDR", 0, 0, Bytes{10, 0, 0, 5});
    editors::SystemEditor dlg;
    dlg.Create();
    EXPECT_EQ(dlg.GetWindowText(sid::kPanelIp), "192.168.1.10");
    EXPECT_EQ(dlg.GetWindowText(sid::kMask), "255.255.255.0");
    EXPECT_EQ(dlg.GetWindowText(sid::kCentre1Ip), "10.0.0.5");

    struct Case {
        const char* typed;
        const char* kept;  // from "192.168.1.10"
    };
    // A text that can no longer become an address is refused whole and the earlier one stays: a
    // part above 255, a fifth part, a letter or a Chinese full stop. An empty part or a leading
    // zero is let through, because someone editing in the middle of an address passes through such
    // states.
    const Case cases[] = {
        {"192.168.1.1", "192.168.1.1"},       {"192.168.1.100", "192.168.1.100"},
        {"192.168.1.256", "192.168.1.10"},    {"192.168.1.1000", "192.168.1.10"},
        {"192.168.1.10.", "192.168.1.10"},    {"192.168.1.1a", "192.168.1.10"},
        {"192.168.1。10", "192.168.1.10"},    {"192.168..10", "192.168..10"},
        {"192.168.01.10", "192.168.01.10"},
    };
    for (const Case& c : cases) {
        // Puts back the starting address, since an accepted text from the last pass would
        // otherwise be what a refused one falls back to.
        dlg.SetWindowText(sid::kPanelIp, "192.168.1.10");
        dlg.UserType(sid::kPanelIp, c.typed);
        EXPECT_EQ(dlg.GetWindowText(sid::kPanelIp), c.kept) << c.typed;
    }
    // What can still become an address but is not one yet is refused at save.
    dlg.UserType(sid::kPanelIp, "192.168..10");
    // The empty third part passed as typing, so the save is where it has to be caught. The stored
    // address stays and the focus goes to the field.
    dlg.UserClick(sid::kSave);
    EXPECT_EQ(Messages(), std::vector<std::string>{"主机IP地址超限！"});
    EXPECT_EQ(Element("IP-ADDR"), (Bytes{192, 168, 1, 10}));
    EXPECT_EQ(dlg.Focus(), sid::kPanelIp);
}

}  // namespace
