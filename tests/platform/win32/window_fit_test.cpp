// The tool's main window and its zone editor on the screens people run it on, at the scale
// the prefix was set to (at_dpi.sh): each fits its work area, or scrolls one way only,
// and opens with its write buttons and its save button in sight.

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "editors/device_zone_editor.h"
#include "editors/device_zone_editor_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/win32/win32_backend.h"  // first: it tames <windows.h> for the rest
#include "support/temp_dir.h"

namespace {

using platform::Win32Backend;

// The work area of the screen each scale is offered on, less a taskbar of 40 px grown
// with the scale: 1366 x 768 at 100 % and 125 %, 1920 x 1080 at 150 %.
struct Screen {
    int dpi;
    SIZE area;
};
constexpr Screen kScreens[] = {{96, {1366, 728}}, {120, {1366, 718}}, {144, {1920, 1020}}};

int ScreenDpi() {
    HDC dc = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(nullptr, dc);
    return dpi;
}

RECT InParent(HWND control) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class WindowFitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       nullptr, nullptr);
        if (!probe) GTEST_SKIP() << "no window can be made here (run under xvfb-run)";
        ::DestroyWindow(probe);
        const int dpi = ScreenDpi();
        if (const char* wanted = std::getenv("PANELCFG_TEST_DPI")) {
            ASSERT_EQ(dpi, std::atoi(wanted)) << "the prefix did not take the DPI it was given";
        }
        for (const Screen& s : kScreens) {
            if (s.dpi == dpi) screen_ = &s;
        }
        if (!screen_) GTEST_SKIP() << "no screen of the tool's runs at " << dpi << " dpi";
        dir_.Enter();  // the main window makes its image in the current directory
        backend_ = std::make_unique<Win32Backend>();
        backend_->autoAcceptMessages = true;
        backend_->SetWorkArea({0, 0, screen_->area.cx, screen_->area.cy});
        platform::InstallBackend(backend_.get());
    }
    void TearDown() override {
        platform::InstallBackend(nullptr);
        backend_.reset();
    }

    // Fits the work area, scrolls one way at most (none at 100 %), and opens with every
    // control of shown in sight.
    void ExpectFitsWithInSight(platform::Dialog& dlg, std::initializer_list<int> shown) {
        dlg.Create();
        HWND wnd = backend_->WindowOf(dlg);
        ASSERT_NE(wnd, nullptr);
        RECT frame{};
        ::GetWindowRect(wnd, &frame);
        EXPECT_LE(frame.right - frame.left, screen_->area.cx);
        EXPECT_LE(frame.bottom - frame.top, screen_->area.cy);
        const LONG style = ::GetWindowLongW(wnd, GWL_STYLE);
        const bool vertical = style & WS_VSCROLL, horizontal = style & WS_HSCROLL;
        EXPECT_FALSE(vertical && horizontal) << "it scrolls both ways";
        if (screen_->dpi == 96) {
            EXPECT_FALSE(vertical || horizontal) << "it scrolls at 100 %";
        }
        RECT client{};
        ::GetClientRect(wnd, &client);
        for (int id : shown) {
            SCOPED_TRACE(id);
            const RECT r = InParent(backend_->ControlOf(dlg, id));
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, client.right);
            EXPECT_LE(r.bottom, client.bottom);
        }
        for (const std::string& problem : backend_->LayoutProblems(dlg)) {
            // Texts are measured in whatever font the prefix has; where they lie is ours.
            EXPECT_EQ(problem.find("lies outside"), std::string::npos) << problem;
            EXPECT_EQ(problem.find("overlap"), std::string::npos) << problem;
        }
    }

    const Screen* screen_ = nullptr;
    testsupport::TempDir dir_{"fit"};
    std::unique_ptr<Win32Backend> backend_;
};

TEST_F(WindowFitTest, MainWindowFitsWithItsWriteButtonsInSight) {
    using namespace app::mainwin;
    app::MainWindow main;
    ExpectFitsWithInSight(main, {kWriteNamesButton, kWriteSelectedButton, kWriteAllButton,
                                 kWriteBootButton, kWriteVoiceButton, kStatusEdit});
}

TEST_F(WindowFitTest, ZoneEditorOpensWithItsSaveButtonInSight) {
    namespace ids = editors::device_zone_ids;
    editors::DeviceZoneEditor editor;
    ExpectFitsWithInSight(editor, {ids::kSaveButton, ids::kDeviceList});
}

}  // namespace
