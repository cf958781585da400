/*
 * Drives dialogs without a screen and checks what they do with input, focus, timers, boxes and
 * choosers. Setters such as SetCheck stand for the program and change state silently, while the
 * User calls stand for a person and reach the registered handlers, which write into vectors that
 * the tests compare. The headless backend has to be installed before a dialog is created; it
 * answers modal runs, questions and choosers from scripts and records what was asked. Its event
 * loop has a clock that the tests advance by hand, so timer tests do not wait.
 */
#include "platform/dialog/dialog.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"

using namespace platform;

namespace {

const DialogTemplate& SampleTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 900;
        d.caption = "样例";
        d.width = 200;
        d.height = 120;
        d.Add(ControlKind::PushButton, 10, "按钮", {5, 5, 40, 14});
        d.Add(ControlKind::CheckBox, 11, "选项", {5, 25, 60, 10});
        // The flag opens a new radio group that runs until the next flagged button: 12 and 13
        // belong together and 14 stands alone.
        d.Add(ControlKind::RadioButton, 12, "甲", {5, 40, 40, 10}, kGroupStart);
        d.Add(ControlKind::RadioButton, 13, "乙", {50, 40, 40, 10});
        d.Add(ControlKind::RadioButton, 14, "丙", {5, 55, 40, 10}, kGroupStart);
        d.Add(ControlKind::Edit, 15, "", {5, 70, 60, 14});
        d.Add(ControlKind::Edit, 16, "", {70, 70, 60, 14}, kDigitsOnly);
        // Unsorted and deliberately not in alphabetical order, so an index shows whether the
        // resource order was kept: 1 is "c" and 2 is "a".
        d.Add(ControlKind::ComboBox, 17, "", {5, 90, 60, 80}, kDropDown, {"b", "c", "a"});
        d.Add(ControlKind::ComboBox, 18, "", {70, 90, 60, 80}, kSorted | kDropDown,
              {"2：乙", "0：甲", "1：丙"});
        d.Add(ControlKind::Edit, 19, "", {135, 70, 60, 14}, kReadOnly);
        d.Add(ControlKind::DefPushButton, IDOK, "确定", {140, 5, 50, 14});
        d.Add(ControlKind::PushButton, IDCANCEL, "取消", {140, 25, 50, 14});
        return d;
    }();
    return t;
}

// Controls 12, 14 and 15 have no handler, so using them leaves no event. Tests that compare the
// whole list rely on this.
class Sample : public Dialog {
  public:
    Sample() : Dialog(SampleTemplate()) {
        OnClicked(10, [this] { events.push_back("click10"); });
        OnClicked(11, [this] { events.push_back("click11"); });
        OnClicked(13, [this] { events.push_back("click13"); });
        OnSelChange(17, [this] { events.push_back("sel17"); });
        OnEditChange(17, [this] { events.push_back("edit17"); });
        OnEditChange(16, [this] { events.push_back("edit16"); });
    }
    std::vector<std::string> events;
    std::vector<int> ticks;
    int inits = 0;

  protected:
    // Counts the runs, so that a test can tell whether opening the dialog initialised it exactly
    // once.
    bool OnInitDialog() override {
        ++inits;
        return true;
    }
    void OnTimer(int id) override { ticks.push_back(id); }
};

// The dialogs are locals of the tests, so they are destroyed before TearDown takes the backend
// away. Each test gets a new backend with empty scripts and records.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override { InstallBackend(&backend); }
    void TearDown() override { InstallBackend(nullptr); }
    HeadlessBackend backend;
};

TEST_F(DialogTest, ProgrammaticChangesRaiseNoNotifications) {
    Sample dlg;
    dlg.Create();
    dlg.SetCheck(11, true);
    dlg.SetCurSel(17, 1);
    dlg.SetWindowText(16, "12");
    dlg.EnableWindow(10, false);
    // Checked before the getters, which then prove that the silent calls did take effect.
    EXPECT_TRUE(dlg.events.empty());
    EXPECT_TRUE(dlg.GetCheck(11));
    EXPECT_EQ(dlg.GetWindowText(17), "c");
    EXPECT_FALSE(dlg.IsWindowEnabled(10));
}

// The return value says whether the control took the input. A disabled button, a missing id and an
// item past the end (3, where the last index is 2) all give false and leave the three events as
// they were.
TEST_F(DialogTest, UserActionsDispatchOnceAndDisabledControlsIgnoreThem) {
    Sample dlg;
    dlg.Create();
    EXPECT_TRUE(dlg.UserClick(10));
    EXPECT_TRUE(dlg.UserClick(11));
    EXPECT_TRUE(dlg.GetCheck(11));
    EXPECT_TRUE(dlg.UserSelect(17, 2));
    EXPECT_EQ((std::vector<std::string>{"click10", "click11", "sel17"}), dlg.events);

    dlg.EnableWindow(10, false);
    EXPECT_FALSE(dlg.UserClick(10));
    EXPECT_FALSE(dlg.UserClick(999));
    EXPECT_FALSE(dlg.UserSelect(17, 3));  // no such item
    EXPECT_EQ(3u, dlg.events.size());
}

TEST_F(DialogTest, ComboSelectionRules) {
    Sample dlg;
    dlg.Create();
    EXPECT_EQ(-1, dlg.GetCurSel(17));  // starts without selection
    EXPECT_TRUE(dlg.SetCurSel(17, 0));
    EXPECT_FALSE(dlg.SetCurSel(17, 3));  // out of range clears, as a combo box does
    EXPECT_EQ(-1, dlg.GetCurSel(17));
    EXPECT_EQ("", dlg.GetWindowText(17));
    EXPECT_FALSE(dlg.SetCurSel(17, 255));
    EXPECT_EQ(-1, dlg.GetCurSel(17));

    // Selects an item first so that typing has a selection to lose. The call itself is silent,
    // which leaves "edit17" as the one event.
    dlg.SetCurSel(17, 1);
    EXPECT_TRUE(dlg.UserType(17, "设备5"));
    EXPECT_EQ(-1, dlg.GetCurSel(17)) << "typing leaves the list without a selected item";
    EXPECT_EQ("设备5", dlg.GetWindowText(17));
    EXPECT_EQ((std::vector<std::string>{"edit17"}), dlg.events);

    // A sorted list orders its items by text whatever the resource order.
    EXPECT_EQ("0：甲", dlg.GetItemText(18, 0));
    EXPECT_EQ("1：丙", dlg.GetItemText(18, 1));
    EXPECT_EQ("2：乙", dlg.GetItemText(18, 2));
    EXPECT_EQ(3, dlg.GetCount(18));
}

TEST_F(DialogTest, EditStyles) {
    Sample dlg;
    dlg.Create();
    EXPECT_TRUE(dlg.UserType(16, "1a2-3 "));
    EXPECT_EQ("123", dlg.GetWindowText(16)) << "digit-only edits take only digits when typed";
    dlg.SetWindowText(16, "x9");  // the program may set anything
    EXPECT_EQ("x9", dlg.GetWindowText(16));
    EXPECT_FALSE(dlg.UserType(19, "typed"));  // read-only
    EXPECT_TRUE(dlg.UserType(15, "任意 text"));
    EXPECT_EQ("任意 text", dlg.GetWindowText(15));
}

// The filter looks at what is new in the text, not at the whole of it. From "123" to "1中3" the new
// part is 中, which is refused, and the 2 it replaced is gone, so 13 remains. Going from three
// blanks to "  7 " adds just the 7, and the blanks around it stay although they are no digits.
TEST_F(DialogTest, DigitOnlyEditsDropOnlyTheTypedNonDigits) {
    struct Case {
        const char* before;
        const char* typed;  // the whole text after the keystroke or paste
        const char* kept;
    };
    // In the 读 to 设 case both characters begin with the byte E8 in UTF-8. A comparison that
    // stopped between bytes would take that E8 for old text and leave a broken character in the
    // edit.
    const Case cases[] = {
        {"", "1a2-3 ", "123"},
        {"   ", "  7 ", "  7 "},  // a digit typed into blanks keeps the
                                  // blanks
        {"   ", "  ", "  "},      // deleting a blank is not typing
        {"12", "1x2", "12"},
        {"123", "1中3", "13"},
        {"设备", "设备1", "设备1"},
        {"读", "设", ""},  // same lead byte: the whole character was typed, and refused
        {"15", "", ""},
    };
    for (const Case& c : cases) {
        Sample dlg;
        dlg.Create();
        // The program may set blanks and Chinese characters in a digit-only edit, which is how the
        // cases get a starting text that a person could not type.
        dlg.SetWindowText(16, c.before);
        // Only a keystroke that changes the edit reports itself.
        EXPECT_EQ(std::string(c.kept) != c.before, dlg.UserType(16, c.typed)) << c.typed;
        EXPECT_EQ(c.kept, dlg.GetWindowText(16)) << c.before << " -> " << c.typed;
    }

    // A keystroke that is refused whole changes nothing and raises nothing.
    Sample dlg;
    dlg.Create();
    dlg.SetWindowText(16, "12");
    EXPECT_FALSE(dlg.UserType(16, "12x"));
    EXPECT_EQ("12", dlg.GetWindowText(16));
    EXPECT_TRUE(dlg.events.empty());
}

TEST_F(DialogTest, RadioButtonsClearOnlyTheirGroup) {
    Sample dlg;
    dlg.Create();
    // Checked before the clicks, so that a click that cleared buttons beyond its own group would
    // show.
    dlg.SetCheck(14, true);
    // Button 12 has no handler, so this click changes the state but is absent from the events
    // compared at the end.
    dlg.UserClick(12);
    EXPECT_TRUE(dlg.GetCheck(12));
    dlg.UserClick(13);
    EXPECT_FALSE(dlg.GetCheck(12));
    EXPECT_TRUE(dlg.GetCheck(13));
    EXPECT_TRUE(dlg.GetCheck(14)) << "a new group starts at 14";
    EXPECT_EQ((std::vector<std::string>{"click13"}), dlg.events);
}

TEST_F(DialogTest, OkCancelAndEnterEndTheDialog) {
    {
        Sample dlg;
        dlg.Create();
        dlg.UserOk();  // Enter presses the default button
        EXPECT_FALSE(dlg.IsOpen());
        EXPECT_EQ(IDOK, dlg.Result());
    }
    {
        Sample dlg;
        dlg.Create();
        dlg.UserClick(IDCANCEL);
        EXPECT_EQ(IDCANCEL, dlg.Result());
        // Button 10 is enabled and would take the click in an open dialog; that the dialog has
        // ended is what refuses it.
        EXPECT_FALSE(dlg.UserClick(10)) << "a closed dialog takes no input";
    }
    {
        Sample dlg;
        dlg.Create();
        dlg.UserCancel();
        EXPECT_EQ(IDCANCEL, dlg.Result());
    }
}

// A dialog without an OK button, as the main window and the editors are.
const DialogTemplate& WorkTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 901;
        d.caption = "工作";
        d.width = 200;
        d.height = 120;
        d.Label("名称：", {5, 5, 30, 10});
        d.Add(ControlKind::Edit, 20, "", {40, 5, 60, 14});
        // The label and the group box take no focus. The box lies between the two edits in the
        // order of adding, so Enter has to step over it on its way from 20 to 21.
        d.Group("组", {5, 25, 190, 40});
        d.Add(ControlKind::Edit, 21, "", {40, 35, 60, 14});
        d.Add(ControlKind::CheckBox, 22, "选项", {110, 35, 60, 10});
        d.Add(ControlKind::PushButton, 23, "保存", {40, 90, 50, 14});
        return d;
    }();
    return t;
}

// Has neither an OK nor a cancel button, so Enter moves the focus or presses the focused button,
// and the dialog closes through Esc or the close box.
class Work : public Dialog {
  public:
    explicit Work(bool escapeCloses = true) : Dialog(WorkTemplate()), escapeCloses_(escapeCloses) {
        OnClicked(23, [this] { events.push_back("save"); });
    }
    std::vector<std::string> events;

  protected:
    // Asked when Esc arrives; the close box does not consult it.
    bool EscapeEndsDialog() const override { return escapeCloses_; }

  private:
    bool escapeCloses_;
};

// With an OK button Enter presses the focused button, or else the default one; if that is
// disabled, nothing happens and the focus stays. Without one it moves to the next enabled control
// in template order: from 21 with 22 disabled it lands on 23, and from a disabled 23 it goes round
// to 20.
TEST_F(DialogTest, EnterEndsOnlyADialogWithAnOkButton) {
    struct Case {
        const char* what;
        bool work;     // the dialog without an OK button
        int disabled;  // a control disabled once the focus is set, 0: none
        int focus;     // 0: none
        bool open;     // after Enter
        int result;    // when closed
        int focusAfter;
        const char* event;  // the handler Enter reached, "" for none
    };
    const Case cases[] = {
        {"OK dialog, in an edit", false, 0, 15, false, IDOK, 15, ""},
        {"OK dialog, on a button", false, 0, 10, true, 0, 10, "click10"},
        {"OK dialog, on cancel", false, 0, IDCANCEL, false, IDCANCEL, IDCANCEL, ""},
        {"OK dialog, default disabled", false, IDOK, 15, true, 0, 15, ""},
        {"work, no focus", true, 0, 0, true, 0, 20, ""},
        {"work, in an edit", true, 0, 20, true, 0, 21, ""},
        {"work, skips the disabled", true, 22, 21, true, 0, 23, ""},
        {"work, on the button", true, 0, 23, true, 0, 23, "save"},
        {"work, on a check box", true, 0, 22, true, 0, 23, ""},
        {"work, disabled focused button, round to the first", true, 23, 23, true, 0, 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sample sample;
        Work work;
        // Work and Sample are unrelated types, so the conditional needs one side cast to Dialog&;
        // the other then converts to the common base.
        Dialog& dlg = c.work ? static_cast<Dialog&>(work) : sample;
        dlg.Create();
        if (c.focus) {
            ASSERT_TRUE(dlg.UserFocus(c.focus));
        }
        // After the focus is set, because a disabled control refuses it and the case of a focused
        // but disabled button could not be arranged the other way round.
        if (c.disabled) dlg.EnableWindow(c.disabled, false);
        dlg.UserOk();
        EXPECT_EQ(c.open, dlg.IsOpen());
        // The result counts only for a closed dialog and the focus only for an open one; the other
        // column of a case is not compared.
        if (!c.open) {
            EXPECT_EQ(c.result, dlg.Result());
        }
        if (c.open) {
            EXPECT_EQ(c.focusAfter, dlg.Focus());
        }
        const auto& events = c.work ? work.events : sample.events;
        // The first character of "" is the terminating zero, so an empty name stands for an empty
        // list of events.
        EXPECT_EQ(*c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{},
                  events);
    }
}

// Esc and the close box are separate inputs. Both end with IDCANCEL, but only Esc can be turned
// off, so a dialog that ignores it can still be closed.
TEST_F(DialogTest, EscClosesUnlessTheDialogSaysNoButTheCloseBoxAlwaysDoes) {
    Work closes;
    closes.Create();
    closes.UserEscape();
    EXPECT_FALSE(closes.IsOpen());
    EXPECT_EQ(IDCANCEL, closes.Result());

    Work stays(false);
    stays.Create();
    stays.UserEscape();
    EXPECT_TRUE(stays.IsOpen());
    stays.UserCancel();
    EXPECT_FALSE(stays.IsOpen());
    EXPECT_EQ(IDCANCEL, stays.Result());
}

TEST_F(DialogTest, FocusGoesOnlyToEnabledControls) {
    Work dlg;
    dlg.Create();
    dlg.EnableWindow(21, false);
    EXPECT_TRUE(dlg.UserFocus(20));
    EXPECT_FALSE(dlg.UserFocus(21)) << "disabled";
    EXPECT_FALSE(dlg.UserFocus(kStaticId)) << "a label";
    EXPECT_FALSE(dlg.UserFocus(99)) << "missing";
    EXPECT_EQ(20, dlg.Focus());
    // Id 0 stands for no control and is accepted, unlike 99, which is merely missing.
    EXPECT_TRUE(dlg.UserFocus(0));
    EXPECT_EQ(0, dlg.Focus()) << "off every control";
}

TEST_F(DialogTest, QuestionsAreRecordedAndAnsweredFromTheScriptElseNo) {
    Sample dlg;
    dlg.Create();
    backend.ExpectAnswer(true);
    backend.ExpectAnswer(false);
    std::vector<std::string> seen;
    // The hook runs once per question, answered from the script or not, so its list matches the
    // backend's own record.
    backend.onQuestion = [&](const std::string& q) { seen.push_back(q); };
    EXPECT_TRUE(dlg.AskYesNo("一？"));
    EXPECT_FALSE(dlg.AskYesNo("二？"));
    EXPECT_FALSE(dlg.AskYesNo("三？")) << "nothing scripted: no";
    EXPECT_EQ((std::vector<std::string>{"一？", "二？", "三？"}), backend.Questions());
    EXPECT_EQ(backend.Questions(), seen);
    EXPECT_TRUE(backend.Messages().empty());
}

TEST_F(DialogTest, ModalRunsFollowTheirScriptsAndDefaultToCancel) {
    // The script is found by the template's id, 900, and serves one run: the first dialog is ended
    // by its click on OK, the second finds no script and is cancelled. Both runs are logged.
    backend.ExpectModal(900, [](Dialog& d) { d.UserClick(IDOK); });
    Sample first;
    // DoModal opens the dialog itself, so there is no Create before it, and OnInitDialog has run
    // once by the time it returns.
    EXPECT_EQ(IDOK, first.DoModal());
    EXPECT_EQ(1, first.inits);
    Sample second;
    EXPECT_EQ(IDCANCEL, second.DoModal());
    EXPECT_EQ((std::vector<int>{900, 900}), backend.ModalLog());
}

TEST_F(DialogTest, MessageBoxesAreRecordedInOrder) {
    Sample dlg;
    dlg.Create();
    std::vector<std::string> seen;
    backend.onMessage = [&](const std::string& m) { seen.push_back(m); };
    EXPECT_EQ(IDOK, dlg.MessageBox("打开文件失败!"));
    dlg.MessageBox("写完成!");
    EXPECT_EQ((std::vector<std::string>{"打开文件失败!", "写完成!"}), backend.Messages());
    EXPECT_EQ(backend.Messages(), seen);
}

// Time moves only through Advance. The 300 ms timer is silent at 299 and fires at 300; after the
// change to 150 ms, 450 ms bring 450 / 150 = 3 more ticks, four in all.
TEST_F(DialogTest, TimersFireThroughTheDialogAndDieWithIt) {
    auto& loop = backend.Headless();
    {
        Sample dlg;
        dlg.Create();
        dlg.SetTimer(1, 300);
        loop.Advance(299);
        EXPECT_TRUE(dlg.ticks.empty());
        loop.Advance(1);
        EXPECT_EQ((std::vector<int>{1}), dlg.ticks);
        dlg.SetTimer(1, 150);  // replaces the period and restarts
        loop.Advance(450);
        EXPECT_EQ((std::vector<int>{1, 1, 1, 1}), dlg.ticks);
        // Ending the dialog removes its timers at once, although the object lives on and can be
        // created again.
        dlg.EndDialog(IDCANCEL);
        EXPECT_FALSE(loop.HasTimer(&dlg, 1));
        dlg.Create();
        // Left running on purpose: the dialog goes out of scope without EndDialog, so its
        // destruction has to remove the timer.
        dlg.SetTimer(2, 10);
    }
    EXPECT_EQ(0u, loop.TimerCount()) << "a destroyed dialog leaves no timer behind";
}

}  // namespace

namespace {

const DialogTemplate& BarTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 901;
        d.caption = "进度";
        d.Add(ControlKind::ProgressBar, 30, "", {5, 5, 100, 10});
        // A control of another kind, on which the progress calls must have no effect.
        d.Add(ControlKind::Edit, 31, "", {5, 20, 60, 14});
        return d;
    }();
    return t;
}

// Counts what the view is told, as a backend would mirror it.
class CountingView : public DialogView {
  public:
    void ControlChanged(int id) override { changed.push_back(id); }
    void Closed(int) override {}
    void CaptionChanged() override { ++captions; }
    std::vector<int> changed;
    int captions = 0;
};

TEST(DialogProgressBar, KeepsItsPositionWithinItsRangeAndTakesNoFocus) {
    HeadlessBackend backend;
    InstallBackend(&backend);
    Dialog d(BarTemplate());
    CountingView view;
    d.AttachView(&view);
    d.Create();
    EXPECT_EQ(0, d.GetProgressPos(30));
    EXPECT_EQ(100, d.GetProgressRange(30));
    // The steps share one bar, so each starts from the position and range the one before left
    // behind.
    struct Step {
        int range;  // 0: leave the range
        int pos;
        int shown;
        bool told;  // the view hears of it
    };
    // Positions are clamped to the range: 150 becomes 100 and -3 becomes 0. Setting 40 a second
    // time changes nothing, so the view is not told. A range of -5 is raised to 1.
    const Step steps[] = {{0, 40, 40, true},   {0, 40, 40, false}, {0, 150, 100, true},
                          {0, -3, 0, true},    {1000, 999, 999, true}, {10, 5, 5, true},
                          {-5, 0, 0, true}};
    for (const Step& s : steps) {
        // Emptied for each step, so told covers the range call and the position call of that step
        // together.
        view.changed.clear();
        if (s.range != 0) d.SetProgressRange(30, s.range);
        d.SetProgressPos(30, s.pos);
        EXPECT_EQ(s.shown, d.GetProgressPos(30)) << s.range << "/" << s.pos;
        EXPECT_EQ(s.told, !view.changed.empty()) << s.range << "/" << s.pos;
    }
    EXPECT_EQ(1, d.GetProgressRange(30)) << "a range is at least 1";
    d.SetProgressPos(31, 7);  // not a bar: nothing happens
    EXPECT_EQ(0, d.GetProgressPos(31));
    EXPECT_FALSE(d.UserFocus(30));
    EXPECT_FALSE(d.UserClick(30));

    EXPECT_EQ("进度", d.Caption());
    d.SetCaption("进度 - 北楼");
    d.SetCaption("进度 - 北楼");
    EXPECT_EQ("进度 - 北楼", d.Caption());
    EXPECT_EQ(1, view.captions) << "told once, for the one change";
    // The new caption belongs to this dialog; the template is shared and keeps its own.
    EXPECT_EQ("进度", d.Template().caption);
    // The view was declared after the dialog and so is destroyed before it; detaching keeps the
    // dialog from holding a pointer to a dead view.
    d.AttachView(nullptr);
    InstallBackend(nullptr);
}

TEST(DialogChoosers, AnswerFromTheScriptInOrderAndCancelWhenItRunsOut) {
    HeadlessBackend backend;
    InstallBackend(&backend);
    Dialog d(BarTemplate());
    d.Create();
    // Folders and files are scripted in separate queues: the file put between the two folders does
    // not disturb their order.
    backend.ExpectFolder("/sites/a");
    backend.ExpectFile("/x/alarm.wav");
    backend.ExpectFolder("/sites/b");
    EXPECT_EQ("/sites/a", d.ChooseFolder("打开站点", "/start"));
    EXPECT_EQ("/sites/b", d.ChooseFolder("另存站点为", "/start"));
    EXPECT_EQ("", d.ChooseFolder("打开站点", "/start")) << "cancelled";
    EXPECT_EQ("/x/alarm.wav", d.ChooseFile("选择语音文件", "/here", "*.wav"));
    EXPECT_EQ("", d.ChooseFile("选择语音文件", "/here", "*.wav"));
    // Cancelled choosers are recorded like answered ones, five calls in all, so index 1 is the
    // second folder and index 3 the first file.
    ASSERT_EQ(5u, backend.Choosers().size());
    EXPECT_TRUE(backend.Choosers()[1].folder);
    EXPECT_EQ("另存站点为", backend.Choosers()[1].title);
    EXPECT_FALSE(backend.Choosers()[3].folder);
    EXPECT_EQ("/here", backend.Choosers()[3].startDir);
    EXPECT_TRUE(backend.HasChoosers());
    InstallBackend(nullptr);
}

// The headless backend's boxes are open while their hooks run: the program may close one
// then, and a question so closed answers "否" without using the answer scripted for it.
TEST(HeadlessBoxes, AQuestionTheProgramClosesAnswersNoAndLeavesTheScriptedAnswer) {
    HeadlessBackend backend;
    InstallBackend(&backend);
    {
        Sample dlg;
        Sample other;
        dlg.Create();
        other.Create();
        // Two answers for three questions. The first question is closed by the program and uses
        // none, so the second and third each still get a yes.
        backend.ExpectAnswer(true);
        backend.ExpectAnswer(true);
        dlg.CloseMessageBox();  // none open: nothing to close, nothing remembered
        // The hook reads this pointer each time it runs, so changing it below turns the same hook
        // into a call from another dialog.
        Dialog* closer = &dlg;
        backend.onQuestion = [&](const std::string&) { closer->CloseMessageBox(); };
        EXPECT_FALSE(dlg.AskYesNo("停止吗？"));
        EXPECT_EQ(std::vector<std::string>{"停止吗？"}, backend.ClosedBoxes());
        closer = &other;  // another dialog's call closes nothing of this one
        EXPECT_TRUE(dlg.AskYesNo("再问？"));
        backend.onQuestion = nullptr;
        EXPECT_TRUE(dlg.AskYesNo("三问？")) << "the second scripted answer is still there";
        backend.onMessage = [&](const std::string&) { dlg.CloseMessageBox(); };
        dlg.MessageBox("写完成!");
        // The question that the other dialog tried to close is absent, and a message box is
        // recorded here just as a question is.
        EXPECT_EQ((std::vector<std::string>{"停止吗？", "写完成!"}), backend.ClosedBoxes());

        // Activation reaches an open dialog only.
        struct Watching : Sample {
            int activated = 0;
            void OnWindowActivated() override { ++activated; }
        } watching;
        // Sent before Create, so the dialog is not open yet and the call must not reach the
        // override.
        watching.UserActivateWindow();
        EXPECT_EQ(0, watching.activated);
        watching.Create();
        watching.UserActivateWindow();
        EXPECT_EQ(1, watching.activated);
    }
    InstallBackend(nullptr);
}

}  // namespace
