#pragma once
// The windowed backend: each dialog template becomes a fixed-size QDialog whose widgets
// mirror the dialog's control state. A QApplication must exist before the backend is
// made; the backend sets the application's style, font and icon, and Qt's own texts to
// Chinese.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QIcon>
#include <QPointer>
#include <QSize>

#include "platform/dialog/backend.h"
#include "platform/system/event_loop.h"

class QApplication;
class QMessageBox;
class QObject;
class QWidget;

namespace platform {

class Dialog;
class QtDialogView;

// The application's icon, drawn in code: a shield carrying a small keypad.
// It holds a drawing for each of these sizes (pixels square), the sizes a desktop's icon
// theme asks for.
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
QIcon AppIcon();
// Writes the icon's drawing for size into a PNG file (for installing it into an icon
// theme); false when the file cannot be written.
bool SaveAppIconPng(int size, const std::string& path);

// The least width a message box takes so that its title shows whole in its frame.
int MessageBoxTitleWidth(const QWidget& box);

// Installs Qt's own Chinese texts (qtbase_zh_CN from Qt's translations folder) into the
// application, once. False when there is no application or the catalogue is not installed
// (Debian: qt6-translations-l10n); Qt's texts stay English then.
bool InstallQtTranslations();

// Where tests and tools drop screenshots: $PANELCFG_SCREENSHOT_DIR, else "screenshots"
// under the current directory. The directory is created when missing.
std::string ScreenshotDir();

// The process's QApplication, made on first use for tests and tools that have none.
// Without a display it selects the offscreen platform.
QApplication& EnsureQtApplication();

class QtEventLoop : public EventLoop {
  public:
    QtEventLoop();
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    int64_t NowMs() const override;
    void SetTimer(const void* owner, int id, unsigned periodMs,
                  std::function<void()> onTick) override;
    void KillTimer(const void* owner, int id) override;
    void KillTimers(const void* owner) override;
    bool HasTimer(const void* owner, int id) const override;
    void WatchReadable(int fd, std::function<void()> onReadable) override;
    void Unwatch(int fd) override;

    // Period of a running timer, or -1 when none is set under (owner, id).
    int TimerPeriod(const void* owner, int id) const;

  private:
    using Key = std::pair<const void*, int>;
    using Callback = std::shared_ptr<std::function<void()>>;
    struct Timer;
    struct Watch;
    void Fire(const Key& key);
    void Readable(int fd);

    int64_t base_ = 0;
    std::unique_ptr<QObject> parent_;  // owns every QTimer and QSocketNotifier
    std::map<Key, std::unique_ptr<Timer>> timers_;
    std::map<int, std::unique_ptr<Watch>> watches_;
};

class QtBackend : public Backend {
  public:
    QtBackend();
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    EventLoop& Loop() override { return loop_; }
    QtEventLoop& QtLoop() { return loop_; }
    int RunModal(Dialog& dlg) override;
    void Show(Dialog& dlg) override;
    void Forget(Dialog& dlg) override;
    void MessageBox(Dialog* owner, const std::string& text) override;
    bool AskYesNo(Dialog* owner, const std::string& text) override;
    bool HasChoosers() const override { return true; }
    std::string ChooseFolder(Dialog* owner, const std::string& title,
                             const std::string& startDir) override;
    std::string ChooseNewFolder(Dialog* owner, const std::string& title,
                                const std::string& startDir) override;
    std::string ChooseFile(Dialog* owner, const std::string& title, const std::string& startDir,
                           const std::string& pattern) override;
    std::string ChooseSaveFile(Dialog* owner, const std::string& title, const std::string& startDir,
                               const std::string& suggestedName,
                               const std::string& pattern) override;
    SaveAnswer AskSaveChanges(Dialog* owner, const std::string& text) override;
    void CloseMessageBox(Dialog* owner) override;

    // The part of the screen windows are fitted into (the screen less its panels): a
    // window it cannot hold whole, title bar included, is made smaller and scrolls. By
    // default the primary screen's; the offscreen platform's made-up screen is none, so
    // there windows keep their size unless a work area is set here. An empty size: none.
    void SetWorkArea(const QSize& size);
    QSize WorkArea() const;

    // The window showing dlg, or nullptr when it has none.
    QWidget* ViewOf(const Dialog& dlg) const;
    // The widget for control id of dlg (nullptr when missing). Its object name is
    // "control<id>" as well.
    QWidget* WidgetOf(const Dialog& dlg, int id) const;

    // --- for tests and screenshots -------------------------------------------------------
    // Renders dlg's window, with a drawn caption bar, into a PNG file (showing the dialog
    // first if it has no window). Creates the file's directory when missing.
    bool SaveScreenshot(Dialog& dlg, const std::string& pngPath);
    // One sentence per layout fault of dlg's window: clipped texts, overlapping controls,
    // controls outside the dialog or their group box, characters the font cannot draw.
    // Empty for a tidy dialog. Shows the dialog first if it has no window.
    std::vector<std::string> LayoutProblems(Dialog& dlg);

    // Every message box shown so far, in order.
    const std::vector<std::string>& Messages() const { return messages_; }
    // Every yes/no question asked so far, in order.
    const std::vector<std::string>& Questions() const { return questions_; }
    // Every question whether to save changes asked so far, in order.
    const std::vector<std::string>& SaveQuestions() const { return saveQuestions_; }
    // Called from inside each message box's and each question's modal loop once it runs;
    // the hook may press a button. When autoAcceptMessages is set, a box the hook leaves
    // open is accepted, a yes/no question left open gets its default answer, "否", and a
    // question whether to save changes its default, "保存".
    std::function<void(QMessageBox&)> onMessageBox;
    bool autoAcceptMessages = false;
    // When set, answers the folder and file choosers in place of the system's chooser
    // (tests): folder is true for a folder chooser; the answer is the path picked, or
    // empty for a cancel.
    std::function<std::string(bool folder, const std::string& title)> chooserAnswer;
    // Called from inside each modal dialog's loop once it runs (tests act on it here).
    std::function<void(Dialog&)> onModalShown;

  private:
    QtDialogView* Existing(const Dialog& dlg) const;
    QtDialogView* Make(Dialog& dlg);
    QtDialogView* Shown(Dialog& dlg);
    // Runs box modally over its owner's window, the hook and autoAcceptMessages applied.
    void RunBox(QMessageBox& box, Dialog* owner, QtDialogView* ownerView);
    // A folder chooser over owner's window; a new folder's name may be typed when newName.
    std::string RunFolderChooser(Dialog* owner, const std::string& title,
                                 const std::string& startDir, bool newName);

    QtEventLoop loop_;
    std::map<const Dialog*, QtDialogView*> views_;
    // The windows whose modal runs are on the stack, innermost last.
    std::vector<QPointer<QtDialogView>> running_;
    // The message boxes whose loops are on the stack, innermost last, with their owners.
    std::vector<std::pair<const Dialog*, QPointer<QMessageBox>>> boxes_;
    std::vector<std::string> messages_;
    std::vector<std::string> questions_;
    std::vector<std::string> saveQuestions_;
    std::optional<QSize> workArea_;
};

}  // namespace platform
