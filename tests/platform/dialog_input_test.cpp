// What a dialog's edits let a person type (byte limits of GBK, input rules), password
// echo, focus set by the program, the change hook, the save-or-discard question, and the
// anchors that place controls in a larger window.
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/headless/headless_backend.h"

using namespace platform;

namespace {

// Unscoped with an int base, so the names pass straight to the dialog's int ids and to
// std::to_string. The change hook test spells some values out as text ("changed 10", "changed 15",
// "changed 14"), so renumbering here means editing that test too.
enum : int { kName = 10, kDigits = 11, kAddress = 12, kSecret = 13, kBox = 14, kCombo = 15 };

// Built once, on the first call, and then shared as a const object. Being static, it outlives the
// dialogs the tests make from it.
const DialogTemplate& InputTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 901;
        d.caption = "输入";
        d.width = 200;
        d.height = 100;
        d.Label("名称：", {5, 7, 30, 10});
        d.Add(ControlKind::Edit, kName, "", {40, 5, 80, 14});
        d.Add(ControlKind::Edit, kDigits, "", {40, 22, 80, 14}, kDigitsOnly);
        d.Add(ControlKind::Edit, kAddress, "", {40, 39, 80, 14});
        // Both styles at once: the password cases need the masking, which kDigits and kName do not
        // have.
        d.Add(ControlKind::Edit, kSecret, "", {40, 56, 80, 14}, kPassword | kDigitsOnly);
        d.Add(ControlKind::CheckBox, kBox, "显示", {125, 56, 50, 10});
        d.Add(ControlKind::ComboBox, kCombo, "", {125, 5, 60, 80}, kDropDown, {"甲", "乙"});
        return d;
    }();
    return t;
}

// One log takes both the message map's handlers and the general change hook, so a test that
// compares it checks their order as well as their number.
class Input : public Dialog {
  public:
    Input() : Dialog(InputTemplate()) {
        // Reading the text inside the handler proves that the edit already holds its final,
        // filtered text when the handler runs.
        OnEditChange(kName, [this] { log.push_back("edit " + GetWindowText(kName)); });
        OnSelChange(kCombo, [this] { log.push_back("sel"); });
        OnClicked(kBox, [this] { log.push_back("click"); });
    }
    std::vector<std::string> log;

  protected:
    void OnUserChange(int id) override { log.push_back("changed " + std::to_string(id)); }
};

// The dialog is a member, so it is constructed before SetUp installs the backend; Create, which
// needs the backend, therefore waits for SetUp. Members die in reverse order and after TearDown,
// so the dialog goes before the backend object but with no backend installed any more.
class DialogInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallBackend(&backend);
        dlg.Create();
    }
    void TearDown() override { InstallBackend(nullptr); }
    HeadlessBackend backend;
    Input dlg;
};

// The limit counts GBK bytes, two for each of these Chinese characters, although the strings here
// are UTF-8 with three. Fifteen is odd on purpose: seven characters take 14 bytes, an eighth would
// need 16, and a single ASCII byte still fits.
TEST_F(DialogInputTest, ALimitedEditTakesWhatFitsItsBytesOfGbk) {
    struct Case {
        const char* what;
        size_t limit;
        const char* before;
        const char* typed;  // the whole text after the keystroke or paste
        const char* kept;
    };
    // Only what was typed is cut; the text already around it stays. For "a一二三b" with a limit of 6,
    // the old "a" and "b" take 2 bytes, the remaining 4 hold two characters, and the result is
    // "a一二b". With eight characters (16 bytes) already over a limit of 15, a shorter text is
    // accepted but one more byte is not.
    const Case cases[] = {
        {"seven characters fill fourteen of fifteen bytes", 15, "一二三四五六", "一二三四五六七",
         "一二三四五六七"},
        {"an eighth character is refused", 15, "一二三四五六七", "一二三四五六七八",
         "一二三四五六七"},
        {"one ASCII byte still fits after seven", 15, "一二三四五六七", "一二三四五六七a",
         "一二三四五六七a"},
        {"fifteen ASCII bytes fit", 15, "abcdefghijklmn", "abcdefghijklmno", "abcdefghijklmno"},
        {"a sixteenth ASCII byte is refused", 15, "abcdefghijklmno", "abcdefghijklmnop",
         "abcdefghijklmno"},
        {"a half character never fits", 15, "ab一二三四五六", "ab一二三四五六七", "ab一二三四五六"},
        {"a paste keeps the characters that fit, in order", 15, "", "一二三四五六七八九",
         "一二三四五六七"},
        {"typed in the middle, the end stays", 6, "ab", "a一二三b", "a一二b"},
        {"deleting from an overfull text is allowed", 15, "一二三四五六七八", "一二三四五六七",
         "一二三四五六七"},
        {"nothing fits beside an overfull text", 15, "一二三四五六七八", "一二三四五六七八a",
         "一二三四五六七八"},
        {"replacing a selection", 4, "abcd", "a中d", "a中d"},
        {"six digits of a password", 6, "12345", "1234567", "123456"},
    };
    // One dialog serves all the cases, so each sets its own limit and text and empties the log
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.LimitText(kName, c.limit);
        // Goes in uncut even after LimitText, which is how the overfull cases get their 16 bytes
        // into an edit limited to 15.
        dlg.SetWindowText(kName, c.before);
        dlg.log.clear();
        // The std::string makes this a comparison of contents; two const char* would compare
        // addresses.
        const bool changed = std::string(c.kept) != c.before;
        EXPECT_EQ(changed, dlg.UserType(kName, c.typed));
        EXPECT_EQ(c.kept, dlg.GetWindowText(kName));
        // Only a change is reported, with the text the edit kept.
        std::vector<std::string> reported;
        if (changed) reported = {"edit " + std::string(c.kept), "changed " + std::to_string(kName)};
        EXPECT_EQ(reported, dlg.log);
    }
}

TEST_F(DialogInputTest, TheLimitAppliesAfterTheDigitFilterAndNotToTheProgram) {
    dlg.LimitText(kDigits, 6);
    // The order of the two steps shows in the result: dropping the letters first leaves 12345678,
    // cut to 123456. Cutting first would keep "12a34b" and end as 1234.
    EXPECT_TRUE(dlg.UserType(kDigits, "12a34b5678"));
    EXPECT_EQ("123456", dlg.GetWindowText(kDigits));
    dlg.SetWindowText(kDigits, "1234567890");  // the program may set anything
    EXPECT_EQ("1234567890", dlg.GetWindowText(kDigits));
    dlg.LimitText(kDigits, 0);
    EXPECT_TRUE(dlg.UserType(kDigits, "12345678901"));
    EXPECT_EQ("12345678901", dlg.GetWindowText(kDigits)) << "0: no limit";
}

TEST_F(DialogInputTest, AnInputRuleRefusesTextItDoesNotAccept) {
    // A rule judges the text and answers yes or no; unlike the digit filter it does not pick out
    // the acceptable part. This one accepts an empty text too, since there is then no character
    // outside the set.
    dlg.SetInputRule(kAddress, [](std::string_view text) {
        return text.find_first_not_of("0123456789.") == std::string_view::npos;
    });
    EXPECT_TRUE(dlg.UserType(kAddress, "192.1"));
    EXPECT_FALSE(dlg.UserType(kAddress, "192.1x"));
    EXPECT_EQ("192.1", dlg.GetWindowText(kAddress));
    EXPECT_TRUE(dlg.UserType(kAddress, "192."));  // deleting is typing too
    EXPECT_EQ("192.", dlg.GetWindowText(kAddress));
    dlg.SetWindowText(kAddress, "abc");
    EXPECT_EQ("abc", dlg.GetWindowText(kAddress)) << "the program is not checked";
}

// The shown state belongs to one control and can be switched both ways. An edit without the
// password style reports true from the start, so a caller need not ask first what kind of edit it
// has.
TEST_F(DialogInputTest, PasswordsStartMaskedAndCanBeShown) {
    EXPECT_FALSE(dlg.IsPasswordShown(kSecret));
    EXPECT_TRUE(dlg.IsPasswordShown(kName)) << "a plain edit always shows its text";
    dlg.ShowPassword(kSecret, true);
    EXPECT_TRUE(dlg.IsPasswordShown(kSecret));
    dlg.ShowPassword(kSecret, false);
    EXPECT_FALSE(dlg.IsPasswordShown(kSecret));
    EXPECT_TRUE(dlg.log.empty()) << "showing is no change of the text";
}

TEST_F(DialogInputTest, TheProgramMovesTheFocusOnlyToControlsThatTakeIt) {
    EXPECT_TRUE(dlg.SetFocus(kAddress));
    EXPECT_EQ(kAddress, dlg.Focus());
    // The focus is on kAddress by now, so the refused calls below can also be checked for leaving
    // it where it was. Labels are added without an id of their own and are addressed as kStaticId.
    dlg.EnableWindow(kName, false);
    EXPECT_FALSE(dlg.SetFocus(kName)) << "disabled";
    EXPECT_FALSE(dlg.SetFocus(kStaticId)) << "a label";
    EXPECT_FALSE(dlg.SetFocus(99)) << "missing";
    EXPECT_EQ(kAddress, dlg.Focus());
}

TEST_F(DialogInputTest, TheChangeHookFollowsTheMessageMapForEveryUserChangeOnly) {
    dlg.SetWindowText(kName, "程序");
    dlg.SetCurSel(kCombo, 1);
    dlg.SetCheck(kBox, true);
    EXPECT_TRUE(dlg.log.empty()) << "the program's changes are no person's";

    // For each control its own handler comes first and the general hook second. The selection goes
    // from item 1 to item 0, a real change, and the focus call at the end adds nothing to the log.
    dlg.UserType(kName, "人");
    dlg.UserSelect(kCombo, 0);
    dlg.UserClick(kBox);
    dlg.UserFocus(kName);
    EXPECT_EQ((std::vector<std::string>{"edit 人", "changed 10", "sel", "changed 15", "click",
                                        "changed 14"}),
              dlg.log);
}

// Two scripted answers for three questions: they are used up in order, and the third question
// finds none. Save questions are recorded in a list of their own, apart from the yes/no questions.
TEST_F(DialogInputTest, SaveQuestionsFollowTheirScriptElseCancel) {
    backend.ExpectSaveAnswer(SaveAnswer::Save);
    backend.ExpectSaveAnswer(SaveAnswer::Discard);
    EXPECT_EQ(SaveAnswer::Save, dlg.AskSaveChanges("存？"));
    EXPECT_EQ(SaveAnswer::Discard, dlg.AskSaveChanges("存？"));
    EXPECT_EQ(SaveAnswer::Cancel, dlg.AskSaveChanges("存？")) << "closed box: cancel";
    EXPECT_EQ(std::vector<std::string>(3, "存？"), backend.SaveQuestions());
    EXPECT_TRUE(backend.Questions().empty());
}


// A backend with only a yes/no question still answers: yes saves, no discards.
TEST(SaveQuestionFallback, ABackendWithoutItsOwnBoxAsksYesOrNo) {
    // Leaves the save question to the base class, whose fallback reaches AskYesNo; that is why
    // both texts end up in asked.
    struct Minimal : Backend {
        HeadlessEventLoop loop;
        std::vector<bool> answers;
        std::vector<std::string> asked;
        EventLoop& Loop() override { return loop; }
        int RunModal(Dialog&) override { return IDCANCEL; }
        void Show(Dialog& dlg) override { dlg.InitDialog(); }
        void Forget(Dialog&) override {}
        void MessageBox(Dialog*, const std::string&) override {}
        void CloseMessageBox(Dialog*) override {}
        bool AskYesNo(Dialog*, const std::string& text) override {
            asked.push_back(text);
            // Each question uses up the front answer, and front() on an empty vector is undefined,
            // so a test must supply one answer per question.
            const bool yes = answers.front();
            answers.erase(answers.begin());
            return yes;
        }
    } minimal;
    minimal.answers = {true, false};
    InstallBackend(&minimal);
    {
        // The inner block destroys the dialog while the backend is still installed.
        Input dlg;
        dlg.Create();
        EXPECT_EQ(SaveAnswer::Save, dlg.AskSaveChanges("存？"));
        EXPECT_EQ(SaveAnswer::Discard, dlg.AskSaveChanges("存？"));
    }
    InstallBackend(nullptr);
    EXPECT_EQ(std::vector<std::string>(2, "存？"), minimal.asked);
}

// An anchor holds four shares, in the order left, top, right, bottom, and each edge moves by its
// share of the extra width or height. For the second of three columns, with 90 extra, the left
// edge goes from 10 to 10 + 30 = 40 and the right edge from 40 to 40 + 60 = 100, so the width
// becomes 60.
TEST(Anchors, EdgesMoveByTheirShareOfTheExtraRoom) {
    struct Case {
        const char* what;
        Anchor anchor;
        Rect expected;  // of {10, 20, 30, 40} in a window 90 wider and 60 taller
    };
    const Case cases[] = {
        {"default stays", {}, {10, 20, 30, 40}},
        {"keeps right", kKeepRight, {100, 20, 30, 40}},
        {"stretches wide", kStretchWide, {10, 20, 120, 40}},
        {"keeps to the bottom right", kKeepBottomRight, {100, 80, 30, 40}},
        {"second of three columns", {1.0 / 3, 0, 2.0 / 3, 0}, {40, 20, 60, 40}},
        {"fills the window", {0, 0, 1, 1}, {10, 20, 120, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect r = AnchoredRect({10, 20, 30, 40}, c.anchor, 90, 60);
        EXPECT_EQ(c.expected.x, r.x);
        EXPECT_EQ(c.expected.y, r.y);
        EXPECT_EQ(c.expected.w, r.w);
        EXPECT_EQ(c.expected.h, r.h);
    }
    // Negative extra room counts as none: the width stays at 30 instead of becoming 30 - 50 = -20.
    const Rect smaller = AnchoredRect({10, 20, 30, 40}, kStretchWide, -50, -50);
    EXPECT_EQ(30, smaller.w) << "a window never lays out below its template";
}

TEST(Anchors, AWindowGrowsOnlyWhereAControlFollows) {
    DialogTemplate d;
    d.Add(ControlKind::Edit, 1, "", {0, 0, 10, 10});
    EXPECT_FALSE(d.GrowsWide());
    EXPECT_FALSE(d.GrowsTall());
    // Add returns a reference to the new control, so its anchor can be set in place.
    d.Add(ControlKind::Edit, 2, "", {0, 20, 10, 10}).anchor = kStretchWide;
    EXPECT_TRUE(d.GrowsWide());
    EXPECT_FALSE(d.GrowsTall());
    // Equal shares at top and bottom move the control without stretching it, and that alone is
    // enough to let the window grow taller.
    d.Add(ControlKind::Edit, 3, "", {0, 40, 10, 10}).anchor = {0, 0.5, 0, 0.5};
    EXPECT_TRUE(d.GrowsTall());
}

}  // namespace
