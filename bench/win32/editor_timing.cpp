// How long a person waits under the Win32 backend: from an editor's button in the main
// window to the editor on the screen, and from a device chosen in 终端设备 to its zones
// shown. A measurement, not a test: it prints each figure beside its goal and fails only
// when an editor does not open at all. scripts/test-windows.sh runs it under Wine, alone
// after the suites, in the Chinese prefix, whose UI font is the larger one.
//
// The main window has the editors' windows made while the installer looks at it; the
// program waits as long as that takes (and says how long) before its first click, and
// again before each click, as a person reading the window does. It also says how long
// 终端设备 takes when it is clicked before its window was made ahead.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "editors/device_zone_editor_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/win32/win32_backend.h"  // first: it tames <windows.h> for the rest
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Win32Backend;

constexpr double kEditorGoalS = 0.3;
constexpr double kSwitchGoalS = 0.1;
// Longer than any making ahead has taken: past it the figures are of a window made at
// the click, and say so.
constexpr int kAheadWaitMs = 20000;
constexpr int kSkipped = 77;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

const char* Verdict(double seconds, double goal) { return seconds <= goal ? "within" : "OVER"; }

class Session {
  public:
    Session() : dir_("timing") {
        dir_.Enter();  // the main window makes its image in the current directory
        backend_.autoAcceptMessages = true;
        platform::InstallBackend(&backend_);
        main_ = std::make_unique<app::MainWindow>();
        main_->Create();
    }
    ~Session() {
        main_.reset();
        platform::InstallBackend(nullptr);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool HasWindow() const { return backend_.WindowOf(*main_) != nullptr; }

    // Runs the loop until the windows asked for ahead are made; the seconds it took.
    double WaitForAhead() {
        const Clock::time_point start = Clock::now();
        backend_.WinLoop().RunUntil([&] { return !backend_.Preparing(); }, kAheadWaitMs);
        return Seconds(Clock::now() - start);
    }

    // Clicks button of the main window as a person does and returns the seconds until the
    // editor it opens is on the screen, painted (negative when none opened); then runs
    // inside(editor) and closes it.
    double OpenEditor(int button, const std::function<void(platform::Dialog&)>& inside = {}) {
        HWND wnd = backend_.WindowOf(*main_);
        HWND control = backend_.ControlOf(*main_, button);
        Clock::time_point shown{};
        bool opened = false;
        backend_.onModalShown = [&](platform::Dialog& dlg) {
            // On the screen: every control painted, not only the window.
            HWND editor = backend_.WindowOf(dlg);
            ::RedrawWindow(editor, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            shown = Clock::now();
            opened = ::IsWindowVisible(editor) != FALSE;
            if (inside) inside(dlg);
            dlg.EndDialog(platform::IDCANCEL);
        };
        const Clock::time_point start = Clock::now();
        ::SendMessageW(wnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(control));
        backend_.onModalShown = nullptr;
        return opened ? Seconds(shown - start) : -1;
    }

    Win32Backend& Backend() { return backend_; }

  private:
    testsupport::TempDir dir_;
    Win32Backend backend_;
    std::unique_ptr<app::MainWindow> main_;
};

struct Editor {
    int button;
    const char* name;
};
constexpr Editor kEditors[] = {{app::mainwin::kZdsbButton, "终端设备"},
                               {app::mainwin::kKeypadButton, "键盘配置及分区分配"},
                               {app::mainwin::kTelButton, "电话设置"},
                               {app::mainwin::kPrintButton, "打印参数"},
                               {app::mainwin::kSystemButton, "系统设置"},
                               {app::mainwin::kZoneGridButton, "防区总表"},
                               {app::mainwin::kCheckButton, "配置检查"}};

// The slowest of a few device switches in 终端设备, as the list reports a person's pick;
// negative when the editor did not open.
double SlowestSwitch(Session& session, size_t& switches) {
    namespace ids = editors::device_zone_ids;
    std::vector<double> taken;
    const double opened =
        session.OpenEditor(app::mainwin::kZdsbButton, [&](platform::Dialog& editor) {
            HWND wnd = session.Backend().WindowOf(editor);
            HWND combo = session.Backend().ControlOf(editor, ids::kDeviceList);
            const int devices = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
            if (devices < 2) return;
            for (int device : {1, 2, devices / 2, devices - 1, 0}) {
                const Clock::time_point start = Clock::now();
                // As the list does when a person picks an item: the choice, then the news.
                ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(device), 0);
                ::SendMessageW(wnd, WM_COMMAND, MAKEWPARAM(ids::kDeviceList, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(combo));
                ::RedrawWindow(wnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                taken.push_back(Seconds(Clock::now() - start));
            }
        });
    switches = taken.size();
    if (opened < 0 || taken.empty()) return -1;
    return *std::max_element(taken.begin(), taken.end());
}

}  // namespace

int main() {
    HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    if (!probe) {
        std::printf("editor timing: skipped, no window can be made here (run under xvfb-run)\n");
        return kSkipped;
    }
    ::DestroyWindow(probe);
    std::printf(
        "editor timing: goals %.1f s from an editor's button to the editor on the "
        "screen, %.1f s from a device chosen to its zones shown\n",
        kEditorGoalS, kSwitchGoalS);
    bool allOpened = true;
    {
        // Clicked at once, before its window is made ahead: what a person who clicks in
        // the first second after the window appears waits.
        Session early;
        if (!early.HasWindow()) {
            std::printf("editor timing: the main window did not open\n");
            return 1;
        }
        const double cold = early.OpenEditor(kEditors[0].button);
        allOpened = allOpened && cold >= 0;
        std::printf("%s: appears in %.3f s when clicked before its window is made ahead\n",
                    kEditors[0].name, cold);
    }
    Session session;
    const double ahead = session.WaitForAhead();
    std::printf("editor windows: made ahead in %.3f s while the main window waits\n", ahead);
    for (const Editor& e : kEditors) {
        // The first opening pays for what the process loads once (fonts, classes); a person
        // pays for it too, so it is the one that counts, and the second is shown.
        const double first = session.OpenEditor(e.button);
        session.WaitForAhead();
        const double again = session.OpenEditor(e.button);
        session.WaitForAhead();
        allOpened = allOpened && first >= 0 && again >= 0;
        std::printf("%s: appears in %.3f s (again %.3f s; goal %.1f s: %s)\n", e.name, first, again,
                    kEditorGoalS, Verdict(std::max(first, again), kEditorGoalS));
    }
    size_t switches = 0;
    const double slowest = SlowestSwitch(session, switches);
    allOpened = allOpened && slowest >= 0;
    std::printf(
        "终端设备: switching device takes at most %.3f s over %zu switches (goal %.1f s: %s)\n",
        slowest, switches, kSwitchGoalS, Verdict(slowest, kSwitchGoalS));
    if (!allOpened) std::printf("editor timing: an editor did not open (figures of -1 above)\n");
    return allOpened ? 0 : 1;
}
