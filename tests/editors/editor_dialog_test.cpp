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
#include "model/param_labels.h"
#include "model/params.h"

using editors_testing::B;
using editors_testing::Bytes;
using platform::SaveAnswer;

namespace {

namespace kid = editors::keypad_ids;
namespace pid = editors::phone_report_ids;
namespace rid = editors::printer_ids;
namespace sid = editors::system_ids;

// Closing the window and choosing another keypad must both raise exactly this text; the tests
// compare the whole string, so rewording the prompt breaks both.
constexpr const char* kQuestion = "当前修改尚未保存，是否保存？";

// One editor with one field to change: typing good writes the element's first bytes as
// stored; typing bad is refused at save with message.
struct EditorCase {
    // Becomes the last part of the generated test name, so it must be unique among the cases and
    // hold only characters GoogleTest allows in names.
    const char* name;
    // A factory instead of a finished dialog, because one test opens a fresh editor several times.
    std::function<std::unique_ptr<editors::EditorDialog>()> make;
    int save;
    int savedNote;
    int field;
    const char* good;
    const char* item;
    // The leading bytes expected in the image after typing good. It may be shorter than the
    // element, since only this many bytes are compared.
    Bytes stored;
    // May be the same control as field, as it is for the printer; the bad text then replaces the
    // good one instead of standing beside it.
    int badField;
    const char* bad;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditorCase. Failures then print the case's name.
void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

template <typename E>
std::function<std::unique_ptr<editors::EditorDialog>()> Make() {
    // The pointer to E converts to a pointer to the common base as the std::function returns it,
    // so one table can hold all the editor types.
    return [] { return std::make_unique<E>(); };
}

// Expected bytes follow each field's storage form: password and phone digits are stored as text,
// the printer interval 12 as two bytes with the high one first {0, 12}, and the gateway as one
// byte per part {10, 1, 2, 3}. Each bad text breaks a range: 256, for instance, does not fit the
// single byte of a mask part.
const EditorCase kEditors[] = {
    {"Keypad", Make<editors::KeypadEditor>(), kid::kSave, kid::kSavedNote, kid::kProgramPassword,
     "135790", "P-PWP", B("135790"), kid::kExitTime, "1000", "退出时间超限！"},
    {"Phone", Make<editors::PhoneReportEditor>(), pid::kSave, pid::kSavedNote, pid::kFirstNumber,
     "0571888", "TEL-NUM", B("0571888"), pid::kCentreId, "10000", "中心ID号超限！"},
    {"Printer", Make<editors::PrinterEditor>(), rid::kSave, rid::kSavedNote, rid::kTestInterval,
     "12", "PRN-TEST-TIME", Bytes{0, 12}, rid::kTestInterval, "1000", "打印测试时间超限！"},
    {"System", Make<editors::SystemEditor>(), sid::kSave, sid::kSavedNote, sid::kGateway,
     "10.1.2.3", "GATE-ADDR", Bytes{10, 1, 2, 3}, sid::kMask, "255.255.256.0", "掩码超限！"},
};

class EditorCommonTest : public editors_testing::EditorImageTest,
                         public ::testing::WithParamInterface<EditorCase> {
  protected:
    // The dialog goes before the base fixture is torn down. Left to the member's own destructor,
    // it would outlive that step, because GoogleTest calls TearDown before it destroys the
    // fixture.
    void TearDown() override {
        dlg_.reset();
        EditorImageTest::TearDown();
    }
    // Replaces the dialog of an earlier call, so a reference from that call dangles afterwards.
    // The new editor is built before the old one is destroyed, and Create runs only after the
    // swap.
    editors::EditorDialog& Open() {
        dlg_ = GetParam().make();
        dlg_->Create();
        return *dlg_;
    }
    // Reads the element back from the image, not from the dialog, and keeps its first
    // stored.size() bytes. The element must be at least that long, or the end iterator runs past
    // it.
    Bytes Stored() const {
        const Bytes element = Element(GetParam().item);
        return Bytes(element.begin(),
                     element.begin() + static_cast<long>(GetParam().stored.size()));
    }
    // Null until Open is called.
    std::unique_ptr<editors::EditorDialog> dlg_;
};

TEST_P(EditorCommonTest, ClosingAsksOnlyAboutUnsavedWork) {
    const EditorCase& c = GetParam();
    {
        editors::EditorDialog& dlg = Open();
        EXPECT_FALSE(dlg.Modified()) << "loading is no change";
        dlg.UserCancel();
        EXPECT_FALSE(dlg.IsOpen());
        EXPECT_TRUE(backend.SaveQuestions().empty());
    }
    // The Save row stands last, so the Cancel and Discard rounds run before any round has written
    // the good value.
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
        // Taken afresh in each round, so the comparison below covers only what this round's answer
        // did.
        const Bytes before = ReadImage();
        editors::EditorDialog& dlg = Open();
        ASSERT_TRUE(dlg.UserType(c.field, c.good));
        EXPECT_TRUE(dlg.Modified());
        // The backend's list of questions grows over all the rounds, so the count is taken first
        // and exactly one more is expected: 0 to 1, then 1 to 2, then 2 to 3.
        const size_t asked = backend.SaveQuestions().size();
        // The answer must be waiting before UserCancel, which asks the question and acts on the
        // reply within the same call.
        backend.ExpectSaveAnswer(a.answer);
        dlg.UserCancel();
        // Fatal on a mismatch, because back() on an empty list would be undefined.
        ASSERT_EQ(backend.SaveQuestions().size(), asked + 1);
        EXPECT_EQ(backend.SaveQuestions().back(), kQuestion);
        EXPECT_EQ(dlg.IsOpen(), a.open);
        if (a.saved) {
            EXPECT_EQ(Stored(), c.stored);
        } else {
            // Without a save the whole image must be unchanged, not just the edited element.
            EXPECT_EQ(ReadImage(), before);
        }
        if (a.open) {
            EXPECT_EQ(dlg.GetWindowText(c.field), c.good) << "the edit is kept";
        }
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_P(EditorCommonTest, SavingSaysSoBrieflyAndARefusedFieldTakesTheFocus) {
    const EditorCase& c = GetParam();
    editors::EditorDialog& dlg = Open();
    ASSERT_TRUE(dlg.UserType(c.field, c.good));
    dlg.UserClick(c.save);
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_EQ(dlg.GetWindowText(c.savedNote), "已保存");
    EXPECT_TRUE(Messages().empty()) << "no message box for a save";
    EXPECT_FALSE(dlg.Modified());
    // Moves the headless clock on, after which the note must have cleared itself without any
    // further user action.
    backend.Headless().Advance(2000);
    EXPECT_EQ(dlg.GetWindowText(c.savedNote), "");

    // Takes the focus off the fields first. For the printer the earlier typing used the very
    // control whose focus is checked below.
    dlg.UserFocus(c.save);
    dlg.UserType(c.badField, c.bad);
    dlg.UserClick(c.save);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(dlg.Focus(), c.badField);
    EXPECT_EQ(dlg.GetWindowText(c.savedNote), "");
    EXPECT_TRUE(dlg.Modified()) << "the refused text is still unsaved";
    // Closing now asks, and a save that is refused again keeps the window open.
    backend.ExpectSaveAnswer(SaveAnswer::Save);
    // The answer Save runs the same save as the button. It is refused again, so the close is
    // called off and a second message joins the first, which was never cleared; hence the count of
    // 2.
    dlg.UserCancel();
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_EQ(Messages().size(), 2u);
}

// Names each instance after its case, for example
// Editors/EditorCommonTest.ClosingAsksOnlyAboutUnsavedWork/Keypad, instead of by its index.
INSTANTIATE_TEST_SUITE_P(Editors, EditorCommonTest, ::testing::ValuesIn(kEditors),
                         [](const auto& info) { return std::string(info.param.name); });

class EditorDetailTest : public editors_testing::EditorImageTest {};

// Walks one dialog through all three answers in turn: Cancel restores the old choice, Save writes
// and then switches, Discard switches without writing. Each step starts from the state the one
// before it left.
TEST_F(EditorDetailTest, ChoosingAnotherKeypadAsksAboutTheUnsavedOne) {
    editors::KeypadEditor dlg;
    dlg.Create();
    // Choosing the keypad already shown changes nothing.
    ASSERT_TRUE(dlg.UserType(kid::kExitTime, "25"));
    dlg.UserSelect(kid::kKeypadSelector, 0);
    EXPECT_TRUE(backend.SaveQuestions().empty());
    EXPECT_EQ(dlg.GetWindowText(kid::kExitTime), "25");

    backend.ExpectSaveAnswer(SaveAnswer::Cancel);
    dlg.UserSelect(kid::kKeypadSelector, 3);
    EXPECT_EQ(dlg.GetCurSel(kid::kKeypadSelector), 0) << "taken back";
    EXPECT_EQ(dlg.GetWindowText(kid::kExitTime), "25");

    backend.ExpectSaveAnswer(SaveAnswer::Save);
    // Chooses by the entry's text this time, which must go through the same question as choosing
    // by index.
    dlg.UserType(kid::kKeypadSelector, "从键盘3");
    // The save has to finish while the old keypad is still current. If the switch came first, the
    // 25 typed for keypad 0 would land in keypad 3, which must still hold its own 10.
    EXPECT_EQ(Element("EXIT-TIME", 0), (Bytes{0, 25})) << "saved as the main keypad's";
    EXPECT_EQ(Element("EXIT-TIME", 3), (Bytes{0, 10})) << "not as keypad 3's";
    EXPECT_EQ(dlg.GetCurSel(kid::kKeypadSelector), 3);
    EXPECT_EQ(dlg.GetWindowText(kid::kExitTime), "10");
    EXPECT_FALSE(dlg.Modified());

    // A ticked device box counts as unsaved work just as typed text does; after Discard, keypad
    // 3's flag for device 9 must still be 0 in the image.
    dlg.UserClick(kid::DeviceCheckId(9));
    backend.ExpectSaveAnswer(SaveAnswer::Discard);
    dlg.UserSelect(kid::kKeypadSelector, 1);
    EXPECT_EQ(Element("ZDSB-KEYPAD", 3, 9), Bytes{0});
    EXPECT_EQ(dlg.GetCurSel(kid::kKeypadSelector), 1);
    // One question for each of the three answers, which also shows that choosing the keypad
    // already shown added none.
    EXPECT_EQ(backend.SaveQuestions(), std::vector<std::string>(3, kQuestion));
    EXPECT_TRUE(Messages().empty());
}

// Nothing typed or pasted is cut without a word: the edit keeps it all, and the save refuses
// it with the field's limit and leaves the image as it was.
TEST_F(EditorDetailTest, TextLongerThanItsFieldIsKeptAndRefusedAtSaveWithTheLimit) {
    struct Case {
        const char* what;
        // Returns the broader platform::Dialog, which is enough for the calls made here and lets
        // the device zone editor share the table.
        std::function<std::unique_ptr<platform::Dialog>()> make;
        int control;
        int save;
        const char* typed;
        const char* refusal;  // how the box begins
    };
    auto keypad = [] { return std::make_unique<editors::KeypadEditor>(); };
    auto phone = [] { return std::make_unique<editors::PhoneReportEditor>(); };
    auto system = [] { return std::make_unique<editors::SystemEditor>(); };
    auto zones = [] { return std::make_unique<editors::DeviceZoneEditor>(); };
    namespace zid = editors::device_zone_ids;
    // Each text exceeds its limit: 7 and 8 digits against 6, 17 characters against 15, 8 Chinese
    // characters against 7. Control offsets count from zero while messages count from one, so
    // kZoneNameFirst + 7 is reported as zone 8.
    const Case cases[] = {
        {"program password", keypad, kid::kProgramPassword, kid::kSave, "1234567",
         "编程密码超长！（最多6位）"},
        {"operation password", keypad, kid::kOperationPassword2, kid::kSave, "98765432",
         "操作密码2超长！（最多6位）"},
        {"phone number", phone, pid::kFirstNumber, pid::kSave, "01234567890123456",
         "中心号码1超长！（最多15位，数字和*#）"},
        {"administrator password", system, sid::kAdminPassword, sid::kSave, "0000000",
         "管理员密码超长！（最多6位数字）"},
        {"device name", zones, zid::kDeviceName, zid::kSaveButton, "一二三四五六七八",
         "名称超长！（最多7个汉字或15个字母、数字） 设备名称"},
        {"zone name, ASCII", zones, zid::kZoneNameFirst + 7, zid::kSaveButton,
         "abcdefghijklmnopq", "名称超长！（最多7个汉字或15个字母、数字） 防区8名称"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages pile up across the rounds; without this the count of exactly one would fail
        // from the second case on.
        backend.ClearMessages();
        const Bytes before = ReadImage();
        auto dlg = c.make();
        dlg->Create();
        // The typing itself must succeed even though the text is too long; only the save may
        // object.
        EXPECT_TRUE(dlg->UserType(c.control, c.typed));
        EXPECT_EQ(dlg->GetWindowText(c.control), c.typed);
        dlg->UserClick(c.save);
        ASSERT_EQ(Messages().size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test; the box may
        // go on after the expected beginning.
        EXPECT_EQ(Messages()[0].rfind(c.refusal, 0), 0u) << Messages()[0];
        EXPECT_EQ(ReadImage(), before);
        EXPECT_EQ(dlg->Focus(), c.control);
    }
}

// Every field's control says, where the pointer rests, what it is and what it takes, from
// its parameter's row: its label, then its hint, range, limit or items.
TEST_F(EditorDetailTest, EveryFieldsControlCarriesItsMeaningAndRangeAsATooltip) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<platform::Dialog>()> make;
        // Taken from the editor's own field list, so a field added there is checked here without a
        // new case.
        std::vector<editors::Field> fields;
    };
    const Case cases[] = {
        {"keypad", [] { return std::make_unique<editors::KeypadEditor>(); },
         editors::KeypadEditor::KeypadFields(0)},
        {"phone", [] { return std::make_unique<editors::PhoneReportEditor>(); },
         editors::PhoneReportEditor::Fields()},
        {"printer", [] { return std::make_unique<editors::PrinterEditor>(); },
         editors::PrinterEditor::Fields()},
        {"system", [] { return std::make_unique<editors::SystemEditor>(); },
         editors::SystemEditor::Fields()},
        {"zones", [] { return std::make_unique<editors::DeviceZoneEditor>(); },
         editors::DeviceZoneEditor::Fields()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dlg = c.make();
        dlg->Create();
        for (const editors::Field& field : c.fields) {
            const std::string tip = dlg->ToolTip(field.control);
            const std::string label(model::LabelOf(field.item, field.col));
            EXPECT_EQ(tip.rfind(label, 0), 0u) << field.control << " " << tip;
            const std::string_view hint = model::ParamRowOf(field.item).hint;
            if (!hint.empty()) EXPECT_NE(tip.find(hint), std::string::npos) << tip;
            // The limit is exclusive: a limit of 1000 must appear as "0-999". A number field with
            // a hint is excused, because its hint is checked instead.
            if (field.kind == editors::FieldKind::Number && hint.empty()) {
                EXPECT_NE(tip.find("0-" + std::to_string(field.limit - 1)), std::string::npos)
                    << tip;
            }
            // A flag may show its label alone; every other kind must say something beyond it.
            if (field.kind != editors::FieldKind::Flag) EXPECT_GT(tip.size(), label.size()) << tip;
        }
    }
    // Never created, so these tooltips must be available from construction on.
    editors::DeviceZoneEditor zones;
    namespace zid = editors::device_zone_ids;
    // Both arguments count from zero while the text counts from one: (4, 1) is zone 5, point 2.
    // The range is built from the first and last link point items, so it follows that list.
    EXPECT_EQ(zones.ToolTip(zid::LinkPointControl(4, 1)),
              "防区5 2号联动点数（可选：" + model::LinkPointItems().front() + "-" +
                  model::LinkPointItems().back() + "）");
    EXPECT_EQ(zones.ToolTip(zid::kZoneTypeFirst).rfind("防区1类型（可选：屏蔽、立即", 0), 0u);
    EXPECT_EQ(zones.ToolTip(zid::kDeviceName),
              "名称（最多7个汉字或15个字母、数字）");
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dlg = c.make();
        dlg->Create();
        EXPECT_EQ(dlg->State(c.toggle).text, "显示密码");
        // Checked before the first click, so a password that starts out visible fails here; the
        // second click below must hide it again.
        for (int id : c.passwords) EXPECT_FALSE(dlg->IsPasswordShown(id)) << id;
        ASSERT_TRUE(dlg->UserClick(c.toggle));
        for (int id : c.passwords) EXPECT_TRUE(dlg->IsPasswordShown(id)) << id;
        ASSERT_TRUE(dlg->UserClick(c.toggle));
        for (int id : c.passwords) EXPECT_FALSE(dlg->IsPasswordShown(id)) << id;
        EXPECT_FALSE(dlg->Modified()) << "showing a password changes no value";
    }
    // The system editor's toggles each show their own password only.
    editors::SystemEditor dlg;
    dlg.Create();
    dlg.UserClick(sid::kShowAdminPassword);
    EXPECT_TRUE(dlg.IsPasswordShown(sid::kAdminPassword));
    EXPECT_FALSE(dlg.IsPasswordShown(sid::kSubHostPassword));
}

TEST_F(EditorDetailTest, AddressesShowPlainAndAreRefusedAtSaveWithTheirReason) {
    // The elements are set before Create, which loads them into the boxes.
    SetElement("IP-ADDR", 0, 0, Bytes{192, 168, 1, 10});
    SetElement("IP-MASK", 0, 0, Bytes{255, 255, 255, 0});
    SetElement("CENTER1-IP-ADDR", 0, 0, Bytes{10, 0, 0, 5});
    editors::SystemEditor dlg;
    dlg.Create();
    EXPECT_EQ(dlg.GetWindowText(sid::kPanelIp), "192.168.1.10");
    EXPECT_EQ(dlg.GetWindowText(sid::kMask), "255.255.255.0");
    EXPECT_EQ(dlg.GetWindowText(sid::kCentre1Ip), "10.0.0.5");

    // Typing keeps digits and dots, whatever they make; other characters are not typed.
    struct Case {
        const char* typed;
        // What the box holds after typing, which is the old address when the typed text contains a
        // character the box does not take.
        const char* kept;     // from "192.168.1.10"
        const char* refusal;  // the save's box; nullptr: stored
    };
    const char* const kFormat = "主机IP地址格式错误！（四段0-255的数字，如192.168.1.100）";
    const Case cases[] = {
        {"192.168.1.1", "192.168.1.1", nullptr},
        {"192.168.01.10", "192.168.01.10", nullptr},
        {"192.168.1.256", "192.168.1.256", "主机IP地址超限！"},
        {"192.168.1.1000", "192.168.1.1000", kFormat},
        {"192.168.1.10.", "192.168.1.10.", kFormat},
        {"10..0.5", "10..0.5", kFormat},
        {"", "", "主机IP地址不能为空！"},
        {"192.168.1.1a", "192.168.1.10", nullptr},
        {"192.168.1。10", "192.168.1.10", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        backend.ClearMessages();
        SetElement("IP-ADDR", 0, 0, Bytes{192, 168, 1, 10});
        dlg.SetWindowText(sid::kPanelIp, "192.168.1.10");
        // The result is not asserted, because some rows are meant to be turned away; the text left
        // in the box is checked instead.
        dlg.UserType(sid::kPanelIp, c.typed);
        EXPECT_EQ(dlg.GetWindowText(sid::kPanelIp), c.kept);
        dlg.UserClick(sid::kSave);
        EXPECT_EQ(Messages(), c.refusal ? std::vector<std::string>{c.refusal}
                                        : std::vector<std::string>{});
        if (c.refusal) {
            EXPECT_EQ(Element("IP-ADDR"), (Bytes{192, 168, 1, 10}));
            EXPECT_EQ(dlg.Focus(), sid::kPanelIp);
        }
    }
}

}  // namespace
