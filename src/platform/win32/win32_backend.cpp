#include "platform/win32/win32_backend.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/dialog/dialog.h"
#include "platform/win32/win32_dialog_view.h"
#include "platform/win32/win32_text.h"

// The choosers: the common dialogs and the shell's folder picker.
#include <commdlg.h>
#include <objbase.h>
#include <shobjidl.h>

namespace platform {

using win32::Utf8;
using win32::Wide;

namespace {
constexpr const char* kMessageCaption = "配置工具";
constexpr const wchar_t kMessageButton[] = L"确定";
constexpr const wchar_t kYesButton[] = L"是";
constexpr const wchar_t kNoButton[] = L"否";
constexpr const wchar_t kSaveButton[] = L"保存";
constexpr const wchar_t kDiscardButton[] = L"不保存";
constexpr const wchar_t kCancelButton[] = L"取消";

// The box type that asks whether to save: its yes, no and cancel buttons are relabelled.
constexpr UINT kSaveBox = MB_YESNOCANCEL;

UINT BoxKind(UINT type) { return type & MB_TYPEMASK; }

// A filter of the file chooser from a pattern such as "语音文件 (*.wav);;所有文件 (*)":
// each entry shows as written and offers the names its parenthesised patterns match (or
// the entry itself when it has none), as pairs of NUL-ended strings.
std::wstring FileFilter(const std::string& pattern) {
    std::wstring filter;
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find(";;", start);
        if (end == std::string::npos) end = pattern.size();
        const std::string entry = pattern.substr(start, end - start);
        start = end + 2;
        if (entry.empty()) continue;
        std::string globs = entry;
        const size_t open = entry.rfind('(');
        if (open != std::string::npos && entry.back() == ')')
            globs = entry.substr(open + 1, entry.size() - open - 2);
        std::replace(globs.begin(), globs.end(), ' ', ';');
        filter += Wide(entry);
        filter += L'\0';
        filter += Wide(globs);
        filter += L'\0';
    }
    if (filter.empty()) filter = std::wstring(L"*.*\0*.*\0", 8);
    filter += L'\0';
    return filter;
}

// The extension the first entry of a pattern offers ("报告 (*.txt)" gives "txt"), which a
// name typed without one is given; empty where it offers no single extension.
std::wstring DefaultExtension(const std::string& pattern) {
    const size_t star = pattern.find("*.");
    if (star == std::string::npos) return {};
    const size_t end = pattern.find_first_of(" ;)", star + 2);
    const std::string ext =
        pattern.substr(star + 2, end == std::string::npos ? end : end - star - 2);
    if (ext.empty() || ext.find_first_of("*?") != std::string::npos) return {};
    return Wide(ext);
}

// The shell's folder picker, opening at startDir; empty when the person cancels.
std::string PickFolder(HWND owner, const std::string& title, const std::string& startDir) {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::string chosen;
    IFileOpenDialog* dialog = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog)))) {
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                           FOS_NOCHANGEDIR);
        dialog->SetTitle(Wide(title).c_str());
        IShellItem* start = nullptr;
        if (!startDir.empty() &&
            SUCCEEDED(::SHCreateItemFromParsingName(Wide(startDir).c_str(), nullptr,
                                                    IID_IShellItem,
                                                    reinterpret_cast<void**>(&start)))) {
            dialog->SetFolder(start);
            start->Release();
        }
        IShellItem* result = nullptr;
        if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&result))) {
            PWSTR path = nullptr;
            if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                chosen = Utf8(path);
                ::CoTaskMemFree(path);
            }
            result->Release();
        }
        dialog->Release();
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return chosen;
}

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
    loop_.KillTimers(this);
    for (Ahead& a : ahead_) delete a.view;
    ahead_.clear();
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
    Win32DialogView* view = TakeAhead(dlg.Template());
    if (view) {
        view->Adopt(dlg, TopWindow());
    } else {
        view = new Win32DialogView(dlg, TopWindow(), workArea_ ? &*workArea_ : nullptr);
    }
    views_[&dlg] = view;
    dlg.AttachView(view);
    return view;
}

namespace {
// A slice of making a window ahead: short enough that a click meanwhile is not kept
// waiting, and the loop's timer comes only when nothing else is waiting.
constexpr int kAheadSliceMs = 15;
constexpr int kAheadTimer = 1;
constexpr unsigned kAheadPeriodMs = 1;
}  // namespace

void Win32Backend::PrepareWindow(const DialogTemplate& t) {
    for (const Ahead& a : ahead_) {
        if (a.tmpl == &t) return;
    }
    ahead_.push_back({&t});
    KeepMakingAhead();
}

bool Win32Backend::Preparing() const {
    return std::any_of(ahead_.begin(), ahead_.end(), [](const Ahead& a) { return !a.ready; });
}

void Win32Backend::KeepMakingAhead() {
    if (Preparing() && !loop_.HasTimer(this, kAheadTimer))
        loop_.SetTimer(this, kAheadTimer, kAheadPeriodMs, [this] { MakeAhead(); });
}

void Win32Backend::MakeAhead() {
    auto it = std::find_if(ahead_.begin(), ahead_.end(), [](const Ahead& a) { return !a.ready; });
    if (it == ahead_.end()) {
        loop_.KillTimer(this, kAheadTimer);
        return;
    }
    if (!it->view) it->view = new Win32DialogView(*it->tmpl, workArea_ ? &*workArea_ : nullptr);
    it->ready = it->view->MakeControls(kAheadSliceMs);
}

Win32DialogView* Win32Backend::TakeAhead(const DialogTemplate& t) {
    auto it =
        std::find_if(ahead_.begin(), ahead_.end(), [&](const Ahead& a) { return a.tmpl == &t; });
    if (it == ahead_.end() || !it->view) return nullptr;
    Win32DialogView* view = std::exchange(it->view, nullptr);
    it->ready = false;
    KeepMakingAhead();
    // Made for a screen of another size: of no use.
    if (!view->MadeFor(workArea_)) {
        delete view;
        return nullptr;
    }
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
    // Ctrl+S presses the dialog's save button (the editors'), wherever the focus is.
    if (msg.message == WM_KEYDOWN && msg.wParam == 'S' && ::GetKeyState(VK_CONTROL) < 0 &&
        ::GetKeyState(VK_MENU) >= 0 && ::GetKeyState(VK_SHIFT) >= 0) {
        if (view->SaveKey()) return true;
    }
    return ::IsDialogMessageW(root, &msg) != FALSE;
}

namespace {

// A box of a short text is made as narrow as the text, and its caption then shows as
// "配…": it is widened to hold the caption beside the frame's icon and close box, what it
// holds moved along so it stays centred.
void WidenForCaption(HWND box) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
    wchar_t caption[128] = {};
    const int length = ::GetWindowTextW(box, caption, static_cast<int>(std::size(caption)));
    HFONT font = ::CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = ::GetDC(box);
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE text{};
    ::GetTextExtentPoint32W(dc, caption, length, &text);
    ::SelectObject(dc, old);
    ::ReleaseDC(box, dc);
    ::DeleteObject(font);
    const int needed = static_cast<int>(text.cx) + ::GetSystemMetrics(SM_CXSMICON) +
                       3 * ::GetSystemMetrics(SM_CXSIZE) + 4 * ::GetSystemMetrics(SM_CXFRAME) +
                       2 * ::GetSystemMetrics(SM_CXPADDEDBORDER);
    RECT r{};
    ::GetWindowRect(box, &r);
    const int grow = needed - static_cast<int>(r.right - r.left);
    if (grow <= 0) return;
    ::SetWindowPos(box, nullptr, r.left - grow / 2, r.top, needed, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT c{};
        ::GetWindowRect(child, &c);
        ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&c), 2);
        ::SetWindowPos(child, nullptr, c.left + grow / 2, c.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace

LRESULT CALLBACK Win32Backend::BoxHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && boxing && !boxing->boxWindow_) {
        HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t name[16] = {};
        ::GetClassNameW(box, name, 16);
        if (::lstrcmpW(name, L"#32770") == 0) {
            boxing->boxWindow_ = box;
            // The buttons speak the tool's language, whatever the system's is.
            if (BoxKind(boxing->boxType_) == kSaveBox) {
                ::SetDlgItemTextW(box, IDYES, kSaveButton);
                ::SetDlgItemTextW(box, IDNO, kDiscardButton);
                ::SetDlgItemTextW(box, IDCANCEL, kCancelButton);
            } else {
                ::SetDlgItemTextW(box, 1, kMessageButton);
                ::SetDlgItemTextW(box, IDYES, kYesButton);
                ::SetDlgItemTextW(box, IDNO, kNoButton);
            }
            WidenForCaption(box);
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
    const Dialog* outerOwner = boxOwner_;
    boxing = this;
    boxWindow_ = nullptr;
    boxType_ = type;
    boxOwner_ = owner;
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, &BoxHook, nullptr, ::GetCurrentThreadId());
    // Runs inside the box's own loop, which starts once the box is up.
    loop_.Post([this, text, type] {
        HWND box = boxWindow_;
        if (!box || boxType_ != type) return;
        if (onMessageBox) onMessageBox(box, text);
        if (autoAcceptMessages && ::IsWindow(box) && box == boxWindow_) {
            const UINT kind = BoxKind(type);
            PressBoxButton(box, kind == MB_YESNO ? IDNO : kind == kSaveBox ? IDYES : 1);
        }
    });
    std::optional<Win32DialogView::BusyScope> busy;
    if (ownerView) busy.emplace(*ownerView);  // the owner must outlive the box's loop
    const int answer = ::MessageBoxW(ownerWnd, Wide(text).c_str(), Wide(kMessageCaption).c_str(),
                                     type | MB_SETFOREGROUND | (ownerWnd ? 0 : MB_TASKMODAL));
    if (hook) ::UnhookWindowsHookEx(hook);
    boxing = outerBoxing;
    boxWindow_ = outerBox;
    boxType_ = outerType;
    boxOwner_ = outerOwner;
    return answer;
}

void Win32Backend::CloseMessageBox(Dialog* owner) {
    if (!boxWindow_ || boxOwner_ != owner || !::IsWindow(boxWindow_)) return;
    const UINT kind = BoxKind(boxType_);
    PressBoxButton(boxWindow_, kind == MB_YESNO ? IDNO : kind == kSaveBox ? IDCANCEL : 1);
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

SaveAnswer Win32Backend::AskSaveChanges(Dialog* owner, const std::string& text) {
    saveQuestions_.push_back(text);
    // Enter keeps the work by saving it; Esc and the close box go back to it.
    switch (Box(owner, text, kSaveBox | MB_DEFBUTTON1)) {
        case IDYES:
            return SaveAnswer::Save;
        case IDNO:
            return SaveAnswer::Discard;
        default:
            return SaveAnswer::Cancel;
    }
}

HWND Win32Backend::ChooserOwner(Dialog* owner) const {
    Win32DialogView* ownerView = owner ? Existing(*owner) : nullptr;
    return ownerView && ::IsWindowVisible(ownerView->Window()) ? ownerView->Window()
                                                               : TopWindow();
}

std::string Win32Backend::ChooseFolder(Dialog* owner, const std::string& title,
                                       const std::string& startDir) {
    if (chooserAnswer) return chooserAnswer(true, title);
    Win32DialogView* ownerView = owner ? Existing(*owner) : nullptr;
    std::optional<Win32DialogView::BusyScope> busy;
    if (ownerView) busy.emplace(*ownerView);  // the owner must outlive the chooser's loop
    return PickFolder(ChooserOwner(owner), title, startDir);
}

std::string Win32Backend::ChooseFile(Dialog* owner, const std::string& title,
                                     const std::string& startDir, const std::string& pattern) {
    if (chooserAnswer) return chooserAnswer(false, title);
    return PickFile(owner, title, startDir, pattern, "", false);
}

std::string Win32Backend::ChooseSaveFile(Dialog* owner, const std::string& title,
                                         const std::string& startDir,
                                         const std::string& suggestedName,
                                         const std::string& pattern) {
    if (chooserAnswer) return chooserAnswer(false, title);
    return PickFile(owner, title, startDir, pattern, suggestedName, true);
}

// The system's file chooser, to open an existing file or to name one to save (which asks
// before an existing file is replaced, and adds the first pattern's extension to a name
// typed without one).
std::string Win32Backend::PickFile(Dialog* owner, const std::string& title,
                                   const std::string& startDir, const std::string& pattern,
                                   const std::string& suggestedName, bool save) {
    Win32DialogView* ownerView = owner ? Existing(*owner) : nullptr;
    std::optional<Win32DialogView::BusyScope> busy;
    if (ownerView) busy.emplace(*ownerView);  // the owner must outlive the chooser's loop
    const std::wstring filter = FileFilter(pattern);
    const std::wstring wideTitle = Wide(title);
    const std::wstring initial = Wide(startDir);
    const std::wstring extension = DefaultExtension(pattern);
    std::wstring path = Wide(suggestedName);
    path.resize(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ChooserOwner(owner);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
    ofn.lpstrTitle = wideTitle.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    if (!(save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn))) return {};
    path.resize(std::wcslen(path.c_str()));
    return Utf8(path);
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
