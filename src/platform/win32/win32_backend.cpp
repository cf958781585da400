#include "platform/win32/win32_backend.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/dialog.h"
#include "platform/win32/win32_dialog_view.h"
#include "platform/win32/win32_text.h"

namespace platform {

using win32::Wide;

namespace {
constexpr const char* kMessageCaption = "配置工具";
constexpr const wchar_t kMessageButton[] = L"确定";
constexpr const wchar_t kYesButton[] = L"是";
constexpr const wchar_t kNoButton[] = L"否";

// The backend whose message box is being made, for the hook that sees it appear.
Win32Backend* boxing = nullptr;

BOOL CALLBACK FirstIconGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    *reinterpret_cast<LPWSTR*>(found) = name;
    return FALSE;
}
}  // namespace

HICON AppIcon(int size, int resourceNumber) {
    HINSTANCE self = ::GetModuleHandleW(nullptr);
    HICON icon = nullptr;
    if (resourceNumber > 0) {
        icon = static_cast<HICON>(::LoadImageW(self, MAKEINTRESOURCEW(resourceNumber), IMAGE_ICON,
                                               size, size, LR_DEFAULTCOLOR));
    }
    if (!icon) {
        // The program's first icon is the one the shell shows for it.
        LPWSTR first = nullptr;
        ::EnumResourceNamesW(self, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, &FirstIconGroup,
                             reinterpret_cast<LONG_PTR>(&first));
        if (first) {
            icon = static_cast<HICON>(
                ::LoadImageW(self, first, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        }
    }
    if (!icon) {
        icon = static_cast<HICON>(::LoadImageW(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */,
                                               IMAGE_ICON, size, size, LR_SHARED));
        // Shared icons are the system's: the copy is ours to destroy.
        if (icon) icon = ::CopyIcon(icon);
    }
    return icon;
}

std::string ScreenshotDir() {
    namespace fs = std::filesystem;
    const char* env = std::getenv("PANELCFG_SCREENSHOT_DIR");
    fs::path dir = env && *env ? fs::path(env) : fs::current_path() / "screenshots";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir.string();
}

Win32Backend::Win32Backend() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);
}

// The view stops talking to its dialog at once; the window itself goes later when a
// handler of this very window, or its modal loop, is still on the stack.
static void Release(Win32DialogView* view, Win32EventLoop& loop) {
    view->Detach();
    if (!view->Busy()) {
        delete view;
        return;
    }
    view->EndModal();
    struct Reaper {
        Win32DialogView* view;
        Win32EventLoop* loop;
        void operator()() const {
            if (view->Busy()) {
                loop->Post(*this);
            } else {
                delete view;
            }
        }
    };
    loop.Post(Reaper{view, &loop});
}

Win32Backend::~Win32Backend() {
    for (auto& [dlg, view] : views_) {
        view->Detach();
        delete view;
    }
    views_.clear();
    if (HasBackend() && &CurrentBackend() == this) InstallBackend(nullptr);
}

Win32DialogView* Win32Backend::Existing(const Dialog& dlg) const {
    auto it = views_.find(&dlg);
    return it == views_.end() ? nullptr : it->second;
}

Win32DialogView* Win32Backend::ViewOfWindow(HWND wnd) const {
    if (!wnd) return nullptr;
    for (const auto& [dlg, view] : views_) {
        if (view->Window() == wnd) return view;
    }
    return nullptr;
}

HWND Win32Backend::TopWindow() const {
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it) {
        if ((*it)->IsAttached() && ::IsWindowVisible((*it)->Window())) return (*it)->Window();
    }
    return nullptr;
}

Win32DialogView* Win32Backend::Make(Dialog& dlg) {
    if (Win32DialogView* view = Existing(dlg)) {
        view->SyncAll();
        return view;
    }
    auto* view = new Win32DialogView(dlg, TopWindow());
    views_[&dlg] = view;
    dlg.AttachView(view);
    return view;
}

Win32DialogView* Win32Backend::Shown(Dialog& dlg) {
    if (Win32DialogView* view = Existing(dlg)) return view;
    Show(dlg);
    return Existing(dlg);
}

int Win32Backend::RunModal(Dialog& dlg) {
    Win32DialogView* view = Make(dlg);
    dlg.InitDialog();
    if (!dlg.IsOpen()) return dlg.Result();
    bool quit = false;
    {
        Win32DialogView::BusyScope busy(*view);
        view->UpdateIcons();
        view->BeginModal();
        view->Show();
        modal_.push_back(view);
        loop_.Post([this, view] {
            const bool running = std::find(modal_.begin(), modal_.end(), view) != modal_.end();
            if (running && view->IsAttached() && onModalShown) onModalShown(*view->DialogShown());
        });
        MSG msg;
        // The dialog may go away inside its own loop: once the view is detached, the
        // dialog is not touched again.
        while (view->IsAttached() && dlg.IsOpen()) {
            const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0 || got == -1) {
                // The program is ending: the quit goes on to the loops further out.
                quit = true;
                if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (!PreTranslate(msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        modal_.erase(std::find(modal_.begin(), modal_.end(), view));
        if (view->IsAttached()) view->EndModal();
    }
    if (!view->IsAttached()) return platform::IDCANCEL;  // the dialog went away meanwhile
    if (quit && dlg.IsOpen()) dlg.EndDialog(platform::IDCANCEL);
    return dlg.Result();
}

void Win32Backend::Show(Dialog& dlg) {
    Win32DialogView* view = Make(dlg);
    dlg.InitDialog();
    if (!dlg.IsOpen() || !view->IsAttached()) return;
    view->UpdateIcons();
    view->Show();
}

void Win32Backend::Forget(Dialog& dlg) {
    auto it = views_.find(&dlg);
    if (it == views_.end()) return;
    Win32DialogView* view = it->second;
    views_.erase(it);
    Release(view, loop_);
}

bool Win32Backend::PreTranslate(MSG& msg) {
    if (!msg.hwnd) return false;
    HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    Win32DialogView* view = ViewOfWindow(root);
    if (!view || !view->IsAttached()) return false;
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) &&
        ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0 &&
        ::GetKeyState(VK_SHIFT) >= 0) {
        if (view->Key(msg.hwnd, msg.wParam)) return true;
    }
    return ::IsDialogMessageW(root, &msg) != FALSE;
}

LRESULT CALLBACK Win32Backend::BoxHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && boxing && !boxing->boxWindow_) {
        HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t name[16] = {};
        ::GetClassNameW(box, name, 16);
        if (::lstrcmpW(name, L"#32770") == 0) {
            boxing->boxWindow_ = box;
            // The buttons speak the tool's language, whatever the system's is.
            ::SetDlgItemTextW(box, 1, kMessageButton);
            ::SetDlgItemTextW(box, IDYES, kYesButton);
            ::SetDlgItemTextW(box, IDNO, kNoButton);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

bool Win32Backend::PressBoxButton(HWND box, int button) {
    HWND control = ::GetDlgItem(box, button);
    if (!control || !::IsWindowEnabled(control)) return false;
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(control));
    return true;
}

int Win32Backend::Box(Dialog* owner, const std::string& text, UINT type) {
    Win32DialogView* ownerView = owner ? Existing(*owner) : nullptr;
    HWND ownerWnd = ownerView && ::IsWindowVisible(ownerView->Window()) ? ownerView->Window()
                                                                        : TopWindow();
    // A box inside a box (a timer's message while a question is open) keeps the outer
    // box's record for when it returns.
    Win32Backend* outerBoxing = boxing;
    HWND outerBox = boxWindow_;
    const UINT outerType = boxType_;
    boxing = this;
    boxWindow_ = nullptr;
    boxType_ = type;
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, &BoxHook, nullptr, ::GetCurrentThreadId());
    // Runs inside the box's own loop, which starts once the box is up.
    loop_.Post([this, text, type] {
        HWND box = boxWindow_;
        if (!box || boxType_ != type) return;
        if (onMessageBox) onMessageBox(box, text);
        if (autoAcceptMessages && ::IsWindow(box) && box == boxWindow_)
            PressBoxButton(box, (type & MB_YESNO) ? IDNO : 1);
    });
    std::optional<Win32DialogView::BusyScope> busy;
    if (ownerView) busy.emplace(*ownerView);  // the owner must outlive the box's loop
    const int answer = ::MessageBoxW(ownerWnd, Wide(text).c_str(), Wide(kMessageCaption).c_str(),
                                     type | MB_SETFOREGROUND | (ownerWnd ? 0 : MB_TASKMODAL));
    if (hook) ::UnhookWindowsHookEx(hook);
    boxing = outerBoxing;
    boxWindow_ = outerBox;
    boxType_ = outerType;
    return answer;
}

void Win32Backend::MessageBox(Dialog* owner, const std::string& text) {
    messages_.push_back(text);
    Box(owner, text, MB_OK);
}

bool Win32Backend::AskYesNo(Dialog* owner, const std::string& text) {
    questions_.push_back(text);
    // The questions ask before something is given up: a stray Enter keeps it.
    return Box(owner, text, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

HWND Win32Backend::WindowOf(const Dialog& dlg) const {
    Win32DialogView* view = Existing(dlg);
    return view ? view->Window() : nullptr;
}

HWND Win32Backend::ControlOf(const Dialog& dlg, int id) const {
    Win32DialogView* view = Existing(dlg);
    return view ? view->ControlWindow(id) : nullptr;
}

}  // namespace platform
