// The Win32 backend with real windows: templates become controls where the dialog units
// say, state goes both ways between the dialog and the controls, what a person does
// reaches the message map, and timers, sockets, message boxes and nested modal runs work
// on the thread's message queue.

#include "platform/win32/win32_backend.h"  // first: it tames <windows.h> for the rest

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <shellapi.h>
#include <shlobj.h>  // DROPFILES
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/system/datagram_socket.h"
#include "platform/win32/win32_text.h"

namespace {

using platform::ControlKind;
using platform::Dialog;
using platform::DialogTemplate;
using platform::Win32Backend;
using platform::win32::Utf8;
using platform::win32::Wide;

// The numbers matter beyond the template: the dialog's log spells them out in decimal, so the
// expected entries below, such as "click 1003" for the check box, are strings that must change
// together with a value here.
constexpr int kNameEdit = 1001, kDigitsEdit = 1002, kEnableCheck = 1003, kSerialRadio = 1004,
              kIpRadio = 1005, kListCombo = 1006, kFieldCombo = 1007, kApplyButton = 1008;

// Built once, at the first call, and shared by reference for the rest of the run. A test that
// needs a variant copies it and changes the copy, so no test sees another's changes.
const DialogTemplate& TestTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 900;
        d.caption = "测试窗口";
        d.width = 200;
        d.height = 122;
        // The group and the labels are given no id, so the tests that walk the template skip
        // kStaticId when they look controls up. They still count where the child windows are
        // counted.
        d.Group("选项", {5, 5, 190, 60});
        d.Label("名称：", {10, 18, 32, 10});
        d.Add(ControlKind::Edit, kNameEdit, "", {45, 16, 60, 12});
        d.Add(ControlKind::Edit, kDigitsEdit, "", {45, 32, 60, 12}, platform::kDigitsOnly);
        d.Add(ControlKind::CheckBox, kEnableCheck, "启用", {112, 16, 50, 10});
        // kGroupStart stands on the first radio button only. It becomes WS_GROUP, and the button
        // after it belongs to the same group, which is why a click on the second one clears the
        // first.
        d.Add(ControlKind::RadioButton, kSerialRadio, "串口", {112, 30, 40, 10},
              platform::kGroupStart);
        d.Add(ControlKind::RadioButton, kIpRadio, "网络", {112, 42, 40, 10});
        // The height of 60 is the dropped list's: from 72 it would reach 132, past the buttons at
        // 102 and even the window's 122. The layout test expects no problem in this template, so
        // that height must not count as room the closed combo takes.
        d.Add(ControlKind::ComboBox, kListCombo, "", {10, 72, 60, 60}, 0, {"一", "二", "三"});
        d.Add(ControlKind::ComboBox, kFieldCombo, "", {80, 72, 60, 60}, platform::kDropDown,
              {"05", "10"});
        d.Add(ControlKind::PushButton, kApplyButton, "应用", {10, 102, 50, 14});
        d.Add(ControlKind::DefPushButton, platform::IDOK, "确定", {90, 102, 50, 14});
        d.Add(ControlKind::PushButton, platform::IDCANCEL, "取消", {145, 102, 50, 14});
        return d;
    }();
    return t;
}

// Writes down every notification the message map receives.
class TestDialog : public Dialog {
  public:
    // Handlers are registered before any window exists. They capture id by value, because the loop
    // variable is gone when a handler runs, and this, because the entries belong to this dialog's
    // own log.
    explicit TestDialog(const DialogTemplate& t = TestTemplate()) : Dialog(t) {
        for (int id : {kEnableCheck, kSerialRadio, kIpRadio}) {
            OnClicked(id, [this, id] { log.push_back("click " + std::to_string(id)); });
        }
        // onApply is looked up at the click, not here, so a test may set it at any time after
        // construction.
        OnClicked(kApplyButton, [this] {
            if (onApply) {
                onApply();
            } else {
                log.push_back("click " + std::to_string(kApplyButton));
            }
        });
        // The entry holds the text read back from the dialog, not only the id. An entry such as
        // "edit 1001 前" therefore also shows that the dialog already knew the new text when its
        // handler ran.
        for (int id : {kNameEdit, kDigitsEdit, kFieldCombo}) {
            OnEditChange(id, [this, id] {
                log.push_back("edit " + std::to_string(id) + " " + GetWindowText(id));
            });
        }
        // The editable combo has a selection handler as well as an edit handler, so a test that
        // types into its field and expects one "edit" entry also shows that no selection change
        // was reported.
        for (int id : {kListCombo, kFieldCombo}) {
            OnSelChange(id, [this, id] {
                log.push_back("sel " + std::to_string(id) + " " + std::to_string(GetCurSel(id)));
            });
        }
    }
    // Entries stand in the order the notifications came, and the tests compare the whole vector,
    // so a notification too many fails as surely as a missing one.
    std::vector<std::string> log;
    std::function<void()> onApply;  // replaces the log entry of the apply button

  protected:
    void OnTimer(int timerId) override { log.push_back("timer " + std::to_string(timerId)); }
    void OnSysCommand(int command) override { log.push_back("sys " + std::to_string(command)); }
};

// The buffer starts as zeros, so a window without text, or a null handle, gives an empty string. A
// text longer than 255 characters comes back cut.
std::wstring TextOf(HWND w) {
    wchar_t buffer[256] = {};
    ::GetWindowTextW(w, buffer, 256);
    return buffer;
}

// Windows treats class names without regard to case, so compare the result with lstrcmpiW where
// the spelling of the registered name is not certain, as the template test does.
std::wstring ClassOf(HWND w) {
    wchar_t name[64] = {};
    ::GetClassNameW(w, name, 64);
    return name;
}

// A control's rectangle in the client pixels of its parent, which is what template positions turn
// into. The RECT is mapped as two points, its top left and its bottom right corner. In a scrolled
// window the result may be negative or lie beyond the client area.
RECT ClientRectOf(HWND control) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Each test gets a backend of its own, installed for as long as the test runs, so recorded
// messages, hooks and prepared windows do not pass from one test to the next. Dialogs are locals
// of the test body and are gone before TearDown takes the backend away.
class Win32BackendTest : public ::testing::Test {
  protected:
    // A throwaway window shows whether this session can make windows at all. GTEST_SKIP returns
    // from SetUp, so the test body does not run and backend_ stays null.
    void SetUp() override {
        HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       nullptr, nullptr);
        if (!probe) {
            GTEST_SKIP() << "no window can be made here (Wine needs an X display: run the "
                            "tests under xvfb-run)";
        }
        ::DestroyWindow(probe);
        backend_ = std::make_unique<Win32Backend>();
        platform::InstallBackend(backend_.get());
    }
    // Also runs after a skipped SetUp, when backend_ is null, which both steps allow. The backend
    // is uninstalled before it is destroyed, so the platform is not left with a pointer to a dead
    // object.
    void TearDown() override {
        platform::InstallBackend(nullptr);
        backend_.reset();
    }

  public:
    // Public because the tables of cases call it through a Win32BackendTest reference: C++ lets a
    // derived test use a protected member only through an object of its own type, not through its
    // base.
    HWND Ctl(const Dialog& dlg, int id) { return backend_->ControlOf(dlg, id); }

  protected:
    // The condition is never true, so the loop handles messages for the whole time given. For a
    // test that shows something does not happen; one that waits for an event passes its own
    // condition to RunUntil and ends early.
    void Pump(int ms = 30) {
        backend_->WinLoop().RunUntil([] { return false; }, ms);
    }
    // WM_CHAR for each character, as a keyboard types them into w.
    static void Type(HWND w, const std::wstring& text) {
        // SendMessageW returns only after the control has handled the character, so every
        // notification is in the log when this returns, with no pumping. One message goes out per
        // UTF-16 unit, which is a whole character for the texts used here.
        for (wchar_t ch : text) ::SendMessageW(w, WM_CHAR, ch, 1);
    }

    // Null in a skipped test, otherwise valid from SetUp to TearDown.
    std::unique_ptr<Win32Backend> backend_;
};

// Works out the dialog units itself from the font the controls really have, instead of asking the
// backend, so that a wrong conversion in the backend cannot confirm itself.
TEST_F(Win32BackendTest, TemplateBecomesControlsOfTheirKindsWhereTheDialogUnitsSay) {
    TestDialog dlg;
    dlg.Create();
    HWND wnd = backend_->WindowOf(dlg);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(TextOf(wnd), L"测试窗口");

    // One window per template control, nothing more.
    std::vector<HWND> children;
    // Only the direct children are walked. The edit inside the editable combo is a child of the
    // combo, not of the dialog, so it does not add to the count.
    for (HWND c = ::GetWindow(wnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    EXPECT_EQ(children.size(), TestTemplate().controls.size());

    // The system's message font, and the dialog units of that font.
    auto font = reinterpret_cast<HFONT>(::SendMessageW(Ctl(dlg, kNameEdit), WM_GETFONT, 0, 0));
    // A control that was never given a font answers WM_GETFONT with null and draws in the old
    // system font.
    ASSERT_NE(font, nullptr);
    LOGFONTW used{};
    ::GetObjectW(font, sizeof used, &used);
    NONCLIENTMETRICSW metrics{};
    // The system reads cbSize to learn which layout of the structure the caller has; without it
    // the call fails.
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    EXPECT_STREQ(used.lfFaceName, metrics.lfMessageFont.lfFaceName);
    HDC dc = ::GetDC(wnd);
    // Text is measured in the font selected into the device context, so the controls' font goes in
    // first. The old one goes back before the context is released.
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    SIZE letters{};
    ::GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                            &letters);
    ::SelectObject(dc, old);
    ::ReleaseDC(wnd, dc);
    // The average letter width, rounded: the width of all 52 letters divided by 26 is twice the
    // average, and adding 1 before halving rounds it. With an extent of 364 pixels that is 364 /
    // 26 = 14, (14 + 1) / 2 = 7.
    const int baseX = static_cast<int>((letters.cx / 26 + 1) / 2);
    const int baseY = static_cast<int>(tm.tmHeight);
    // Four horizontal units make one average letter width and eight vertical units one text
    // height. With a base of 7 by 16 the template's 200 by 122 units become 350 by 244 pixels.
    // MulDiv rounds to the nearest pixel, where plain integer division would cut: 45 units across
    // are 78.75, so 79.
    auto px = [&](int dlu, bool vertical) {
        return ::MulDiv(dlu, vertical ? baseY : baseX, vertical ? 8 : 4);
    };

    RECT client{};
    ::GetClientRect(wnd, &client);
    // The template's size is that of the client area. Caption and borders come on top of it.
    EXPECT_EQ(client.right, px(200, false));
    EXPECT_EQ(client.bottom, px(122, true));

    struct Expect {
        int id;
        const wchar_t* cls;
        LONG styleBits;  // must all be set
        const wchar_t* text;
    };
    const Expect expected[] = {
        {kNameEdit, L"Edit", WS_TABSTOP | ES_AUTOHSCROLL, L""},
        {kDigitsEdit, L"Edit", WS_TABSTOP, L""},
        {kEnableCheck, L"Button", BS_CHECKBOX | WS_TABSTOP, L"启用"},
        {kSerialRadio, L"Button", BS_RADIOBUTTON | WS_GROUP, L"串口"},
        {kIpRadio, L"Button", BS_RADIOBUTTON, L"网络"},
        {kListCombo, L"ComboBox", CBS_DROPDOWNLIST, L"一"},
        {kFieldCombo, L"ComboBox", CBS_DROPDOWN, L""},
        {kApplyButton, L"Button", BS_PUSHBUTTON, L"应用"},
        {platform::IDOK, L"Button", BS_DEFPUSHBUTTON, L"确定"},
        {platform::IDCANCEL, L"Button", BS_PUSHBUTTON, L"取消"},
    };
    // Gives the list combo the text "一" that the table expects. The editable combo is left without
    // a choice, so its field must be empty.
    dlg.SetCurSel(kListCombo, 0);
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        HWND c = Ctl(dlg, e.id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(::GetDlgCtrlID(c), e.id);
        EXPECT_EQ(::lstrcmpiW(ClassOf(c).c_str(), e.cls), 0) << Utf8(ClassOf(c));
        const LONG style = ::GetWindowLongW(c, GWL_STYLE);
        EXPECT_EQ(style & e.styleBits, e.styleBits);
        // The test above asks only that the bits are set, and BS_AUTOCHECKBOX (3) contains
        // BS_CHECKBOX (2), so an automatic check box would pass it. Here the whole type, the low
        // four bits, has to match. The class is tested first because the combo styles use the same
        // low bits for other things.
        if (::lstrcmpiW(e.cls, L"Button") == 0 && (e.styleBits & (BS_CHECKBOX | BS_RADIOBUTTON))) {
            // Check boxes and radio buttons are never automatic: the dialog decides.
            EXPECT_EQ(style & 0xF, e.styleBits & 0xF);
        }
        EXPECT_EQ(TextOf(c), e.text);
    }
    // Positions: both edges of every control converted, so touching controls touch.
    for (const platform::ControlTemplate& t : TestTemplate().controls) {
        // These controls have no id of their own by which a window could be found.
        if (t.id == platform::kStaticId) continue;
        SCOPED_TRACE(t.id);
        const RECT r = ClientRectOf(Ctl(dlg, t.id));
        EXPECT_EQ(r.left, px(t.rect.x, false));
        EXPECT_EQ(r.top, px(t.rect.y, true));
        // The right edge is the converted sum, not the converted left edge plus the converted
        // width. With a base of 7 the apply button, x 10 and width 50, ends at 60 units, which is
        // 105 pixels; converting the parts gives 18 + 88 = 106, and neighbours would overlap by a
        // pixel.
        EXPECT_EQ(r.right, px(t.rect.x + t.rect.w, false));
        // A combo is as tall as its field; its template height is its dropped list's.
        if (t.kind != ControlKind::ComboBox) EXPECT_EQ(r.bottom, px(t.rect.y + t.rect.h, true));
    }
    // The window carries the program's icon.
    EXPECT_NE(::SendMessageW(wnd, WM_GETICON, ICON_SMALL, 0), 0);
}

// The direction from dialog to window: each setter is called on the dialog and its effect is read
// from the control with plain Win32 calls, so the dialog's own record cannot stand in for what is
// on the screen.
TEST_F(Win32BackendTest, DialogSettersReachTheControls) {
    TestDialog dlg;
    dlg.Create();
    dlg.SetWindowText(kNameEdit, "前门");
    dlg.SetCheck(kEnableCheck, true);
    dlg.SetCurSel(kListCombo, 2);
    // Adds a third item to the template's two. The text "15" set next is not among them: it goes
    // into the field alone and the count stays 3.
    dlg.AddString(kFieldCombo, "20");
    dlg.SetWindowText(kFieldCombo, "15");
    dlg.EnableWindow(kApplyButton, false);
    dlg.SetWindowText(kApplyButton, "立即应用");

    EXPECT_EQ(TextOf(Ctl(dlg, kNameEdit)), L"前门");
    EXPECT_EQ(::SendMessageW(Ctl(dlg, kEnableCheck), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(::SendMessageW(Ctl(dlg, kListCombo), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TextOf(Ctl(dlg, kListCombo)), L"三");
    EXPECT_EQ(::SendMessageW(Ctl(dlg, kFieldCombo), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(TextOf(Ctl(dlg, kFieldCombo)), L"15");
    EXPECT_FALSE(::IsWindowEnabled(Ctl(dlg, kApplyButton)));
    EXPECT_EQ(TextOf(Ctl(dlg, kApplyButton)), L"立即应用");

    dlg.SetCurSel(kListCombo, 7);  // outside the list: no selection
    EXPECT_EQ(::SendMessageW(Ctl(dlg, kListCombo), CB_GETCURSEL, 0, 0), CB_ERR);
    dlg.ResetContent(kFieldCombo);
    EXPECT_EQ(::SendMessageW(Ctl(dlg, kFieldCombo), CB_GETCOUNT, 0, 0), 0);
    // The streamed part is evaluated only when the expectation fails, and then the log has a first
    // entry, so front() is not called on an empty vector.
    EXPECT_TRUE(dlg.log.empty()) << dlg.log.front();  // setters notify nobody
}

// The direction from window to dialog, for changes no person made. A single-line edit sends
// EN_CHANGE for WM_SETTEXT too, while BM_SETCHECK and CB_SETCURSEL send no notification, so the
// backend can neither trust each notification nor wait for one: the dialog must know the new state
// and its log must stay empty.
TEST_F(Win32BackendTest, ProgramsSettingControlsReachTheDialogWithoutNotifications) {
    TestDialog dlg;
    dlg.Create();
    ::SendMessageW(Ctl(dlg, kNameEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"后门"));
    ::SendMessageW(Ctl(dlg, kEnableCheck), BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(Ctl(dlg, kListCombo), CB_SETCURSEL, 1, 0);
    ::SendMessageW(Ctl(dlg, kFieldCombo), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"99"));
    ::EnableWindow(Ctl(dlg, kApplyButton), FALSE);

    EXPECT_EQ(dlg.GetWindowText(kNameEdit), "后门");
    EXPECT_TRUE(dlg.GetCheck(kEnableCheck));
    EXPECT_EQ(dlg.GetCurSel(kListCombo), 1);
    EXPECT_EQ(dlg.GetWindowText(kListCombo), "二");
    EXPECT_EQ(dlg.GetWindowText(kFieldCombo), "99");
    EXPECT_FALSE(dlg.IsWindowEnabled(kApplyButton));
    EXPECT_TRUE(dlg.log.empty()) << dlg.log.front();
}

// Each case plays one action, compares the whole log, then checks the state on both sides. The
// cases take the fixture and the dialog as arguments because the table is built before any of the
// dialogs exists.
TEST_F(Win32BackendTest, WhatAPersonDoesReachesTheMessageMap) {
    struct Case {
        const char* what;
        std::function<void(Win32BackendTest&, TestDialog&)> act;
        std::vector<std::string> log;
        std::function<void(Win32BackendTest&, TestDialog&)> check;
    };
    // Sends the parent the WM_COMMAND that the control itself would send. The list case needs it
    // because CB_SETCURSEL notifies nobody. The disabled button needs it so that the refusal
    // tested is the dialog's, not the control's.
    auto send = [](HWND control, int code) {
        ::SendMessageW(::GetParent(control), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(control), code),
                       reinterpret_cast<LPARAM>(control));
    };
    const Case cases[] = {
        {"click on a check box",
         [](Win32BackendTest& t, TestDialog& d) {
             ::SendMessageW(t.Ctl(d, kEnableCheck), BM_CLICK, 0, 0);
         },
         {"click 1003"},
         [](Win32BackendTest& t, TestDialog& d) {
             // The check box is not automatic, so the control shows the mark only because the
             // dialog took the click and set it. Hence the look at both sides.
             EXPECT_TRUE(d.GetCheck(kEnableCheck));
             EXPECT_EQ(::SendMessageW(t.Ctl(d, kEnableCheck), BM_GETCHECK, 0, 0), BST_CHECKED);
         }},
        {"click on the second radio button of a group",
         [](Win32BackendTest& t, TestDialog& d) {
             // Checks the first button so that the click has something to clear. The setter logs
             // nothing, which leaves the click as the only entry.
             d.SetCheck(kSerialRadio, true);
             ::SendMessageW(t.Ctl(d, kIpRadio), BM_CLICK, 0, 0);
         },
         {"click 1005"},
         [](Win32BackendTest& t, TestDialog& d) {
             EXPECT_TRUE(d.GetCheck(kIpRadio));
             EXPECT_FALSE(d.GetCheck(kSerialRadio));
             EXPECT_EQ(::SendMessageW(t.Ctl(d, kIpRadio), BM_GETCHECK, 0, 0), BST_CHECKED);
             EXPECT_EQ(::SendMessageW(t.Ctl(d, kSerialRadio), BM_GETCHECK, 0, 0), BST_UNCHECKED);
         }},
        {"typing into an edit",
         [](Win32BackendTest& t, TestDialog& d) { Type(t.Ctl(d, kNameEdit), L"前门"); },
         {"edit 1001 前", "edit 1001 前门"},
         [](Win32BackendTest&, TestDialog& d) { EXPECT_EQ(d.GetWindowText(kNameEdit), "前门"); }},
        {"typing letters among digits into a digit-only edit",
         [](Win32BackendTest& t, TestDialog& d) { Type(t.Ctl(d, kDigitsEdit), L"1x2"); },
         {"edit 1002 1", "edit 1002 12"},
         [](Win32BackendTest& t, TestDialog& d) {
             // Of "1x2" only the digits are accepted, and each gives one entry with the text so
             // far. The refused letter leaves no entry at all.
             EXPECT_EQ(d.GetWindowText(kDigitsEdit), "12");
             EXPECT_EQ(TextOf(t.Ctl(d, kDigitsEdit)), L"12");  // the refused letter is gone
         }},
        {"choosing a list item",
         [send](Win32BackendTest& t, TestDialog& d) {
             ::SendMessageW(t.Ctl(d, kListCombo), CB_SETCURSEL, 2, 0);
             // The item was chosen by a message that notifies nobody, so the notification a
             // person's choice would cause is sent by hand. It must come second, because the
             // dialog reads the selection when it arrives.
             send(t.Ctl(d, kListCombo), CBN_SELCHANGE);
         },
         {"sel 1006 2"},
         [](Win32BackendTest&, TestDialog& d) { EXPECT_EQ(d.GetWindowText(kListCombo), "三"); }},
        {"typing into a combo's field",
         [](Win32BackendTest& t, TestDialog& d) {
             // Fills the field with "05". All of it is then selected, so the typed 7 replaces it
             // in one change and gives one entry. "7" is not an item of the list, which is why the
             // dialog then reports no selection.
             d.SetCurSel(kFieldCombo, 0);
             HWND field = ::GetWindow(t.Ctl(d, kFieldCombo), GW_CHILD);
             ::SendMessageW(field, EM_SETSEL, 0, -1);
             Type(field, L"7");
         },
         {"edit 1007 7"},
         [](Win32BackendTest&, TestDialog& d) { EXPECT_EQ(d.GetCurSel(kFieldCombo), -1); }},
        {"a click on a button the dialog disabled",
         [send](Win32BackendTest& t, TestDialog& d) {
             d.EnableWindow(kApplyButton, false);
             send(t.Ctl(d, kApplyButton), BN_CLICKED);
         },
         {},
         [](Win32BackendTest&, TestDialog&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog for each case: log, checks and the disabled button of one case must not
        // reach the next.
        TestDialog dlg;
        dlg.Create();
        c.act(*this, dlg);
        EXPECT_EQ(dlg.log, c.log);
        c.check(*this, dlg);
    }
}

TEST_F(Win32BackendTest, TimersFireOnTheMessageQueueUntilKilled) {
    TestDialog dlg;
    dlg.Create();
    // Ticks arrive through the message queue, so none is logged until the loop runs. The limit of
    // 3000 ms leaves plenty of time for three ticks of 20 ms on a busy machine.
    dlg.SetTimer(3, 20);
    EXPECT_EQ(backend_->WinLoop().TimerPeriod(&dlg, 3), 20);
    auto ticks = [&] {
        return static_cast<int>(std::count(dlg.log.begin(), dlg.log.end(), "timer 3"));
    };
    EXPECT_TRUE(backend_->WinLoop().RunUntil([&] { return ticks() >= 3; }, 3000));
    dlg.KillTimer(3);
    EXPECT_FALSE(backend_->WinLoop().HasTimer(&dlg, 3));
    const int before = ticks();
    // Seven periods of the killed timer would fit into this time, so one that still ran, or a tick
    // still in the queue, would show in the count.
    Pump(150);
    EXPECT_EQ(ticks(), before);
}

// Counts the datagrams and keeps the last one. OnReceive is called from the message loop on the
// test's own thread, so the plain fields need no lock.
class CountingSocket : public platform::DatagramSocket {
  public:
    int received = 0;
    std::string last;

  protected:
    void OnReceive() override {
        char buffer[64];
        std::string from;
        uint16_t port = 0;
        const int n = ReceiveFrom(buffer, sizeof buffer, from, port);
        // Only a datagram with content counts. The text is taken by its length, since a datagram
        // brings no terminating zero.
        if (n > 0) {
            ++received;
            last.assign(buffer, static_cast<size_t>(n));
        }
    }
};

TEST_F(Win32BackendTest, ArrivingDatagramsReachTheLoopAlsoInsideAMessageBox) {
    CountingSocket receiver, sender;
    // Port 0 lets the system choose a free one, so runs beside each other do not collide.
    // LocalPort() then tells the sender where to send.
    ASSERT_TRUE(receiver.Create(0, backend_->Loop()));
    ASSERT_TRUE(sender.Create(0, backend_->Loop()));
    ASSERT_EQ(sender.SendTo("abc", 3, receiver.LocalPort(), "127.0.0.1"), 3);
    EXPECT_TRUE(backend_->WinLoop().RunUntil([&] { return receiver.received == 1; }, 3000));
    EXPECT_EQ(receiver.last, "abc");

    // A message box runs the system's own loop: the socket's notice still arrives there.
    // Nothing here pumps messages itself: the box's loop has to deliver the notice.
    int looks = 0;
    // It posts itself again until the datagram is in, so it needs a name that outlives the hook:
    // the hook returns after the first look, and the later rounds run inside the box's loop. For
    // the same reason box, a parameter of the hook, is captured by value.
    std::function<void()> closeWhenArrived;
    backend_->onMessageBox = [&](HWND box, const std::string&) {
        sender.SendTo("def", 3, receiver.LocalPort(), "127.0.0.1");
        closeWhenArrived = [&, box] {
            // The first datagram was counted before the box opened, so the second brings the count
            // to 2. After 3000 looks, each with a sleep of a millisecond, the box is closed anyway
            // and the test fails instead of hanging.
            if (receiver.received == 2 || ++looks > 3000) {
                Win32Backend::PressBoxButton(box, platform::IDOK);
            } else {
                ::Sleep(1);
                backend_->WinLoop().Post(closeWhenArrived);
            }
        };
        closeWhenArrived();
    };
    TestDialog dlg;
    dlg.Create();
    dlg.MessageBox("等待");
    // MessageBox returned only after the button was pressed, so both values were reached while the
    // box's own loop ran.
    EXPECT_EQ(receiver.received, 2);
    EXPECT_EQ(receiver.last, "def");
}

// Tab reaches a group of radio buttons once, at its checked button; a read-only edit (a
// status, a folder shown) not at all.
TEST_F(Win32BackendTest, ARadioGroupIsOneTabStopAndAReadOnlyEditNone) {
    constexpr int kShown = 1402;
    DialogTemplate t = TestTemplate();
    t.id = 906;
    // Placed from 88 to 100, just above the buttons at 102.
    t.Add(ControlKind::Edit, kShown, "", {10, 88, 60, 12}, platform::kReadOnly);
    TestDialog dlg(t);
    dlg.Create();
    auto tabStop = [&](int id) {
        // Windows moves Tab by this style bit, so reading it shows where Tab may stop without
        // sending any key.
        return (::GetWindowLongW(Ctl(dlg, id), GWL_STYLE) & WS_TABSTOP) != 0;
    };
    EXPECT_TRUE(tabStop(kSerialRadio)) << "the group's first, while none is checked";
    EXPECT_FALSE(tabStop(kIpRadio));
    // The stop must follow the check mark: while the second button is checked, the first one,
    // which had the stop as the group's first, has to give it up.
    dlg.SetCheck(kIpRadio, true);
    dlg.SetCheck(kSerialRadio, false);
    EXPECT_TRUE(tabStop(kIpRadio)) << "the checked one";
    EXPECT_FALSE(tabStop(kSerialRadio));
    EXPECT_FALSE(tabStop(kShown));
    EXPECT_TRUE(tabStop(kNameEdit));
    dlg.EndDialog(platform::IDCANCEL);
}

// A box of a short text is widened until its title shows whole beside the frame's parts.
TEST_F(Win32BackendTest, AShortMessageBoxIsAsWideAsItsTitle) {
    int width = 0;
    backend_->autoAcceptMessages = true;
    // The size is read while the box is on the screen; once MessageBox returns there is no window
    // left to measure. The automatic answer then closes it.
    backend_->onMessageBox = [&](HWND box, const std::string&) {
        RECT r{};
        ::GetWindowRect(box, &r);
        width = static_cast<int>(r.right - r.left);
    };
    TestDialog dlg;
    dlg.Create();
    dlg.MessageBox("好");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    // The title is drawn in the caption font, which may differ from the message font, so the four
    // characters are measured in that one.
    HFONT font = ::CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE title{};
    ::GetTextExtentPoint32W(dc, L"配置工具", 4, &title);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    // SM_CXSIZE is the width of a button in a caption. Three of them are the allowance for what
    // stands beside the title.
    EXPECT_GE(width, title.cx + 3 * ::GetSystemMetrics(SM_CXSIZE));
}

TEST_F(Win32BackendTest, MessageBoxesSpeakChineseAndAnswerAsPressed) {
    struct Case {
        int press;  // 0: leave it to autoAcceptMessages
        bool answer;
    };
    // The last case presses nothing, and the automatic answer to a yes/no question must be no. A
    // message answers OK in the same mode, and a save question answers save.
    for (const Case c : {Case{IDYES, true}, Case{IDNO, false}, Case{0, false}}) {
        SCOPED_TRACE(c.press);
        std::wstring caption, yes, no;
        backend_->autoAcceptMessages = true;
        // Texts are copied out here because the box and its buttons are gone when AskYesNo
        // returns.
        backend_->onMessageBox = [&](HWND box, const std::string& text) {
            EXPECT_EQ(text, "确定要退出吗？");
            caption = TextOf(box);
            yes = TextOf(::GetDlgItem(box, IDYES));
            no = TextOf(::GetDlgItem(box, IDNO));
            if (c.press) Win32Backend::PressBoxButton(box, c.press);
        };
        TestDialog dlg;
        dlg.Create();
        EXPECT_EQ(dlg.AskYesNo("确定要退出吗？"), c.answer);
        EXPECT_EQ(caption, L"配置工具");
        EXPECT_EQ(yes, L"是");
        EXPECT_EQ(no, L"否");
    }
    // The backend keeps its record over all the dialogs of a test, so the three rounds add up.
    EXPECT_EQ(backend_->Questions().size(), 3u);

    std::wstring ok;
    // Replaces the hook of the loop, which refers to strings that ended with the last round.
    // Leaving it in place would write through dead references when the next box opens.
    backend_->onMessageBox = [&](HWND box, const std::string&) {
        ok = TextOf(::GetDlgItem(box, platform::IDOK));
    };
    TestDialog dlg;
    dlg.Create();
    EXPECT_EQ(dlg.MessageBox("写完成!"), platform::IDOK);
    EXPECT_EQ(ok, L"确定");
    // Only the message is here: the three questions asked earlier were recorded apart from it.
    EXPECT_EQ(backend_->Messages(), std::vector<std::string>{"写完成!"});
}

// A box the program closes answers as its close box would: a question "否", whether to
// save "取消", a message OK; a call for another dialog leaves the box open.
TEST_F(Win32BackendTest, TheProgramClosesABoxAsItsCloseBoxWould) {
    struct Case {
        const char* what;
        // Each way of asking has its own return type. Turned into an int, all three fit one table,
        // with yes as 1 and no as 0.
        std::function<int(Dialog&)> open;
        int closedAnswer;
    };
    const Case cases[] = {
        {"yes/no", [](Dialog& d) { return d.AskYesNo("继续吗？") ? 1 : 0; }, 0},
        {"save", [](Dialog& d) { return static_cast<int>(d.AskSaveChanges("保存吗？")); },
         static_cast<int>(platform::SaveAnswer::Cancel)},
        {"message", [](Dialog& d) { return d.MessageBox("写完成!"); }, platform::IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDialog dlg;
        dlg.Create();
        // With the automatic answer off, nothing but CloseMessageBox can end the box, so the
        // answer is sure to come from there.
        backend_->autoAcceptMessages = false;
        backend_->onMessageBox = [&](HWND, const std::string&) { dlg.CloseMessageBox(); };
        EXPECT_EQ(c.closedAnswer, c.open(dlg));
    }
    TestDialog dlg, other;
    dlg.Create();
    other.Create();
    // The call on the other dialog must do nothing to this box. Had it closed the box, the answer
    // would be no, and the yes pressed afterwards would come too late.
    backend_->onMessageBox = [&](HWND box, const std::string&) {
        other.CloseMessageBox();
        Win32Backend::PressBoxButton(box, IDYES);
    };
    EXPECT_TRUE(dlg.AskYesNo("继续吗？"));
}

TEST_F(Win32BackendTest, AWindowThatBecomesActiveTellsItsDialog) {
    // Overrides the notice with a counter. It is derived from TestDialog so that it opens the same
    // window.
    struct Watching : TestDialog {
        int activated = 0;
        void OnWindowActivated() override { ++activated; }
    };
    Watching first;
    TestDialog second;
    first.Create();
    second.Create();
    ::SetActiveWindow(backend_->WindowOf(second));
    // Creating and activating windows may already have told the first dialog something, so only
    // the change from here on counts.
    const int before = first.activated;
    ::SetActiveWindow(backend_->WindowOf(first));
    EXPECT_EQ(before + 1, first.activated);
    ::SetActiveWindow(backend_->WindowOf(second));
    EXPECT_EQ(before + 1, first.activated) << "losing the activation is no news";
}

TEST_F(Win32BackendTest, ModalRunsNestAndDisableTheirOwner) {
    TestDialog outer, inner;
    std::vector<std::string> events;
    // One hook serves both dialogs, and the comparison of addresses tells them apart. It runs
    // first for outer, and the DoModal call inside it makes it run again, nested, for inner.
    backend_->onModalShown = [&](Dialog& shown) {
        if (&shown == &outer) {
            HWND outerWnd = backend_->WindowOf(outer);
            events.push_back(::IsWindowVisible(outerWnd) ? "outer shown" : "outer hidden");
            // Blocks until the inner dialog ends, so the events pushed after it describe the state
            // the outer window is left in.
            const int result = inner.DoModal();
            events.push_back("inner returned " + std::to_string(result));
            events.push_back(::IsWindowEnabled(outerWnd) ? "outer enabled" : "outer disabled");
            events.push_back(::IsWindowVisible(backend_->WindowOf(inner)) ? "inner visible"
                                                                          : "inner hidden");
            outer.EndDialog(platform::IDOK);
        } else {
            events.push_back(::IsWindowEnabled(backend_->WindowOf(outer)) ? "outer enabled"
                                                                          : "outer disabled");
            // A timer of the outer dialog keeps running inside the inner loop.
            outer.SetTimer(9, 10);
            // A third loop, inside the two modal ones. It runs until the outer dialog logs its
            // first tick, which must be delivered although that window is disabled.
            backend_->WinLoop().RunUntil([&] { return !outer.log.empty(); }, 2000);
            events.push_back(outer.log.empty() ? "no outer tick" : outer.log.front());
            // A result that is no button's id, to show that DoModal hands back just what EndDialog
            // was given.
            inner.EndDialog(7);
        }
    };
    EXPECT_EQ(outer.DoModal(), platform::IDOK);
    // The order is part of the test: the owner is disabled while the inner dialog runs and enabled
    // once it has returned, and the inner window is then no longer seen.
    const std::vector<std::string> want = {"outer shown",      "outer disabled", "timer 9",
                                           "inner returned 7", "outer enabled",  "inner hidden"};
    EXPECT_EQ(events, want);
}

TEST_F(Win32BackendTest, EnterAndEscapeInAModalRunAsTheDialogRulesThem) {
    struct Case {
        WPARAM key;
        int result;
    };
    for (const Case c : {Case{VK_RETURN, platform::IDOK}, Case{VK_ESCAPE, platform::IDCANCEL}}) {
        SCOPED_TRACE(c.key);
        // Shared, so that the call posted below can hold a weak reference. If it runs after this
        // round's dialog is gone, lock() gives null and nothing is touched.
        auto dlg = std::make_shared<TestDialog>();
        backend_->onModalShown = [&](Dialog&) {
            // The key goes to an edit, as it would for a person filling in a field, and it is
            // posted rather than sent: only a message taken from the queue passes through the
            // modal loop, where Enter and Escape get their meaning for the dialog.
            HWND edit = Ctl(*dlg, kNameEdit);
            ::SetFocus(edit);
            ::PostMessageW(edit, WM_KEYDOWN, c.key, 1);
            // A dialog that stays open is closed here, so the test ends either way; the
            // dialog of a later case is not this one.
            backend_->WinLoop().Post([weak = std::weak_ptr<TestDialog>(dlg)] {
                // 42 is neither expected result, so a key that had no effect shows as a failure
                // and not as an endless modal run.
                if (auto d = weak.lock(); d && d->IsOpen()) d->EndDialog(42);
            });
        };
        EXPECT_EQ(dlg->DoModal(), c.result);
    }
}

TEST_F(Win32BackendTest, SystemMenuCarriesTheDialogsItemsToOnSysCommand) {
    TestDialog dlg;
    dlg.Create();
    dlg.AppendSystemMenu(0, "");
    // 16 keeps to the rule for commands in the system menu: Windows uses the low four bits of the
    // WM_SYSCOMMAND value itself, so an item's id must have them clear.
    dlg.AppendSystemMenu(16, "关于配置工具(&A)...");
    HWND wnd = backend_->WindowOf(dlg);
    // FALSE asks for the window's own copy of the menu, the one its items were added to. TRUE
    // would put the standard menu back.
    HMENU menu = ::GetSystemMenu(wnd, FALSE);
    ASSERT_NE(menu, nullptr);
    wchar_t text[64] = {};
    ASSERT_GT(::GetMenuStringW(menu, 16, text, 64, MF_BYCOMMAND), 0);
    EXPECT_EQ(std::wstring(text), L"关于配置工具(&A)...");
    ::SendMessageW(wnd, WM_SYSCOMMAND, 16, 0);
    EXPECT_EQ(dlg.log, std::vector<std::string>{"sys 16"});
}

// The first template has three faults built in and one control without any; the expected count of
// three shows that nothing else is reported. Neither dialog is opened by the test, so the check
// works from a dialog that has no window yet.
TEST_F(Win32BackendTest, LayoutCheckFindsClippedTextsAndOverlaps) {
    DialogTemplate t;
    t.id = 901;
    t.caption = "检查";
    t.width = 120;
    t.height = 60;
    // Thirteen ideographs in 20 units; the button below has eight in 16 units. Both texts are far
    // too wide for any usual font.
    t.Label("很长很长很长的一段说明文字", {5, 5, 20, 10});
    t.Add(ControlKind::PushButton, 2001, "写入选择的配置项", {5, 20, 16, 14});
    t.Add(ControlKind::Edit, 2002, "", {40, 20, 40, 12});
    // Covers 60 to 100 across and 24 to 36 down, while the edit before it covers 40 to 80 and 20
    // to 32, so they share the area 60 to 80 by 24 to 32.
    t.Add(ControlKind::Edit, 2003, "", {60, 24, 40, 12});
    // The control without a fault: a short text in 100 units, starting at 40, below the edit that
    // ends at 36.
    t.Add(ControlKind::CheckBox, 2004, "电池", {5, 40, 100, 10});
    TestDialog crowded(t);
    const std::vector<std::string> problems = backend_->LayoutProblems(crowded);
    // Looks for a part of the line only, so the tests do not depend on the measurements or the
    // wording after it.
    auto mentions = [&](const std::string& part) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& p) { return p.find(part) != std::string::npos; });
    };
    EXPECT_EQ(problems.size(), 3u);
    EXPECT_TRUE(mentions("dialog 901: the text \"很长很长很长的一段说明文字\" of label"));
    EXPECT_TRUE(mentions("\"写入选择的配置项\" of control 2001 (push button"));
    EXPECT_TRUE(mentions("control 2002 (edit) and control 2003 (edit) overlap"));

    // The template the other tests use must pass as it is. Whoever adds a control to it has to
    // keep it free of clipped texts and overlaps.
    TestDialog tidy;
    EXPECT_EQ(backend_->LayoutProblems(tidy), std::vector<std::string>{});
}

// The pixels of a PNG whose deflate stream is made of stored blocks.
std::vector<uint8_t> StoredPngRows(const std::vector<uint8_t>& png, uint32_t& width,
                                   uint32_t& height) {
    // PNG stores its numbers with the most significant byte first, whatever the machine's own
    // order is.
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
               uint32_t(png[at + 3]);
    };
    std::vector<uint8_t> z;
    // Starts behind the eight bytes of the signature. A chunk is its length, its kind, the data
    // and a checksum, which makes 12 bytes beside the data: IHDR with 13 bytes of data starts at
    // 8, so the next chunk starts at 33.
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t n = be32(at);
        const std::string kind(png.begin() + static_cast<long>(at) + 4,
                               png.begin() + static_cast<long>(at) + 8);
        if (kind == "IHDR") {
            width = be32(at + 8);
            height = be32(at + 12);
        }
        // The compressed stream may be split over several IDAT chunks, at any byte, so they are
        // joined before the stream is read.
        if (kind == "IDAT")
            z.insert(z.end(), png.begin() + static_cast<long>(at) + 8,
                     png.begin() + static_cast<long>(at + 8 + n));
        at += 12 + n;
    }
    std::vector<uint8_t> raw;
    // Starts behind the two-byte zlib header. A stored block has five bytes before its data: one
    // with the flags, two with the length and two with the length's complement.
    for (size_t at = 2; at + 5 <= z.size();) {
        const bool last = z[at] & 1;
        // The length is stored with the low byte first, unlike the PNG numbers above, and has 16
        // bits, so a block holds at most 65535 bytes and a window's picture takes several.
        const size_t n = z[at + 1] | size_t(z[at + 2]) << 8;
        raw.insert(raw.end(), z.begin() + static_cast<long>(at) + 5,
                   z.begin() + static_cast<long>(at + 5 + n));
        at += 5 + n;
        // Behind the last block stands the stream's checksum, which is not picture data.
        if (last) break;
    }
    return raw;
}

TEST_F(Win32BackendTest, ScreenshotIsAPngOfTheWholeWindowWithItsControlsDrawn) {
    TestDialog dlg;
    dlg.Create();
    dlg.SetWindowText(kNameEdit, "前门");
    const std::string path = platform::ScreenshotDir() + "/win32_test_dialog.png";
    ASSERT_TRUE(backend_->SaveScreenshot(dlg, path));
    // The path is UTF-8. Built from a plain string, a filesystem path would be read in the
    // system's code page on Windows, so the bytes are passed as char8_t.
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())),
                     std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    ASSERT_GT(png.size(), 8u);
    // The first byte of the signature is not a letter; the three after it are.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> raw = StoredPngRows(png, width, height);
    RECT r{};
    ::GetWindowRect(backend_->WindowOf(dlg), &r);
    // Compared with the whole window's rectangle, so a picture of the client area alone, without
    // caption and frame, fails.
    EXPECT_EQ(width, static_cast<uint32_t>(r.right - r.left));
    EXPECT_EQ(height, static_cast<uint32_t>(r.bottom - r.top));
    // Each row is one filter byte and three bytes for each pixel: a picture of 100 by 50 has 50 *
    // 301 = 15050 bytes. An ASSERT, because the loop below indexes raw by these sizes.
    ASSERT_EQ(raw.size(), size_t(height) * (size_t(width) * 3 + 1));
    // Frame, face, text, edits and buttons: far more than a blank or black picture has.
    std::set<uint32_t> colours;
    for (size_t y = 0; y < height; ++y) {
        // The last + 1 steps over the row's filter byte to its first pixel.
        const uint8_t* row = raw.data() + y * (size_t(width) * 3 + 1) + 1;
        for (size_t x = 0; x < width; ++x)
            colours.insert(uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 |
                           row[3 * x + 2]);
    }
    EXPECT_GE(colours.size(), 4u);
}

TEST_F(Win32BackendTest, DialogDeletedByItsOwnHandlerTakesItsWindowAlong) {
    // Made with new because the handler deletes it; a local would be destroyed a second time at
    // the end of the test.
    auto* dlg = new TestDialog;
    dlg->Create();
    // Kept now, because after the click the dialog can no longer be asked for its window. Nothing
    // below may use dlg.
    HWND wnd = backend_->WindowOf(*dlg);
    // The click's handler runs inside the window's own message handling.
    dlg->onApply = [dlg] { delete dlg; };
    ::SendMessageW(Ctl(*dlg, kApplyButton), BM_CLICK, 0, 0);
    // Gives the queue time to finish whatever the backend put off until the window's message
    // handling had returned.
    Pump(100);
    EXPECT_FALSE(::IsWindow(wnd));
}

// A window people work in: a password, a limited edit, an edit with a rule, a progress
// bar, and controls anchored to the window's edges so that it may be made larger.
constexpr int kPasswordEdit = 1101, kLimitedEdit = 1102, kRuleEdit = 1103, kProgress = 1104,
              kWideEdit = 1105, kRightButton = 1106, kCornerButton = 1107, kFixedEdit = 1108,
              kOffButton = 1109;

// Holds only what a template can say. The limit, the rule and the disabled button are set by
// WorkDialog when it opens, so a dialog made straight from this template has none of them.
const DialogTemplate& WorkTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 901;
        d.caption = "工作窗口";
        d.width = 220;
        d.height = 110;
        d.Add(ControlKind::Edit, kPasswordEdit, "", {10, 10, 60, 12}, platform::kPassword);
        d.Add(ControlKind::Edit, kLimitedEdit, "", {10, 26, 60, 12});
        d.Add(ControlKind::Edit, kRuleEdit, "", {10, 42, 60, 12});
        d.Add(ControlKind::ProgressBar, kProgress, "", {10, 58, 120, 10});
        // Add returns the control just added, so its anchor can be set in the same statement.
        // Controls without one stay where the template puts them when the window grows.
        d.Add(ControlKind::Edit, kWideEdit, "", {80, 10, 80, 12}).anchor = platform::kStretchWide;
        d.Add(ControlKind::PushButton, kRightButton, "浏览", {165, 10, 45, 14}).anchor =
            platform::kKeepRight;
        d.Add(ControlKind::PushButton, kCornerButton, "关闭", {165, 90, 45, 14}).anchor =
            platform::kKeepBottomRight;
        d.Add(ControlKind::Edit, kFixedEdit, "", {80, 26, 40, 12});
        d.Add(ControlKind::PushButton, kOffButton, "停用", {80, 74, 40, 14});
        return d;
    }();
    return t;
}

// Logs only the changes of the three edits whose input is restricted or hidden. The log's form is
// that of TestDialog.
class WorkDialog : public Dialog {
  public:
    WorkDialog() : Dialog(WorkTemplate()) {
        for (int id : {kPasswordEdit, kLimitedEdit, kRuleEdit}) {
            OnEditChange(id, [this, id] {
                log.push_back("edit " + std::to_string(id) + " " + GetWindowText(id));
            });
        }
    }
    std::vector<std::string> log;

  protected:
    bool OnInitDialog() override {
        LimitText(kLimitedEdit, 4);  // GBK bytes: two ideographs or four letters
        // A number of at most 255.
        SetInputRule(kRuleEdit, [](std::string_view text) {
            int value = 0;
            for (char ch : text) {
                if (ch < '0' || ch > '9') return false;
                value = value * 10 + (ch - '0');
                // Tested after every digit, so value is never more than 255 * 10 + 9 = 2559 and a
                // text of any length cannot overflow it.
                if (value > 255) return false;
            }
            return true;
        });
        EnableWindow(kOffButton, false);
        return true;
    }
};

// In screen pixels with the frame included, unlike ClientRectOf. The tests take sizes from it, or
// compare positions of windows on the same screen.
RECT WindowRectOf(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

// What a dialog's window shows, to compare one made ahead with one made at the click.
std::vector<std::wstring> Shows(Win32Backend& backend, const Dialog& dlg) {
    HWND wnd = backend.WindowOf(dlg);
    const RECT frame = WindowRectOf(wnd);
    // The title and the size, but not the position: two windows open at once may stand in
    // different places and still show the same.
    std::vector<std::wstring> shown = {TextOf(wnd), std::to_wstring(frame.right - frame.left) +
                                                        L"x" +
                                                        std::to_wstring(frame.bottom - frame.top)};
    for (const platform::ControlTemplate& t : dlg.Template().controls) {
        if (t.id == platform::kStaticId) continue;
        HWND c = backend.ControlOf(dlg, t.id);
        const RECT r = ClientRectOf(c);
        // One line for each control with all that is compared. The check and count messages go to
        // controls of every kind; what a kind that has no use for them answers does not matter, as
        // both windows hold the same kinds in the same order.
        shown.push_back(
            std::to_wstring(t.id) + L" " + TextOf(c) + L" at " + std::to_wstring(r.left) + L"," +
            std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L"x" +
            std::to_wstring(r.bottom - r.top) + (::IsWindowEnabled(c) ? L"" : L" disabled") +
            (::SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? L" checked" : L"") + L" items " +
            std::to_wstring(::SendMessageW(c, CB_GETCOUNT, 0, 0)));
    }
    return shown;
}

TEST_F(Win32BackendTest, WindowMadeAheadShowsItsDialogAsOneMadeAtTheClick) {
    auto open = [&](bool ahead) {
        if (ahead) {
            // Making the window goes on from the message loop, so the loop has to run until the
            // backend is done. 20000 ms is only a bound for a slow machine.
            backend_->PrepareWindow(TestTemplate());
            backend_->WinLoop().RunUntil([&] { return !backend_->Preparing(); }, 20000);
            EXPECT_FALSE(backend_->Preparing());
        }
        // All of this is set before the window exists. A window made ahead was built from the bare
        // template, so it must take over each of these changes when the dialog claims it. The
        // dialog lives on the heap so that it keeps its address, which its handlers hold, when it
        // is returned.
        auto dlg = std::make_unique<TestDialog>();
        dlg->SetCaption("测试窗口 - 一号楼");
        dlg->SetWindowText(kNameEdit, "前门");
        dlg->SetCheck(kEnableCheck, true);
        dlg->SetCurSel(kListCombo, 2);
        dlg->EnableWindow(kApplyButton, false);
        dlg->Create();
        // The window made ahead was taken, and another is being made for the next dialog.
        EXPECT_EQ(backend_->Preparing(), ahead);
        return dlg;
    };
    // Opened first, while nothing has been prepared, so this one cannot have taken a window made
    // ahead.
    const std::unique_ptr<TestDialog> atTheClick = open(false);
    const std::unique_ptr<TestDialog> madeAhead = open(true);
    EXPECT_EQ(Shows(*backend_, *madeAhead), Shows(*backend_, *atTheClick));
    // Both dialogs are open at the same time, and each must have a window of its own.
    EXPECT_NE(backend_->WindowOf(*madeAhead), backend_->WindowOf(*atTheClick));

    // What a person does reaches the dialog that took the window.
    ::SendMessageW(Ctl(*madeAhead, kEnableCheck), BM_CLICK, 0, 0);
    EXPECT_EQ(madeAhead->log, std::vector<std::string>{"click 1003"});
    // The click must reach the dialog that claimed the window, and not the other one of the same
    // template.
    EXPECT_TRUE(atTheClick->log.empty());
}

TEST_F(Win32BackendTest, WindowMadeAheadOpensOverTheWindowThatRunsAndOnTheScreenOfNow) {
    backend_->PrepareWindow(TestTemplate());
    // The window is finished here, before outer exists, so it cannot have been made with the right
    // owner. The owner has to be set when inner takes it.
    backend_->WinLoop().RunUntil([&] { return !backend_->Preparing(); }, 20000);
    WorkDialog outer;
    TestDialog inner;
    HWND owner = nullptr;
    bool ownerEnabled = true;
    backend_->onModalShown = [&](Dialog& shown) {
        if (&shown == &outer) {
            inner.DoModal();
            outer.EndDialog(platform::IDOK);
        } else {
            // Noted while inner is open. The comparison waits until both modal runs are over.
            owner = ::GetWindow(backend_->WindowOf(inner), GW_OWNER);
            ownerEnabled = ::IsWindowEnabled(backend_->WindowOf(outer)) != FALSE;
            inner.EndDialog(platform::IDCANCEL);
        }
    };
    outer.DoModal();
    EXPECT_EQ(owner, backend_->WindowOf(outer));
    EXPECT_FALSE(ownerEnabled);
    backend_->onModalShown = nullptr;

    // Made for the monitor's work area, it is of no use on a screen smaller than the
    // template: that dialog's window is made for it.
    backend_->WinLoop().RunUntil([&] { return !backend_->Preparing(); }, 20000);
    // In pixels, and well below what 200 by 122 dialog units take in an ordinary font: with a base
    // of 7 the width alone is 350.
    const RECT area{0, 0, 160, 120};
    backend_->SetWorkArea(area);
    TestDialog small;
    small.Create();
    const RECT frame = WindowRectOf(backend_->WindowOf(small));
    EXPECT_LE(frame.right - frame.left, area.right);
    EXPECT_LE(frame.bottom - frame.top, area.bottom);
}

// A drop of paths as the shell hands it to the window it lands on.
HDROP DropOf(const std::vector<std::wstring>& paths) {
    // The shell's form of a list: each path ends with a zero and one more zero ends the list, so
    // "a" and "b" become a, 0, b, 0, 0.
    std::wstring list;
    for (const std::wstring& p : paths) list += p + L'\0';
    list += L'\0';
    // GHND gives movable memory filled with zeros, as a drop handle is expected to be. It has to
    // be locked for as long as it is written.
    HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    // The distance from the start of the structure to the first path, in bytes. fWide says that
    // the paths are UTF-16.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    // drop + 1 is the first byte behind the structure, the place pFiles names.
    std::copy(list.begin(), list.end(), reinterpret_cast<wchar_t*>(drop + 1));
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

TEST_F(Win32BackendTest, FilesAndFoldersDroppedReachADialogWhoseTemplateTakesThem) {
    // The inherited constructors let it open with either template. It keeps the last list it was
    // handed, so an empty vector means OnDropPaths was not called with anything.
    class Dropped : public TestDialog {
      public:
        using TestDialog::TestDialog;
        std::vector<std::string> paths;

      protected:
        void OnDropPaths(const std::vector<std::string>& p) override { paths = p; }
    };
    static const DialogTemplate taking = [] {
        DialogTemplate t = TestTemplate();
        t.takesDroppedPaths = true;
        return t;
    }();
    // The same drop goes to both templates, which differ only in takesDroppedPaths.
    for (const DialogTemplate* t : {&taking, &TestTemplate()}) {
        SCOPED_TRACE(t->takesDroppedPaths ? "takes them" : "takes none");
        Dropped dlg(*t);
        dlg.Create();
        HWND wnd = backend_->WindowOf(dlg);
        // The style makes the shell offer drops to the window. The message below is sent straight
        // to it, without the shell, so the second round also shows that a window without the style
        // passes nothing on.
        EXPECT_EQ((::GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0,
                  t->takesDroppedPaths);
        ::SendMessageW(wnd, WM_DROPFILES,
                       reinterpret_cast<WPARAM>(
                           DropOf({L"C:\\站点\\一号楼", L"C:\\站点\\二号楼\\PanelCfgV20.pel"})),
                       0);
        const std::vector<std::string> want =
            t->takesDroppedPaths
                ? std::vector<std::string>{"C:\\站点\\一号楼", "C:\\站点\\二号楼\\PanelCfgV20.pel"}
                : std::vector<std::string>{};
        EXPECT_EQ(dlg.paths, want);
    }
}

// The dialog holds the range and the position and the bar follows, so a value the dialog corrects
// must reach the bar corrected.
TEST_F(Win32BackendTest, ProgressBarMirrorsItsRangeAndPosition) {
    WorkDialog dlg;
    dlg.Create();
    HWND bar = Ctl(dlg, kProgress);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ClassOf(bar), L"msctls_progress32");
    EXPECT_EQ(::GetWindowLongW(bar, GWL_STYLE) & WS_TABSTOP, 0);  // takes no focus
    struct Case {
        int range, position;
        LRESULT shownRange, shownPosition;
    };
    const Case cases[] = {
        {100, 0, 100, 0}, {100, 37, 100, 37}, {1024, 1000, 1024, 1000},
        {50, 80, 50, 50},  // the dialog keeps the position within the range
        {50, 50, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + "/" + std::to_string(c.position));
        // The range goes first because the position is held within it: after the case with 100, a
        // position of 1000 set before the new range of 1024 would be cut to 100.
        dlg.SetProgressRange(kProgress, c.range);
        dlg.SetProgressPos(kProgress, c.position);
        // FALSE asks for the upper limit, TRUE for the lower one, which stays 0 in every case.
        EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), c.shownRange);
        EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
        EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), c.shownPosition);
    }
}

TEST_F(Win32BackendTest, CaptionSetByTheDialogIsTheWindowTitle) {
    WorkDialog dlg;
    dlg.SetCaption("工作窗口 - 一号楼");  // before the window exists
    // The window must open with the caption set before, not with the template's. The later change
    // has to reach the title of the window that is already open.
    dlg.Create();
    HWND wnd = backend_->WindowOf(dlg);
    EXPECT_EQ(TextOf(wnd), L"工作窗口 - 一号楼");
    dlg.SetCaption("工作窗口 - 二号楼");
    EXPECT_EQ(TextOf(wnd), L"工作窗口 - 二号楼");
}

TEST_F(Win32BackendTest, PasswordEchoFollowsShowPassword) {
    WorkDialog dlg;
    dlg.Create();
    HWND edit = Ctl(dlg, kPasswordEdit);
    HWND plain = Ctl(dlg, kLimitedEdit);
    dlg.SetWindowText(kPasswordEdit, "1234");
    // The character that hides the text depends on the system and its controls, so it is read and
    // not written down here. 0 means that the edit shows what is typed.
    const LRESULT placeholder = ::SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0);
    EXPECT_NE(placeholder, 0);
    EXPECT_EQ(::SendMessageW(plain, EM_GETPASSWORDCHAR, 0, 0), 0);
    // Twice in each direction, because hiding the text again must bring back the same character as
    // before.
    for (bool shown : {true, false, true, false}) {
        SCOPED_TRACE(shown);
        dlg.ShowPassword(kPasswordEdit, shown);
        EXPECT_EQ(::SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), shown ? 0 : placeholder);
        EXPECT_EQ(TextOf(edit), L"1234");  // the echo changes, never the text
    }
}

TEST_F(Win32BackendTest, TypingThatBreaksTheLimitOrTheRuleIsRefused) {
    struct Case {
        const char* what;
        int id;
        const char* before;
        std::wstring typed;
        // The limit and the rule treat a paste differently: "a中文" needs 5 bytes of 4 and is cut to
        // "a中", which has 3, since half an ideograph cannot be kept; "300" breaks the rule and is
        // refused whole.
        bool paste;  // all at once, as a paste replaces the selection
        const char* after;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"ideographs up to the limit",
         kLimitedEdit,
         "",
         L"中文字",
         false,
         "中文",
         {"edit 1102 中", "edit 1102 中文"}},
        {"letters after an ideograph",
         kLimitedEdit,
         "中",
         L"abc",
         false,
         "中ab",
         {"edit 1102 中a", "edit 1102 中ab"}},
        {"a full edit takes nothing", kLimitedEdit, "abcd", L"e", false, "abcd", {}},
        {"an ideograph into half a place", kLimitedEdit, "abc", L"中", false, "abc", {}},
        {"a paste is cut to the limit", kLimitedEdit, "", L"a中文", true, "a中", {"edit 1102 a中"}},
        {"a number within the rule",
         kRuleEdit,
         "",
         L"255",
         false,
         "255",
         {"edit 1103 2", "edit 1103 25", "edit 1103 255"}},
        {"a digit past the rule's most", kRuleEdit, "25", L"6", false, "25", {}},
        {"a letter the rule refuses", kRuleEdit, "1", L"x", false, "1", {}},
        {"a paste the rule refuses", kRuleEdit, "", L"300", true, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case. Setting the text below logs nothing, so the log holds only
        // what the typing caused.
        WorkDialog dlg;
        dlg.Create();
        HWND edit = Ctl(dlg, c.id);
        dlg.SetWindowText(c.id, c.before);
        // Counted in UTF-16 units, as the edit counts, and not in the bytes of the UTF-8 text: "中"
        // is 3 bytes but one place. Both ends of the selection are set to it, which puts the caret
        // behind the text.
        const int caret = static_cast<int>(Wide(c.before).size());
        ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(caret), caret);
        if (c.paste) {
            ::SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.typed.c_str()));
        } else {
            Type(edit, c.typed);
        }
        EXPECT_EQ(dlg.GetWindowText(c.id), c.after);
        EXPECT_EQ(TextOf(edit), Wide(c.after));
        EXPECT_EQ(dlg.log, c.log);
        // The caret stays after what was taken, where typing goes on.
        DWORD start = 0, end = 0;
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        // An edit that takes a refused text back by setting its old one would leave the caret at
        // the front. Here it must stand at the end with nothing selected.
        EXPECT_EQ(end, Wide(c.after).size());
        EXPECT_EQ(start, end);
    }
}

// A control's tooltip is a tool of the dialog's one tooltip window, with the dialog's text,
// and follows a change of it.
TEST_F(Win32BackendTest, ATooltipIsAToolOfTheDialogsTooltipWindow) {
    WorkDialog dlg;
    dlg.Create();
    HWND wnd = backend_->WindowOf(dlg);
    HWND edit = Ctl(dlg, kRuleEdit);
    dlg.SetToolTip(kRuleEdit, "规则（0-255）");
    // Carries the owner into the EnumWindows callback and the find out of it: a lambda used as a
    // Win32 callback cannot capture anything.
    struct Search {
        HWND owner;
        HWND found = nullptr;
    } search{wnd};
    ::EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            wchar_t cls[64] = {};
            ::GetClassNameW(w, cls, 64);
            // The tooltip window is a popup owned by the dialog and not its child, so it is found
            // among the top-level windows by its owner and class.
            if (::GetWindow(w, GW_OWNER) == s->owner && std::wstring(cls) == TOOLTIPS_CLASSW) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    ASSERT_NE(search.found, nullptr);
    // One tool for the one control that was given a text. After the change below it must still be
    // one, so the text was replaced and no second tool added.
    EXPECT_EQ(::SendMessageW(search.found, TTM_GETTOOLCOUNT, 0, 0), 1);
    auto textOf = [&] {
        wchar_t text[80] = {};
        TOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = wnd;
        // A tool is known by its window and its id together, and the id here is the handle of the
        // control. With any other pair the tooltip finds no tool and the buffer stays empty.
        info.uId = reinterpret_cast<UINT_PTR>(edit);
        info.lpszText = text;
        ::SendMessageW(search.found, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
        return std::wstring(text);
    };
    EXPECT_EQ(textOf(), Wide("规则（0-255）"));
    dlg.SetToolTip(kRuleEdit, "规则（0-99）");
    EXPECT_EQ(textOf(), Wide("规则（0-99）"));
    EXPECT_EQ(::SendMessageW(search.found, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(Win32BackendTest, DialogSetFocusMovesTheKeyboardFocus) {
    WorkDialog dlg;
    dlg.Create();
    HWND wnd = backend_->WindowOf(dlg);
    ::SetForegroundWindow(wnd);
    // The order matters: the last of them is the one that must still have the focus after the two
    // refusals below.
    for (int id : {kRuleEdit, kRightButton, kPasswordEdit}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(dlg.SetFocus(id));
        EXPECT_EQ(::GetFocus(), Ctl(dlg, id));
    }
    // Neither a disabled control nor a progress bar takes it: it stays where it was.
    EXPECT_FALSE(dlg.SetFocus(kOffButton));
    EXPECT_FALSE(dlg.SetFocus(kProgress));
    EXPECT_EQ(::GetFocus(), Ctl(dlg, kPasswordEdit));
}

TEST_F(Win32BackendTest, SaveQuestionHasThreeButtonsAndAnswersAsPressed) {
    struct Case {
        const char* what;
        std::function<void(HWND box)> act;  // nothing: left to autoAcceptMessages
        platform::SaveAnswer answer;
    };
    const Case cases[] = {
        {"保存", [](HWND box) { Win32Backend::PressBoxButton(box, IDYES); },
         platform::SaveAnswer::Save},
        {"不保存", [](HWND box) { Win32Backend::PressBoxButton(box, IDNO); },
         platform::SaveAnswer::Discard},
        {"取消", [](HWND box) { Win32Backend::PressBoxButton(box, platform::IDCANCEL); },
         platform::SaveAnswer::Cancel},
        {"the close box", [](HWND box) { ::PostMessageW(box, WM_CLOSE, 0, 0); },
         platform::SaveAnswer::Cancel},
        {"Enter", [](HWND) { ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 1); },
         platform::SaveAnswer::Save},
        {"Esc", [](HWND) { ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1); },
         platform::SaveAnswer::Cancel},
        {"left open, answered by default", nullptr, platform::SaveAnswer::Save},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> buttons;
        std::vector<LONG> lefts;
        LONG yesStyle = 0;
        // The automatic answer is on only for the case that does nothing. In the others it could
        // answer in place of a press that had no effect.
        backend_->autoAcceptMessages = !c.act;
        backend_->onMessageBox = [&](HWND box, const std::string& text) {
            EXPECT_EQ(text, "区域资料已修改，是否保存？");
            // The three answers use the standard ids for yes, no and cancel under their own texts,
            // so PressBoxButton works here as it does for a yes/no question.
            for (int id : {IDYES, IDNO, platform::IDCANCEL}) {
                HWND button = ::GetDlgItem(box, id);
                // A missing button leaves a mark in the lists, so they have three entries in any
                // case and the comparison names the one that is not there.
                buttons.push_back(button ? TextOf(button) : L"(none)");
                lefts.push_back(button ? WindowRectOf(button).left : -1);
            }
            yesStyle = ::GetWindowLongW(::GetDlgItem(box, IDYES), GWL_STYLE);
            if (c.act) c.act(box);
        };
        WorkDialog dlg;
        dlg.Create();
        EXPECT_EQ(dlg.AskSaveChanges("区域资料已修改，是否保存？"), c.answer);
        EXPECT_EQ(buttons, (std::vector<std::wstring>{L"保存", L"不保存", L"取消"}));
        ASSERT_EQ(lefts.size(), 3u);
        EXPECT_LT(lefts[0], lefts[1]);  // in that order, left to right
        EXPECT_LT(lefts[1], lefts[2]);
        // BS_TYPEMASK keeps the low bits, which hold a button's type. The other bits of the style
        // say nothing about being the default.
        EXPECT_EQ(yesStyle & BS_TYPEMASK, BS_DEFPUSHBUTTON);  // what Enter presses
    }
    EXPECT_EQ(backend_->SaveQuestions().size(), std::size(cases));
    EXPECT_TRUE(backend_->Questions().empty());  // not asked as a yes/no question
}

TEST_F(Win32BackendTest, ChoosersAnswerThroughTheHook) {
    EXPECT_TRUE(backend_->HasChoosers());
    std::vector<std::string> asked;
    // Stands in for the person at the chooser: it is told whether a folder or a file is wanted and
    // the title, and returns the path chosen. An empty path means cancelled, and the dialog's call
    // then returns an empty string as well.
    backend_->chooserAnswer = [&](bool folder, const std::string& title) -> std::string {
        asked.push_back((folder ? "folder " : "file ") + title);
        if (title == "取消") return {};
        return folder ? "C:\\现场\\一号楼" : "C:\\现场\\语音\\报警.wav";
    };
    WorkDialog dlg;
    dlg.Create();
    EXPECT_EQ(dlg.ChooseFolder("打开现场", "C:\\现场"), "C:\\现场\\一号楼");
    EXPECT_EQ(dlg.ChooseFile("选择语音文件", "C:\\现场", "语音文件 (*.wav);;所有文件 (*)"),
              "C:\\现场\\语音\\报警.wav");
    EXPECT_EQ(dlg.ChooseFolder("取消", ""), "");
    EXPECT_EQ(asked,
              (std::vector<std::string>{"folder 打开现场", "file 选择语音文件", "folder 取消"}));
}

// The system's save chooser itself, driven as a person would from inside its own loop: it
// opens in the folder asked for with the suggested name filled in, and a name typed without
// an extension gets the first pattern's.
struct SaveChooserVisit {
    std::wstring title;
    std::wstring typed;  // typed over the name, empty: keep the suggested one
    std::wstring shown;  // the name the chooser showed
    bool found = false;
};
// How the test and the two callbacks share the visit: a timer procedure has no argument for data
// of its own. It must point to a live visit for as long as the timer runs, since both callbacks
// use it unchecked.
SaveChooserVisit* visit = nullptr;

BOOL CALLBACK FindChooser(HWND wnd, LPARAM out) {
    wchar_t text[256] = {};
    wchar_t cls[64] = {};
    ::GetClassNameW(wnd, cls, 64);
    ::GetWindowTextW(wnd, text, 256);
    // #32770 is the class of the system's dialogs, and the title tells the wanted one from any
    // other. It must be visible too, so that a chooser still being built is left alone until a
    // later tick.
    if (std::wstring(cls) == L"#32770" && visit->title == text && ::IsWindowVisible(wnd)) {
        *reinterpret_cast<HWND*>(out) = wnd;
        return FALSE;
    }
    return TRUE;
}

// ChooseSaveFile does not return while the chooser is open, so the test acts from a timer that the
// chooser's own loop delivers.
void CALLBACK ActOnChooser(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND chooser = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindChooser, reinterpret_cast<LPARAM>(&chooser));
    // Not open yet: the timer goes on and this is tried again at the next tick. Once the chooser
    // is found the timer is stopped first, so that the visit acts only once.
    if (!chooser) return;
    ::KillTimer(nullptr, timer);
    visit->found = true;
    // The name box: an edit of its own (edt1) or the edit inside the name combo (cmb13).
    HWND name = ::GetDlgItem(chooser, 0x480);
    // Which of the controls exists depends on the form of the chooser. The edit inside the combo
    // is preferred to the combo itself, as it is the one that holds the text.
    if (!name) name = ::FindWindowExW(::GetDlgItem(chooser, 0x47c), nullptr, L"Edit", nullptr);
    if (!name) name = ::GetDlgItem(chooser, 0x47c);
    wchar_t text[MAX_PATH] = {};
    ::GetWindowTextW(name, text, MAX_PATH);
    visit->shown = text;
    // An empty string keeps the suggested name. The press of OK is then posted and not sent, so
    // the chooser handles it after this callback has returned.
    if (!visit->typed.empty()) ::SetWindowTextW(name, visit->typed.c_str());
    ::PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(platform::IDOK, BN_CLICKED), 0);
}

TEST_F(Win32BackendTest, TheSaveChooserOpensInTheFolderWithTheSuggestedName) {
    // A folder of the test's own, with a name outside ASCII, so that the way from UTF-8 to the
    // chooser and back is tested along with the rest.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / std::filesystem::path(L"交接测试");
    std::filesystem::create_directories(folder);
    const std::string start = Utf8(folder.wstring());
    // Filters are separated by ";;", each a name with its patterns in brackets. The first pattern
    // of the first filter is *.html, so "三号楼" comes back as "三号楼.html".
    const std::string pattern = "网页文件 (*.html *.htm);;所有文件 (*)";
    struct Case {
        std::wstring typed;
        std::wstring chosen;
    };
    const Case cases[] = {
        {L"", L"交接文档.html"},      // as suggested
        {L"三号楼", L"三号楼.html"},  // typed without an extension
    };
    WorkDialog dlg;
    dlg.Create();
    for (const Case& c : cases) {
        SaveChooserVisit seen{L"交接文档保存为", c.typed, L"", false};
        visit = &seen;
        // A timer without a window: the system gives it an id and delivers it to this thread's
        // queue, ten times a second, whichever loop is running.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, ActOnChooser);
        const std::string chosen =
            dlg.ChooseSaveFile("交接文档保存为", start, "交接文档.html", pattern);
        ::KillTimer(nullptr, timer);
        // Cleared only after the timer has been stopped, since a tick would still read it.
        visit = nullptr;
        ASSERT_TRUE(seen.found) << "no chooser titled 交接文档保存为 opened";
        EXPECT_EQ(seen.shown, L"交接文档.html");
        // Compared as paths and not as strings, with the folder included: the name alone would not
        // show where the chooser opened.
        EXPECT_EQ(std::filesystem::path(Wide(chosen)), folder / c.chosen);
    }
    std::filesystem::remove_all(folder);
}

// A list's columns are as wide as their texts when rows arrive (so a long difference or a
// deep folder is not cut to "..."), and a width the person dragged stays while the rows do.
TEST_F(Win32BackendTest, ListColumnsFitTheirTextsUntilDragged) {
    constexpr int kList = 1401;
    DialogTemplate t;
    t.id = 905;
    t.caption = "列表";
    t.width = 200;
    t.height = 120;
    t.Add(ControlKind::ListView, kList, "", {5, 5, 190, 90}, 0, {"站点", "说明"});
    t.Add(ControlKind::PushButton, platform::IDCANCEL, "关闭", {145, 100, 50, 14});
    Dialog dlg(t);
    dlg.Create();
    HWND list = Ctl(dlg, kList);
    ASSERT_NE(list, nullptr);
    const std::string longText = "现场\\二号楼\\地下一层\\消防控制室旁的配电间（东侧）";
    // The list is empty, so row 0 and then row 1 are new: setting the row just behind the last one
    // appends it.
    dlg.ListSetRow(kList, 0, {longText, "无法读取"});
    dlg.ListSetRow(kList, 1, {"一号楼", ""});
    const std::wstring wide = Wide(longText);
    // The list measures the text in its own font and without the margins of a cell, so the column
    // must be at least this wide.
    const int textWidth = static_cast<int>(
        ::SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
    EXPECT_GE(::SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), textWidth);
    RECT client{};
    ::GetClientRect(list, &client);
    const auto first = ::SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0);
    // With both columns the client width is filled, even though the texts of the second one are
    // short.
    EXPECT_GE(first + ::SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), client.right - client.left)
        << "the last column reaches the list's edge";

    ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, 40);  // dragged narrow
    // The new text is in the second column of a row that exists, yet any change of a row could set
    // off the fitting again. The first column must keep its 40 pixels, far less than its text
    // needs.
    dlg.ListSetRow(kList, 1, {"一号楼", "未写入过"});
    EXPECT_EQ(::SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 40);
    dlg.EndDialog(platform::IDCANCEL);
}

// A list shows every row and cell the dialog holds and its selection, whether rows come a
// few at a time or a thousand at once (drawn again once they are in).
TEST_F(Win32BackendTest, ListRowsSetAtOnceOrOneByOneShowEveryCellAndTheSelection) {
    constexpr int kList = 1402;
    DialogTemplate t;
    t.id = 906;
    t.caption = "列表";
    t.width = 200;
    t.height = 120;
    t.Add(ControlKind::ListView, kList, "", {5, 5, 190, 90}, 0, {"防区", "名称", "类型"});
    t.Add(ControlKind::PushButton, platform::IDCANCEL, "关闭", {145, 100, 50, 14});
    Dialog dlg(t);
    dlg.Create();
    HWND list = Ctl(dlg, kList);
    ASSERT_NE(list, nullptr);
    // Rows numbered from 1 with names counted from 0, so rows(3, "东门") starts with {"1", "东门0",
    // ""}.
    auto rows = [](int n, const std::string& name) {
        std::vector<std::vector<std::string>> r;
        for (int i = 0; i < n; ++i) r.push_back({std::to_string(i + 1), name + std::to_string(i), ""});
        return r;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The steps work on one list, each on what the step before it left. Three rows remain before
    // "one more", so row 3 is new; the selection made earlier includes rows that "most of them
    // gone" takes away.
    const Step steps[] = {
        {"a thousand at once", [&] { dlg.ListSetRows(kList, rows(1024, "前门")); }},
        {"a few cells changed", [&] { dlg.ListSetRow(kList, 7, {"8", "后门", "火警"}); }},
        {"rows selected", [&] { dlg.ListSetSelection(kList, {0, 7, 1023}); }},
        {"most of them gone", [&] { dlg.ListSetRows(kList, rows(3, "东门")); }},
        {"one more", [&] { dlg.ListSetRow(kList, 3, {"4", "", "盗警"}); }},
        {"none", [&] { dlg.ListClear(kList); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // What should be seen is read from the dialog after each step, not written into the table.
        // The test is that window and dialog agree, row by row and cell by cell.
        std::vector<std::vector<std::string>> want(static_cast<size_t>(dlg.ListRowCount(kList)));
        for (size_t row = 0; row < want.size(); ++row) {
            for (int col = 0; col < 3; ++col)
                want[row].push_back(dlg.ListCell(kList, static_cast<int>(row), col));
        }
        std::vector<std::vector<std::string>> shown;
        std::vector<int> selected;
        const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            std::vector<std::string>& cells = shown.emplace_back();
            for (int col = 0; col < 3; ++col) {
                wchar_t text[128] = {};
                // For this message the row goes in wParam, the column in iSubItem, and the text is
                // written into the buffer named here, cut to cchTextMax.
                LVITEMW get{};
                get.iSubItem = col;
                get.pszText = text;
                get.cchTextMax = 128;
                ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                               reinterpret_cast<LPARAM>(&get));
                cells.push_back(Utf8(text));
            }
            if (::SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED))
                selected.push_back(row);
        }
        EXPECT_EQ(shown, want);
        EXPECT_EQ(selected, dlg.ListSelection(kList));
        // With no rows there is nothing to change, and setting row 0 would add one.
        if (count > 0) {
            // Drawn, then a cell changed: the list draws its changes again.
            ::UpdateWindow(list);
            // The step's name is new to the cell each time, so the text really changes.
            // UpdateWindow has left nothing to draw, hence a waiting update region can only come
            // from this change; a list whose drawing was still switched off after a bulk change
            // would have none.
            dlg.ListSetRow(kList, 0, {"1", std::string(step.what), ""});
            EXPECT_TRUE(::GetUpdateRect(list, nullptr, FALSE)) << "the list was left undrawn";
        }
    }
    dlg.EndDialog(platform::IDCANCEL);
}

TEST_F(Win32BackendTest, ResizedWindowMovesControlsByTheirAnchors) {
    WorkDialog dlg;
    dlg.Create();
    HWND wnd = backend_->WindowOf(dlg);
    EXPECT_NE(::GetWindowLongW(wnd, GWL_STYLE) & WS_THICKFRAME, 0);  // it may be resized
    TestDialog fixed;
    fixed.Create();
    // The template of TestDialog anchors nothing, so its window has no sizing border.
    EXPECT_EQ(::GetWindowLongW(backend_->WindowOf(fixed), GWL_STYLE) & WS_THICKFRAME, 0);

    const int ids[] = {kWideEdit, kRightButton, kCornerButton, kFixedEdit, kProgress};
    std::map<int, RECT> before;
    // Noted before the window grows. The expected values are differences from these, so they hold
    // for any font.
    for (int id : ids) before[id] = ClientRectOf(Ctl(dlg, id));
    const RECT frame = WindowRectOf(wnd);
    const int dx = 80, dy = 40;
    ::SetWindowPos(wnd, nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER);
    // left and top are how far the control moved, width and height how much it grew. Stretching
    // shows in the width alone, keeping to an edge in the position alone.
    struct Case {
        int id;
        int left, top, width, height;  // what each edge gained, in pixels
    };
    const Case cases[] = {
        {kWideEdit, 0, 0, dx, 0},       // stretches with the window
        {kRightButton, dx, 0, 0, 0},    // keeps by the right edge
        {kCornerButton, dx, dy, 0, 0},  // keeps by the bottom right corner
        {kFixedEdit, 0, 0, 0, 0},       // stays where the template puts it
        {kProgress, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const RECT was = before[c.id];
        const RECT now = ClientRectOf(Ctl(dlg, c.id));
        EXPECT_EQ(now.left - was.left, c.left);
        EXPECT_EQ(now.top - was.top, c.top);
        EXPECT_EQ((now.right - now.left) - (was.right - was.left), c.width);
        EXPECT_EQ((now.bottom - now.top) - (was.bottom - was.top), c.height);
    }

    // Never smaller than the template: a smaller size gives the template's, and the
    // controls go back where it puts them.
    ::SetWindowPos(wnd, nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER);
    // 60 by 40 was asked for, but the window must come back to the frame it opened with, so the
    // size has a lower bound even when a program sets it.
    const RECT smallest = WindowRectOf(wnd);
    EXPECT_EQ(smallest.right - smallest.left, frame.right - frame.left);
    EXPECT_EQ(smallest.bottom - smallest.top, frame.bottom - frame.top);
    for (int id : ids) {
        SCOPED_TRACE(id);
        const RECT now = ClientRectOf(Ctl(dlg, id));
        EXPECT_EQ(now.left, before[id].left);
        EXPECT_EQ(now.right, before[id].right);
    }
}

TEST_F(Win32BackendTest, WindowLargerThanTheScreenScrollsToTheFocusedControl) {
    // Far larger than any screen the tests run on.
    static const DialogTemplate huge = [] {
        DialogTemplate d;
        d.id = 902;
        d.caption = "大窗口";
        // In dialog units: with a base of 7 by 16 this is 5250 by 4000 pixels.
        d.width = 3000;
        d.height = 2000;
        d.Add(ControlKind::Edit, 1201, "", {10, 10, 60, 12});
        d.Add(ControlKind::Edit, 1202, "", {2900, 1950, 60, 12});
        return d;
    }();
    Dialog dlg(huge);
    dlg.Create();
    HWND wnd = backend_->WindowOf(dlg);
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const RECT frame = WindowRectOf(wnd);
    EXPECT_LE(frame.right - frame.left, area.right - area.left);
    EXPECT_LE(frame.bottom - frame.top, area.bottom - area.top);
    const LONG style = ::GetWindowLongW(wnd, GWL_STYLE);
    EXPECT_NE(style & WS_VSCROLL, 0);
    EXPECT_NE(style & WS_HSCROLL, 0);

    RECT client{};
    ::GetClientRect(wnd, &client);
    // The far corner first, then the near one: each focus change has to scroll, once to the end of
    // the page and once back.
    for (int id : {1202, 1201}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(dlg.SetFocus(id));
        EXPECT_EQ(::GetFocus(), Ctl(dlg, id));
        const RECT r = ClientRectOf(Ctl(dlg, id));
        // The client area was measured with the scroll bars in place, so lying inside it means
        // that no bar covers the control.
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, client.right);
        EXPECT_LE(r.bottom, client.bottom);
    }
}

// A window taller and wider than the work areas the tests give it: edits in its corners,
// an editable combo bottom left and a button top right, in the order Tab takes.
constexpr int kTopLeftEdit = 1301, kTopRightButton = 1302, kBottomLeftCombo = 1303,
              kBottomRightEdit = 1304;

// Only the order of the calls sets the order of Tab: from the button it goes to the combo, and
// back from the first edit it comes round to the last one.
const DialogTemplate& ScrollTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = 903;
        d.caption = "滚动窗口";
        d.width = 300;
        d.height = 300;
        d.Add(ControlKind::Edit, kTopLeftEdit, "", {10, 10, 60, 12});
        d.Add(ControlKind::PushButton, kTopRightButton, "浏览", {230, 10, 60, 14});
        d.Add(ControlKind::ComboBox, kBottomLeftCombo, "", {10, 280, 60, 60}, platform::kDropDown,
              {"05", "10"});
        d.Add(ControlKind::Edit, kBottomRightEdit, "", {230, 280, 60, 12});
        return d;
    }();
    return t;
}

SIZE SizeOf(const RECT& r) { return {r.right - r.left, r.bottom - r.top}; }

// True only if the whole control is inside the client area. It takes a direct child of wnd, since
// ClientRectOf measures from the parent.
bool Shows(HWND wnd, HWND control) {
    RECT client{};
    ::GetClientRect(wnd, &client);
    const RECT r = ClientRectOf(control);
    return r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom;
}

void ScrollHome(HWND wnd) {
    ::SendMessageW(wnd, WM_VSCROLL, SB_TOP, 0);
    ::SendMessageW(wnd, WM_HSCROLL, SB_TOP, 0);
}

class ScrollingWindowTest : public Win32BackendTest {
  protected:
    // The frame of the scroll template where nothing limits it.
    SIZE WholeFrame() {
        // Call it before Open, which gives the backend a limited work area. The dialog closes at
        // the end of this function, so only the size may be kept.
        Dialog whole(ScrollTemplate());
        whole.Create();
        return SizeOf(WindowRectOf(backend_->WindowOf(whole)));
    }
    // Opens dlg in a work area of the given size.
    HWND Open(Dialog& dlg, SIZE area) {
        // The work area comes first because the size and the bars are decided when the window is
        // made.
        backend_->SetWorkArea({0, 0, area.cx, area.cy});
        dlg.Create();
        return backend_->WindowOf(dlg);
    }
};

TEST_F(ScrollingWindowTest, ScrollsOnlyTheWayTheWorkAreaIsShortOf) {
    const SIZE whole = WholeFrame();
    const int bar = ::GetSystemMetrics(SM_CXVSCROLL), barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    struct Case {
        const char* what;
        SIZE area;
        bool vertical, horizontal;
        SIZE frame;  // the window's size
    };
    // With a whole frame of 500 by 600 and bars of 17 pixels, "short" gives 550 by 500: the
    // vertical bar makes the window 517 wide, which still fits. "Short, no room" gives 500 by 500:
    // the bar has to take its 17 pixels from the page, which is then too narrow as well, so both
    // bars appear.
    const Case cases[] = {
        {"fits", {whole.cx, whole.cy}, false, false, whole},
        // The room of the vertical bar is taken from the width the area has to spare.
        {"short", {whole.cx + 50, whole.cy - 100}, true, false, {whole.cx + bar, whole.cy - 100}},
        {"narrow",
         {whole.cx - 100, whole.cy + 50},
         false,
         true,
         {whole.cx - 100, whole.cy + barHeight}},
        // No room for the bar: it needs the other bar too.
        {"short, no room", {whole.cx, whole.cy - 100}, true, true, {whole.cx, whole.cy - 100}},
        {"both", {whole.cx - 100, whole.cy - 100}, true, true, {whole.cx - 100, whole.cy - 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog dlg(ScrollTemplate());
        HWND wnd = Open(dlg, c.area);
        const LONG style = ::GetWindowLongW(wnd, GWL_STYLE);
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.vertical);
        EXPECT_EQ((style & WS_HSCROLL) != 0, c.horizontal);
        const SIZE frame = SizeOf(WindowRectOf(wnd));
        EXPECT_EQ(frame.cx, c.frame.cx);
        EXPECT_EQ(frame.cy, c.frame.cy);
        // Every control can be scrolled to: the bars' ranges cover the whole page.
        for (int id : {kTopLeftEdit, kBottomRightEdit}) {
            // The two edits stand in opposite corners of the page. If both can be brought wholly
            // into sight, the scroll ranges reach both ends in both directions.
            ASSERT_TRUE(dlg.SetFocus(id));
            EXPECT_TRUE(Shows(wnd, Ctl(dlg, id))) << id;
        }
    }
}

TEST_F(ScrollingWindowTest, WheelScrollsDownAndUpTheTiltedWheelAndShiftSideways) {
    const SIZE whole = WholeFrame();
    struct Case {
        const char* what;
        SIZE area;
        UINT message;
        WORD keys;
        // Signed: -120 is the wheel turned one notch towards the user. It travels in the high word
        // of wParam, there as 65416, and has to be read back as a signed number.
        short delta;
        int dx, dy;  // the sign of the content's move
    };
    const SIZE both{whole.cx - 100, whole.cy - 100};
    // Room to spare in height, so there is no vertical bar and the plain wheel has only the
    // sideways direction left.
    const SIZE narrow{whole.cx - 100, whole.cy + 50};
    const Case cases[] = {
        {"wheel towards the user", both, WM_MOUSEWHEEL, 0, -WHEEL_DELTA, 0, -1},
        {"shift and wheel", both, WM_MOUSEWHEEL, MK_SHIFT, -WHEEL_DELTA, -1, 0},
        {"tilt right", both, WM_MOUSEHWHEEL, 0, WHEEL_DELTA, -1, 0},
        {"wheel where only sideways scrolls", narrow, WM_MOUSEWHEEL, 0, -WHEEL_DELTA, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog dlg(ScrollTemplate());
        HWND wnd = Open(dlg, c.area);
        HWND edit = Ctl(dlg, kTopLeftEdit);
        // Starts at the top left end, from where the content can only move up or left, so each
        // case has room to move the way it expects.
        ScrollHome(wnd);
        const RECT before = ClientRectOf(edit);
        ::SendMessageW(wnd, c.message, MAKEWPARAM(c.keys, static_cast<WORD>(c.delta)), 0);
        const RECT after = ClientRectOf(edit);
        // Only the direction is compared: how far one notch scrolls is a setting of the system.
        const auto sign = [](LONG v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
        EXPECT_EQ(sign(after.left - before.left), c.dx);
        EXPECT_EQ(sign(after.top - before.top), c.dy);
        // Turned back, the content comes back.
        ::SendMessageW(wnd, c.message, MAKEWPARAM(c.keys, static_cast<WORD>(-c.delta)), 0);
        // The way back has to be exactly as long as the way there, or the page would creep as the
        // wheel is turned to and fro.
        EXPECT_EQ(ClientRectOf(edit).left, before.left);
        EXPECT_EQ(ClientRectOf(edit).top, before.top);
    }
}

TEST_F(ScrollingWindowTest, ControlTakingTheFocusComesIntoSightHoweverItCame) {
    const SIZE whole = WholeFrame();
    Dialog dlg(ScrollTemplate());
    HWND wnd = Open(dlg, {whole.cx - 100, whole.cy - 100});
    // Hands the message to PreTranslate as the loop does before it dispatches. Tab is handled
    // there, so a key sent straight to the control would not move the focus.
    auto key = [&](WPARAM vk, bool shift) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        // The state of Shift is read from the thread's keyboard table and not from the message, so
        // it is written there; 0x80 is the bit for a key held down.
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        MSG msg{::GetFocus(), WM_KEYDOWN, vk, 1, 0, {}};
        EXPECT_TRUE(backend_->PreTranslate(msg));
        // Released again at once, otherwise the next Tab would still go backwards.
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
    };
    // The edit inside the combo, which takes the focus when a person clicks there. It is not a
    // control of the template, so scrolling has to bring its combo into sight.
    HWND comboField = ::GetWindow(Ctl(dlg, kBottomLeftCombo), GW_CHILD);
    ASSERT_NE(comboField, nullptr);
    struct Case {
        const char* how;
        std::function<void()> move;
        int lands;  // the control that then has the focus
    };
    const Case cases[] = {
        {"the program", [&] { ::SetFocus(Ctl(dlg, kBottomRightEdit)); }, kBottomRightEdit},
        {"the dialog", [&] { dlg.SetFocus(kTopRightButton); }, kTopRightButton},
        {"Shift+Tab from the first",
         [&] {
             ::SetFocus(Ctl(dlg, kTopLeftEdit));
             // Only after the focus is set, because taking the focus may itself scroll. From here
             // the control the key leads to is out of sight.
             ScrollHome(wnd);
             key(VK_TAB, true);
         },
         kBottomRightEdit},
        {"Tab from the button",
         [&] {
             ::SetFocus(Ctl(dlg, kTopRightButton));
             ScrollHome(wnd);
             key(VK_TAB, false);
         },
         kBottomLeftCombo},
        {"a click into the combo's field",
         [&] {
             ::SetFocus(Ctl(dlg, kTopLeftEdit));
             ScrollHome(wnd);
             ::SetFocus(comboField);
         },
         kBottomLeftCombo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ScrollHome(wnd);
        c.move();
        HWND control = Ctl(dlg, c.lands);
        HWND focus = ::GetFocus();
        // An editable combo passes the focus on to its inner edit, so a child of the control
        // counts as well.
        EXPECT_TRUE(focus == control || ::IsChild(control, focus));
        EXPECT_TRUE(Shows(wnd, control));
    }
}

TEST_F(Win32BackendTest, OnlyTheApplicationsWindowCanBeMinimisedOrMaximised) {
    // A copy of the resizable template that differs in id and minimizeBox only, so the two boxes
    // and the taskbar style can only come from that flag.
    static const DialogTemplate application = [] {
        DialogTemplate d = WorkTemplate();
        d.id = 904;
        d.minimizeBox = true;
        return d;
    }();
    struct Case {
        const char* what;
        const DialogTemplate& tmpl;
        // style lists bits that must be set, noStyle bits that must not be; a bit in neither is
        // left unchecked.
        LONG style, noStyle;
        LONG exStyle;
    };
    const Case cases[] = {
        {"the application's window, resizable", application,
         WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME, 0, WS_EX_APPWINDOW},
        {"a resizable editor", WorkTemplate(), WS_THICKFRAME, WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0},
        {"a fixed dialog", TestTemplate(), 0, WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog dlg(c.tmpl);
        dlg.Create();
        HWND wnd = backend_->WindowOf(dlg);
        const LONG style = ::GetWindowLongW(wnd, GWL_STYLE);
        EXPECT_EQ(style & c.style, c.style);
        EXPECT_EQ(style & c.noStyle, 0);
        // Compared for equality in both directions: the application's window must have the style
        // that puts it on the taskbar, and the editors and dialogs must not.
        EXPECT_EQ(::GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_APPWINDOW, c.exStyle);
    }
}

}  // namespace
