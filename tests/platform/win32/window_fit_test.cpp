// The tool's windows on the screens people run it on, at the scale the prefix was set to
// and in the UI font of the system the prefix stands for (at_dpi.sh: an English one, or a
// Chinese one whose UI font is a CJK font with its taller lines): each fits its work area,
// or scrolls one way only, and opens with its buttons in sight.

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/apply_template_dialog.h"
#include "app/compare_dialog.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "editors/device_zone_editor.h"
#include "editors/device_zone_editor_ids.h"
#include "editors/keypad_editor.h"
#include "editors/keypad_editor_ids.h"
#include "editors/phone_report_editor.h"
#include "editors/phone_report_editor_ids.h"
#include "editors/printer_editor.h"
#include "editors/printer_editor_ids.h"
#include "editors/system_editor.h"
#include "editors/system_editor_ids.h"
#include "app/consistency_list.h"
#include "app/consistency_list_ids.h"
#include "app/site_overview.h"
#include "app/site_overview_ids.h"
#include "app/zone_grid.h"
#include "app/zone_grid_ids.h"
#include "platform/dialog/dialog.h"
#include "platform/win32/win32_backend.h"  // first: it tames <windows.h> for the rest
#include "support/status_samples.h"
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

// The UI font the windows are laid out in: its name, its line height, and whether it
// draws Chinese.
struct UiFont {
    std::string face;
    int lineHeight = 0;
    bool drawsChinese = false;
};

UiFont FontOf(HFONT font) {
    UiFont out;
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    out.lineHeight = static_cast<int>(metrics.tmHeight);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    for (const wchar_t* c = face; *c; ++c) out.face += *c < 0x80 ? static_cast<char>(*c) : '?';
    WORD glyphs[2] = {};
    const wchar_t chinese[] = L"\u4e3b\u673a";  // 主机
    ::GetGlyphIndicesW(dc, chinese, 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    out.drawsChinese = glyphs[0] != 0xFFFF && glyphs[1] != 0xFFFF;
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return out;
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
        // The run says which system's UI font it set up; a font the prefix did not take
        // fails rather than passes in the other font's metrics.
        const char* wantedFont = std::getenv("PANELCFG_TEST_UI_FONT");
        chineseFont_ = wantedFont && std::string(wantedFont) == "cjk";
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
        const UiFont font = FontOf(reinterpret_cast<HFONT>(::SendMessageW(
            backend_->ControlOf(dlg, *shown.begin()), WM_GETFONT, 0, 0)));
        RECT frame{};
        ::GetWindowRect(wnd, &frame);
        SCOPED_TRACE("in " + font.face + " with " + std::to_string(font.lineHeight) +
                     " px lines, the window is " + std::to_string(frame.right - frame.left) +
                     " x " + std::to_string(frame.bottom - frame.top));
        if (chineseFont_) {
            EXPECT_TRUE(font.drawsChinese) << "the prefix's UI font draws no Chinese";
            // A CJK UI font at 9 pt has lines of 16 px (the system's own) or 17 px (the
            // one Wine finds) at 100 %; the Western one has 13.
            EXPECT_GE(font.lineHeight, ::MulDiv(16, screen_->dpi, 96))
                << "the prefix's UI font has the Western font's lines";
        }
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
    bool chineseFont_ = false;
    testsupport::TempDir dir_{"fit"};
    std::unique_ptr<Win32Backend> backend_;
};

TEST_F(WindowFitTest, MainWindowFitsWithItsWriteButtonsInSight) {
    using namespace app::mainwin;
    app::MainWindow main;
    ExpectFitsWithInSight(main, {kWriteNamesButton, kWriteSelectedButton, kWriteAllButton,
                                 kWriteBootButton, kWriteVoiceButton, kStatusEdit});
    // 状态指示 holds the longest statuses whole, in its own font, within its margins.
    HWND status = backend_->ControlOf(main, kStatusEdit);
    RECT client{};
    ::GetClientRect(status, &client);
    const auto margins = static_cast<DWORD>(::SendMessageW(status, EM_GETMARGINS, 0, 0));
    const int room =
        static_cast<int>(client.right - client.left) - LOWORD(margins) - HIWORD(margins);
    HDC dc = ::GetDC(status);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(status, WM_GETFONT, 0, 0)));
    for (const std::string& text : testsupport::LongestStatuses()) {
        const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                                 static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(length), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                              length);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, wide.c_str(), length, &size);
        EXPECT_LE(size.cx, room) << text;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(status, dc);
}

TEST_F(WindowFitTest, ZoneEditorOpensWithItsSaveButtonInSight) {
    namespace ids = editors::device_zone_ids;
    editors::DeviceZoneEditor editor;
    ExpectFitsWithInSight(editor, {ids::kSaveButton, ids::kDeviceList});
}

TEST_F(WindowFitTest, KeypadEditorOpensWithItsSaveButtonInSight) {
    editors::KeypadEditor editor;
    ExpectFitsWithInSight(editor, {editors::keypad_ids::kSave});
}

TEST_F(WindowFitTest, PhoneEditorOpensWithItsSaveButtonInSight) {
    editors::PhoneReportEditor editor;
    ExpectFitsWithInSight(editor, {editors::phone_report_ids::kSave});
}

TEST_F(WindowFitTest, PrinterEditorOpensWithItsSaveButtonInSight) {
    editors::PrinterEditor editor;
    ExpectFitsWithInSight(editor, {editors::printer_ids::kSave});
}

TEST_F(WindowFitTest, SystemEditorOpensWithItsSaveButtonInSight) {
    editors::SystemEditor editor;
    ExpectFitsWithInSight(editor, {editors::system_ids::kSave});
}

// The overview's list gives up rows rather than push its buttons out of the window.
TEST_F(WindowFitTest, SiteOverviewOpensWithEveryButtonInSight) {
    using namespace app::overview_ids;
    testsupport::TempDir root{"overview"};
    app::SiteOverview overview(root.Path().string(), 1, "");
    ExpectFitsWithInSight(
        overview, {kOpenButton, kWriteButton, kStopButton, kParallelEdit, kApplyTemplateButton,
                   platform::IDCANCEL, kChooseButton, kRefreshButton, kSiteList});
}

TEST_F(WindowFitTest, CompareOpensWithEveryButtonInSight) {
    using namespace app::compare_ids;
    app::CompareDialog compare("PanelCfgV20.pel", "", ".");
    ExpectFitsWithInSight(compare,
                          {kFactoryButton, kTickSelectedButton, kTickItemButton, kTickAllButton,
                           kTickNoneButton, kCopyButton, platform::IDCANCEL});
}

TEST_F(WindowFitTest, ApplyTemplateOpensWithEveryButtonInSight) {
    using namespace app::apply_template_ids;
    testsupport::TempDir root{"apply"};
    app::ApplyTemplateDialog apply({}, root.Path().string());
    ExpectFitsWithInSight(apply, {kChooseButton, kAllItemsButton, kPreviewButton, kApplyButton,
                                  kSiteList, platform::IDCANCEL});
}

// The grid gives up rows rather than its fields and buttons.
TEST_F(WindowFitTest, ZoneGridOpensWithItsFieldsAndButtonsInSight) {
    using namespace app::zone_grid_ids;
    app::ZoneGrid grid;
    ExpectFitsWithInSight(grid, {kSaveButton, kCopyButton, kTypeBox, LinkPropertyBox(kLinks - 1),
                                 kSearchEdit, kLinkFilter, platform::IDCANCEL, kGrid});
}

TEST_F(WindowFitTest, ConsistencyListOpensWithItsButtonsInSight) {
    using namespace app::consistency_ids;
    app::ConsistencyList list(true, nullptr, nullptr);
    ExpectFitsWithInSight(list, {kGoButton, kRecheckButton, kWriteAnywayButton,
                                 platform::IDCANCEL, kFindingList});
}

}  // namespace
