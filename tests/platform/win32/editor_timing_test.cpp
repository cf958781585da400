// How long a person waits under the Win32 backend: from an editor's button in the main
// window to the editor on the screen, and from a device chosen in 终端设备 to its zones
// shown. A test of the backend's speed (label "timing"), run alone after the suites by
// scripts/test-windows.sh. The figures are printed against the goals (0.3 s and 0.1 s);
// the limits asserted are wider, for a machine busy with other work and for Wine, whose
// time to make a window varies from run to run, yet well below the 4 s and 1.7 s the
// backend once took under Wine.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "editors/device_zone_editor.h"
#include "editors/device_zone_editor_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/win32/win32_backend.h"  // first: it tames <windows.h> for the rest
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Win32Backend;

constexpr double kEditorGoalS = 0.3;
constexpr double kSwitchGoalS = 0.1;
constexpr double kEditorLimitS = 2.5;
constexpr double kSwitchLimitS = 0.5;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class EditorTimingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       nullptr, nullptr);
        if (!probe) GTEST_SKIP() << "no window can be made here (run under xvfb-run)";
        ::DestroyWindow(probe);
        dir_.Enter();  // the main window makes its image in the current directory
        backend_ = std::make_unique<Win32Backend>();
        backend_->autoAcceptMessages = true;
        platform::InstallBackend(backend_.get());
        main_ = std::make_unique<app::MainWindow>();
        main_->Create();
        ASSERT_NE(backend_->WindowOf(*main_), nullptr);
    }
    void TearDown() override {
        main_.reset();
        platform::InstallBackend(nullptr);
        backend_.reset();
    }

    // Clicks button of the main window as a person does and returns the seconds until
    // the editor it opens is on the screen, painted; then runs inside(editor) and closes it.
    double OpenEditor(int button, const std::function<void(platform::Dialog&)>& inside = {}) {
        HWND wnd = backend_->WindowOf(*main_);
        HWND control = backend_->ControlOf(*main_, button);
        Clock::time_point shown{};
        bool opened = false;
        backend_->onModalShown = [&](platform::Dialog& dlg) {
            // On the screen: every control painted, not only the window.
            HWND editor = backend_->WindowOf(dlg);
            ::RedrawWindow(editor, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            shown = Clock::now();
            opened = ::IsWindowVisible(editor) != FALSE;
            if (inside) inside(dlg);
            dlg.EndDialog(platform::IDCANCEL);
        };
        const Clock::time_point start = Clock::now();
        ::SendMessageW(wnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(control));
        backend_->onModalShown = nullptr;
        EXPECT_TRUE(opened) << "button " << button << " opened no editor on the screen";
        return Seconds(shown - start);
    }

    testsupport::TempDir dir_{"timing"};
    std::unique_ptr<Win32Backend> backend_;
    std::unique_ptr<app::MainWindow> main_;
};

TEST_F(EditorTimingTest, EveryEditorAppearsSoonAfterItsButton) {
    using namespace app::mainwin;
    const struct {
        int button;
        const char* name;
    } kEditors[] = {{kZdsbButton, "终端设备"},
                    {kKeypadButton, "键盘配置及分区分配"},
                    {kTelButton, "电话设置"},
                    {kPrintButton, "打印参数"},
                    {kSystemButton, "系统设置"}};
    for (const auto& e : kEditors) {
        SCOPED_TRACE(e.name);
        // The first opening pays for what the process loads once (fonts, classes); a
        // person pays for it too, so it is the one that counts, and the second is shown.
        const double first = OpenEditor(e.button);
        const double again = OpenEditor(e.button);
        std::printf("%s: appears in %.3f s (again %.3f s; goal %.1f s)\n", e.name, first, again,
                    kEditorGoalS);
        EXPECT_LE(first, kEditorLimitS);
    }
}

TEST_F(EditorTimingTest, SwitchingDeviceShowsItsZonesSoon) {
    namespace ids = editors::device_zone_ids;
    std::vector<double> switches;
    OpenEditor(app::mainwin::kZdsbButton, [&](platform::Dialog& editor) {
        HWND wnd = backend_->WindowOf(editor);
        HWND combo = backend_->ControlOf(editor, ids::kDeviceList);
        const int devices = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
        ASSERT_GT(devices, 1);
        for (int device : {1, 2, devices / 2, devices - 1, 0}) {
            const Clock::time_point start = Clock::now();
            // As the list does when a person picks an item: the choice, then the news.
            ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(device), 0);
            ::SendMessageW(wnd, WM_COMMAND, MAKEWPARAM(ids::kDeviceList, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(combo));
            ::RedrawWindow(wnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            switches.push_back(Seconds(Clock::now() - start));
            EXPECT_EQ(editor.GetCurSel(ids::kDeviceList), device);
        }
    });
    ASSERT_FALSE(switches.empty());
    const double slowest = *std::max_element(switches.begin(), switches.end());
    std::printf("终端设备: switching device takes at most %.3f s over %zu switches (goal %.1f s)\n",
                slowest, switches.size(), kSwitchGoalS);
    EXPECT_LE(slowest, kSwitchLimitS);
}

}  // namespace
