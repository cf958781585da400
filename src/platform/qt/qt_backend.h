#pragma once
// The windowed backend: each dialog template becomes a fixed-size QDialog whose widgets
// mirror the dialog's control state. Needs a QApplication made by the program before
// the backend is constructed.

#include <QIcon>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/event_loop.h"

class QSocketNotifier;
class QTimer;
class QWidget;

namespace platform {

class Dialog;
class QtDialogView;

// The application's icon, drawn in code: a shield carrying a small keypad.
QIcon AppIcon();

// Where tests and tools drop screenshots: $PANELCFG_SCREENSHOT_DIR, else "screenshots"
// under the current directory. The directory is created when missing.
std::string ScreenshotDir();

class QtEventLoop : public EventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;

    int64_t NowMs() const override;
    void SetTimer(const void* owner, int id, unsigned periodMs, std::function<void()> onTick) override;
    void KillTimer(const void* owner, int id) override;
    void KillTimers(const void* owner) override;
    bool HasTimer(const void* owner, int id) const override;
    void WatchReadable(int fd, std::function<void()> onReadable) override;
    void Unwatch(int fd) override;

    // Period of a running timer, or -1 when none is set under (owner, id).
    int TimerPeriod(const void* owner, int id) const;

private:
    using Key = std::pair<const void*, int>;
    struct Timer {
        QTimer* timer = nullptr;
        std::shared_ptr<std::function<void()>> onTick;
    };
    struct Watch {
        QSocketNotifier* notifier = nullptr;
        std::shared_ptr<std::function<void()>> onReadable;
    };
    std::map<Key, Timer> timers_;
    std::map<int, Watch> watches_;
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

    // The window showing dlg, or nullptr when it has none.
    QWidget* ViewOf(const Dialog& dlg) const;
    // The widget for control id of dlg (nullptr when missing); labels and group boxes,
    // which carry no number, are not reachable this way.
    QWidget* WidgetOf(const Dialog& dlg, int id) const;

    // --- for tests and screenshots -------------------------------------------------------
    // Renders dlg's window (showing it first if it has none) into a PNG file.
    bool SaveScreenshot(Dialog& dlg, const std::string& pngPath);
    // One sentence per layout fault of dlg's window: clipped texts, overlapping controls,
    // controls outside the dialog or their group box, characters the font cannot draw.
    // Empty for a tidy dialog.
    std::vector<std::string> LayoutProblems(Dialog& dlg);

private:
    QtDialogView* Ensure(Dialog& dlg);
    QtDialogView* Make(Dialog& dlg);

    QtEventLoop loop_;
    std::map<const Dialog*, QtDialogView*> views_;
};

}  // namespace platform
