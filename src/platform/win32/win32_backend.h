#pragma once
// The Win32 backend: each dialog template becomes a window of real Win32 controls whose
// state mirrors the dialog's, message boxes are MessageBoxW, and the event loop is the
// thread's message queue (window timers, socket notifications as window messages), so
// timers and sockets keep working inside every modal loop, the system's own included.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/backend.h"
#include "platform/system/event_loop.h"
#include "platform/win32/win32_api.h"

namespace platform {

class Dialog;
class Win32DialogView;

// The application's icon at size x size pixels: the icon resource number given (when
// the program has it), else the program's first icon, else the system's default one.
HICON AppIcon(int size, int resourceNumber = 0);

// Where tests and tools drop screenshots: $PANELCFG_SCREENSHOT_DIR, else "screenshots"
// under the current directory. The directory is created when missing.
std::string ScreenshotDir();

class Win32EventLoop : public EventLoop {
  public:
    Win32EventLoop();
    ~Win32EventLoop() override;
    Win32EventLoop(const Win32EventLoop&) = delete;
    Win32EventLoop& operator=(const Win32EventLoop&) = delete;

    int64_t NowMs() const override;
    void SetTimer(const void* owner, int id, unsigned periodMs,
                  std::function<void()> onTick) override;
    void KillTimer(const void* owner, int id) override;
    void KillTimers(const void* owner) override;
    bool HasTimer(const void* owner, int id) const override;
    // Sockets report through the message queue; any other descriptor is taken for a C
    // runtime descriptor of a serial line, whose input queue is looked at every few ms.
    void WatchReadable(int fd, std::function<void()> onReadable) override;
    void Unwatch(int fd) override;

    // Period of a running timer, or -1 when none is set under (owner, id).
    int TimerPeriod(const void* owner, int id) const;
    // Runs fn on this thread from the message queue, inside whichever message loop runs
    // then (a modal dialog's, a message box's).
    void Post(std::function<void()> fn);
    // Dispatches the thread's messages until done() holds or timeoutMs of real time pass;
    // false on timeout.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs);
    // The hidden window that receives the loop's messages.
    HWND Window() const { return wnd_; }

  private:
    using Key = std::pair<const void*, int>;
    using Callback = std::shared_ptr<std::function<void()>>;
    struct Timer {
        UINT_PTR number = 0;
        unsigned period = 0;
        Callback onTick;
    };
    struct Watch {
        bool socket = false;
        Callback onReadable;
    };
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Fire(UINT_PTR number);
    void Readable(int fd);
    void PollLines();
    void RunPosted();
    void UpdateLinePoll();

    HWND wnd_ = nullptr;
    int64_t base_ = 0;
    UINT_PTR nextNumber_;
    std::map<Key, Timer> timers_;
    std::map<UINT_PTR, Key> byNumber_;
    std::map<int, Watch> watches_;
    std::deque<std::function<void()>> posted_;
};

class Win32Backend : public Backend {
  public:
    Win32Backend();
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    EventLoop& Loop() override { return loop_; }
    // Makes the window of t in the loop's idle time, a slice at a time, for the next
    // dialog of t; and again once that dialog has taken it.
    void PrepareWindow(const DialogTemplate& t) override;
    // Whether windows asked for are still being made ahead.
    bool Preparing() const;
    Win32EventLoop& WinLoop() { return loop_; }
    int RunModal(Dialog& dlg) override;
    void Show(Dialog& dlg) override;
    void Forget(Dialog& dlg) override;
    void MessageBox(Dialog* owner, const std::string& text) override;
    bool AskYesNo(Dialog* owner, const std::string& text) override;
    bool HasChoosers() const override { return true; }
    std::string ChooseFolder(Dialog* owner, const std::string& title,
                             const std::string& startDir) override;
    std::string ChooseFile(Dialog* owner, const std::string& title, const std::string& startDir,
                           const std::string& pattern) override;
    std::string ChooseSaveFile(Dialog* owner, const std::string& title, const std::string& startDir,
                               const std::string& suggestedName,
                               const std::string& pattern) override;
    // A message box whose buttons read "保存", "不保存" and "取消" (IDYES, IDNO, IDCANCEL).
    SaveAnswer AskSaveChanges(Dialog* owner, const std::string& text) override;
    // Presses the button the close box would: "否", "取消" or OK.
    void CloseMessageBox(Dialog* owner) override;

    // The window showing dlg, or nullptr when it has none.
    HWND WindowOf(const Dialog& dlg) const;
    // The window of control id of dlg (nullptr when missing).
    HWND ControlOf(const Dialog& dlg, int id) const;

    // A message of the thread's loop, offered first to the dialogs: Enter and Esc as the
    // dialog rules them, Tab and the arrow keys between controls. True when it was used.
    bool PreTranslate(MSG& msg);

    // --- for tests and screenshots -------------------------------------------------------
    // Copies dlg's window as the screen shows it, frame and caption included, into a PNG
    // file (showing the dialog first if it has no window). Creates the file's directory
    // when missing.
    bool SaveScreenshot(Dialog& dlg, const std::string& pngPath);
    // One sentence per layout fault of dlg's window: texts wider or taller than their
    // control, overlapping controls, controls outside the dialog. Empty for a tidy dialog.
    std::vector<std::string> LayoutProblems(Dialog& dlg);

    // Every message box shown so far, in order, and every yes/no question.
    const std::vector<std::string>& Messages() const { return messages_; }
    const std::vector<std::string>& Questions() const { return questions_; }
    const std::vector<std::string>& SaveQuestions() const { return saveQuestions_; }
    // Called from inside each message box's and question's modal loop once the box is up,
    // with the box's window; the hook may press a button (PressBoxButton). When
    // autoAcceptMessages is set, a box the hook leaves open is answered with its default
    // button: OK, "否" for a question, "保存" for whether to save.
    std::function<void(HWND box, const std::string& text)> onMessageBox;
    bool autoAcceptMessages = false;
    // Called from inside each modal dialog's loop once it runs (tests act on it here).
    std::function<void(Dialog&)> onModalShown;
    // When set, answers the folder (folder = true) and file choosers in place of the
    // person, who then sees no chooser; an empty answer cancels.
    std::function<std::string(bool folder, const std::string& title)> chooserAnswer;
    // The room windows made from now on are fitted into, in screen pixels, in place of the
    // work area of their monitor (a screen of another size, with its taskbar).
    void SetWorkArea(const RECT& area) { workArea_ = area; }
    // Presses button (IDOK, IDYES, IDNO, IDCANCEL) of a message box.
    static bool PressBoxButton(HWND box, int button);

  private:
    Win32DialogView* Existing(const Dialog& dlg) const;
    Win32DialogView* Make(Dialog& dlg);
    Win32DialogView* Shown(Dialog& dlg);
    Win32DialogView* ViewOfWindow(HWND wnd) const;
    HWND TopWindow() const;
    int Box(Dialog* owner, const std::string& text, UINT type);
    // The window a chooser opens over; keeps the owner's view alive while it is open.
    HWND ChooserOwner(Dialog* owner) const;
    std::string PickFile(Dialog* owner, const std::string& title, const std::string& startDir,
                         const std::string& pattern, const std::string& suggestedName, bool save);
    static LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam);

    // The window made ahead of the next dialog of a template, or made first at the click
    // when none is ready; a window that was given to a dialog is never given to another.
    struct Ahead {
        const DialogTemplate* tmpl;
        Win32DialogView* view = nullptr;  // being made, or made
        bool ready = false;               // every control made
    };
    // A ready window of t fitted into the work area windows are made for now, taken from
    // those made ahead (another is made in its stead); nullptr when there is none.
    Win32DialogView* TakeAhead(const DialogTemplate& t);
    void MakeAhead();
    void KeepMakingAhead();

    Win32EventLoop loop_;
    std::vector<Ahead> ahead_;
    std::map<const Dialog*, Win32DialogView*> views_;
    std::vector<Win32DialogView*> modal_;  // innermost last
    std::vector<std::string> messages_;
    std::vector<std::string> questions_;
    std::vector<std::string> saveQuestions_;
    HWND boxWindow_ = nullptr;  // the message box being shown
    const Dialog* boxOwner_ = nullptr;  // and the dialog it was opened for
    std::optional<RECT> workArea_;
    UINT boxType_ = 0;
};

}  // namespace platform
