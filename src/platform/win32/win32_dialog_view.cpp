#include "platform/win32/win32_dialog_view.h"

#include <algorithm>

#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_text.h"

namespace platform {

using win32::Utf8;
using win32::Wide;

namespace {

constexpr wchar_t kClassName[] = L"panelcfg.dialog";
constexpr UINT kDpiChangedMessage = 0x02E0;  // WM_DPICHANGED
constexpr int kIconDlu = 32;                 // the icon is 32 px at 96 dpi

// Calls that came with later versions of Windows, found at run time so that the program
// still starts where they are missing.
template <class F>
F User32(const char* name) {
    const FARPROC proc = ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

int SystemDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND wnd) {
    static const auto forWindow = User32<GetDpiForWindowFn>("GetDpiForWindow");
    if (forWindow) {
        if (const UINT dpi = forWindow(wnd)) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

// The system's UI font (the message font) at dpi.
HFONT MessageFont(int dpi) {
    static const auto forDpi = User32<SystemParametersInfoForDpiFn>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (forDpi &&
        forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
        return ::CreateFontIndirectW(&metrics.lfMessageFont);
    }
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }
    metrics.lfMessageFont.lfHeight = ::MulDiv(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
    return ::CreateFontIndirectW(&metrics.lfMessageFont);
}

void AdjustForDpi(RECT& r, DWORD style, DWORD exStyle, int dpi) {
    static const auto forDpi = User32<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    if (forDpi && forDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi))) return;
    ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
}

std::wstring WindowText(HWND w) {
    const int n = ::GetWindowTextLengthW(w);
    std::wstring text(static_cast<size_t>(std::max(n, 0)) + 1, L'\0');
    const int got = ::GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

std::wstring ComboItem(HWND combo, int index) {
    const LRESULT n = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == CB_ERR) return {};
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const LRESULT got = ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                       reinterpret_cast<LPARAM>(text.data()));
    text.resize(got == CB_ERR ? 0 : static_cast<size_t>(got));
    return text;
}

bool IsComboWindow(HWND w) {
    wchar_t name[32] = {};
    ::GetClassNameW(w, name, 32);
    return ::lstrcmpiW(name, L"ComboBox") == 0;
}

bool Resizable(const DialogTemplate& t) { return t.GrowsWide() || t.GrowsTall(); }

DWORD WindowStyle(const DialogTemplate& t) {
    // No WS_CLIPCHILDREN: group boxes leave their inside to be painted by the window.
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    if (t.minimizeBox) style |= WS_MINIMIZEBOX;
    if (Resizable(t)) style |= WS_THICKFRAME;
    return style;
}

// The work area of the monitor the window is on (the whole screen less the task bar).
RECT WorkArea(HWND wnd) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (::GetMonitorInfoW(::MonitorFromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &info))
        return info.rcWork;
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

constexpr wchar_t kPasswordBullet = 0x25CF;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

void RegisterClassOnce() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcW;  // replaced per window right after creation
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = kClassName;
        return ::RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

// Counts the view as setting its own controls for the lifetime of the scope: what the
// controls report meanwhile is an echo, not news.
class Syncing {
  public:
    explicit Syncing(int& count) : count_(count) { ++count_; }
    ~Syncing() { --count_; }
    Syncing(const Syncing&) = delete;
    Syncing& operator=(const Syncing&) = delete;

  private:
    int& count_;
};

}  // namespace

Win32DialogView::Win32DialogView(Dialog& dlg, HWND owner)
    : tmpl_(dlg.Template()), dlg_(&dlg), owner_(owner) {
    RegisterClassOnce();
    wnd_ = ::CreateWindowExW(kWindowExStyle, kClassName, Wide(dlg.Caption()).c_str(),
                             WindowStyle(tmpl_), CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    if (!wnd_) return;
    ::SetWindowLongPtrW(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(wnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));

    for (const ControlTemplate& t : tmpl_.controls) {
        HWND w = MakeControl(t);
        if (!w) continue;
        ::SetWindowSubclass(w, &ControlProc, 1, reinterpret_cast<DWORD_PTR>(this));
        if (t.id != kStaticId) byId_.emplace(t.id, w);  // a repeated number: the first one
        controls_.push_back({&t, w});
    }
    // Frames and labels go behind the controls they surround or name; the first group
    // (usually the outermost) ends up at the very back.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if (it->tmpl->kind == ControlKind::Static)
            ::SetWindowPos(it->wnd, HWND_BOTTOM, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if (it->tmpl->kind == ControlKind::GroupBox)
            ::SetWindowPos(it->wnd, HWND_BOTTOM, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    Layout(WindowDpi(wnd_));

    // Centred over the owner, or on the monitor's work area.
    RECT area{};
    if (owner_) {
        ::GetWindowRect(owner_, &area);
    } else {
        area = WorkArea(wnd_);
    }
    RECT own{};
    ::GetWindowRect(wnd_, &own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    const int x = std::max<int>(area.left, (area.left + area.right - w) / 2);
    const int y = std::max<int>(area.top, (area.top + area.bottom - h) / 2);
    ::SetWindowPos(wnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    UpdateIcons();
    SystemMenuChanged();
    SyncAll();
}

Win32DialogView::~Win32DialogView() {
    Detach();
    EndModal();
    if (wnd_) {
        ::SetWindowLongPtrW(wnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(wnd_);
    }
    if (font_) ::DeleteObject(font_);
    for (HICON icon : icons_) ::DestroyIcon(icon);
}

void Win32DialogView::Detach() {
    if (dlg_ && dlg_->View() == this) dlg_->AttachView(nullptr);
    dlg_ = nullptr;
}

HWND Win32DialogView::ControlWindow(int id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

const Win32DialogView::Control* Win32DialogView::Find(HWND w) const {
    for (const Control& c : controls_) {
        if (c.wnd == w) return &c;
    }
    return nullptr;
}

int Win32DialogView::ControlIdOf(HWND w) const {
    // An editable combo's field stands for the combo.
    for (; w && w != wnd_; w = ::GetParent(w)) {
        if (const Control* c = Find(w); c && c->tmpl->id != kStaticId) return c->tmpl->id;
    }
    return 0;
}

HWND Win32DialogView::MakeControl(const ControlTemplate& t) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    const wchar_t* cls = L"STATIC";
    std::wstring text = Wide(t.text);
    switch (t.kind) {
        case ControlKind::Static:
            style |= (t.style & kAlignRight)    ? SS_RIGHT
                     : (t.style & kAlignCenter) ? SS_CENTER
                                                : SS_LEFT;
            // One line, centred on its rectangle, so a label lines up with the edit
            // beside it; kMultiLine text wraps from the top.
            if (!(t.style & kMultiLine)) style |= SS_CENTERIMAGE;
            break;
        case ControlKind::GroupBox:
            cls = L"BUTTON";
            style |= BS_GROUPBOX;
            break;
        case ControlKind::PushButton:
            cls = L"BUTTON";
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        case ControlKind::DefPushButton:
            cls = L"BUTTON";
            style |= BS_DEFPUSHBUTTON | WS_TABSTOP;
            break;
        case ControlKind::CheckBox:
            // Not an automatic one: the dialog decides the state and the view shows it.
            cls = L"BUTTON";
            style |= BS_CHECKBOX | WS_TABSTOP;
            break;
        case ControlKind::RadioButton:
            cls = L"BUTTON";
            style |= BS_RADIOBUTTON | WS_TABSTOP;
            if (t.style & kGroupStart) style |= WS_GROUP;
            break;
        case ControlKind::Edit:
            // Digit-only edits are filtered by the dialog, which drops typed non-digits but
            // keeps what the edit already held.
            cls = L"EDIT";
            style |= ES_AUTOHSCROLL | WS_TABSTOP;
            exStyle |= WS_EX_CLIENTEDGE;
            if (t.style & kPassword) style |= ES_PASSWORD;
            if (t.style & kReadOnly) style |= ES_READONLY;
            text.clear();
            break;
        case ControlKind::ComboBox:
            // The dialog keeps sorted lists sorted itself: the control shows them in order.
            cls = L"COMBOBOX";
            style |= WS_VSCROLL | WS_TABSTOP |
                     ((t.style & kDropDown) ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST);
            text.clear();
            break;
        case ControlKind::Icon:
            style |= SS_ICON | SS_REALSIZECONTROL;
            text.clear();
            break;
        case ControlKind::ProgressBar:
            cls = PROGRESS_CLASSW;
            text.clear();
            break;
        case ControlKind::ListView:
            // The report form; the dialog sorts, so the control never does.
            cls = WC_LISTVIEWW;
            style |= LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP;
            exStyle |= WS_EX_CLIENTEDGE;
            text.clear();
            break;
    }
    const auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(t.id & 0xFFFF));
    HWND made = ::CreateWindowExW(exStyle, cls, text.c_str(), style, 0, 0, 0, 0, wnd_, menu,
                                  ::GetModuleHandleW(nullptr), nullptr);
    if (made && t.kind == ControlKind::ListView) AddListColumns(t, made);
    return made;
}

void Win32DialogView::AddListColumns(const ControlTemplate& t, HWND list) {
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                   LVS_EX_FULLROWSELECT);
    // Columns share the template's width until the installer drags them.
    const int width = static_cast<int>(DluToPx({0, 0, t.rect.w, 0}).right) /
                      std::max<int>(1, static_cast<int>(t.items.size()));
    for (size_t i = 0; i < t.items.size(); ++i) {
        std::wstring heading = Wide(t.items[i]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = width;
        column.pszText = heading.data();
        ::SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

// Only the cells that changed are set: a table filling as it is read changes a row or two
// at a time.
void Win32DialogView::SyncList(const ControlState& s, HWND w) {
    const int count = static_cast<int>(s.rows.size());
    while (static_cast<int>(::SendMessageW(w, LVM_GETITEMCOUNT, 0, 0)) > count) {
        ::SendMessageW(w, LVM_DELETEITEM, static_cast<WPARAM>(count), 0);
    }
    for (int row = 0; row < count; ++row) {
        if (row >= static_cast<int>(::SendMessageW(w, LVM_GETITEMCOUNT, 0, 0))) {
            LVITEMW item{};
            item.iItem = row;
            ::SendMessageW(w, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        const auto& cells = s.rows[static_cast<size_t>(row)];
        for (size_t col = 0; col < cells.size(); ++col) {
            wchar_t shown[512] = {};
            LVITEMW get{};
            get.iSubItem = static_cast<int>(col);
            get.pszText = shown;
            get.cchTextMax = static_cast<int>(std::size(shown));
            ::SendMessageW(w, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                           reinterpret_cast<LPARAM>(&get));
            std::wstring text = Wide(cells[col]);
            if (text == shown) continue;
            LVITEMW set{};
            set.iSubItem = static_cast<int>(col);
            set.pszText = text.data();
            ::SendMessageW(w, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
                           reinterpret_cast<LPARAM>(&set));
        }
        const bool selected =
            std::binary_search(s.selectedRows.begin(), s.selectedRows.end(), row);
        const auto state = ::SendMessageW(w, LVM_GETITEMSTATE, static_cast<WPARAM>(row),
                                          LVIS_SELECTED);
        if (((state & LVIS_SELECTED) != 0) == selected) continue;
        LVITEMW change{};
        change.stateMask = LVIS_SELECTED;
        change.state = selected ? LVIS_SELECTED : 0;
        ::SendMessageW(w, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&change));
    }
}

// What a person did to a list view: a heading clicked, a row opened, the selection moved.
void Win32DialogView::ListNotify(const NMHDR& header) {
    const Control* c = Find(header.hwndFrom);
    if (!c || !dlg_ || syncing_ || c->tmpl->kind != ControlKind::ListView) return;
    const int id = c->tmpl->id;
    if (ControlWindow(id) != header.hwndFrom) return;
    BusyScope busy(*this);
    if (header.code == LVN_COLUMNCLICK) {
        dlg_->UserClickColumn(id, reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
    } else if (header.code == NM_DBLCLK) {
        const int row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
        if (row >= 0) dlg_->UserActivateRow(id, row);
    } else if (header.code == LVN_ITEMCHANGED) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (!((change.uOldState ^ change.uNewState) & LVIS_SELECTED)) return;
        std::vector<int> rows;
        for (int row = -1; (row = static_cast<int>(::SendMessageW(
                                header.hwndFrom, LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                LVNI_SELECTED))) >= 0;) {
            rows.push_back(row);
        }
        dlg_->UserSelectRows(id, rows);
    }
}

RECT Win32DialogView::DluToPx(const Rect& r) const {
    // Both edges are converted, so controls that touch in dialog units touch in pixels.
    RECT px;
    px.left = ::MulDiv(r.x, baseX_, 4);
    px.top = ::MulDiv(r.y, baseY_, 8);
    px.right = ::MulDiv(r.x + r.w, baseX_, 4);
    px.bottom = ::MulDiv(r.y + r.h, baseY_, 8);
    return px;
}

void Win32DialogView::Layout(int dpi) {
    dpi_ = dpi;
    HFONT font = MessageFont(dpi);
    // The dialog base units, as the system derives them from a dialog's font: the mean
    // width of the Latin letters and the font's height.
    HDC dc = ::GetDC(wnd_);
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    SIZE letters{};
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    ::GetTextExtentPoint32W(dc, kLetters, 52, &letters);
    ::SelectObject(dc, old);
    ::ReleaseDC(wnd_, dc);
    baseX_ = std::max(1, static_cast<int>((letters.cx / 26 + 1) / 2));
    baseY_ = std::max(1, static_cast<int>(metrics.tmHeight));

    const RECT page = DluToPx({0, 0, tmpl_.width, tmpl_.height});
    page_ = {page.right, page.bottom};
    RECT frame = page;
    AdjustForDpi(frame, WindowStyle(tmpl_), kWindowExStyle, dpi);
    // A window larger than the screen's free room gets only that room, and scrolls.
    const RECT area = WorkArea(wnd_);
    smallest_ = {std::min(frame.right - frame.left, area.right - area.left),
                 std::min(frame.bottom - frame.top, area.bottom - area.top)};

    const int iconPx = ::MulDiv(kIconDlu, dpi, 96);
    base_.clear();
    for (const Control& c : controls_) {
        RECT r = DluToPx(c.tmpl->rect);
        if (c.tmpl->kind == ControlKind::Icon) {
            r.right = r.left + iconPx;
            r.bottom = r.top + iconPx;
            HICON icon = AppIcon(iconPx);
            icons_.push_back(icon);
            ::SendMessageW(c.wnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        }
        base_.push_back(r);
        ::SendMessageW(c.wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (font_) ::DeleteObject(font_);
    font_ = font;
    scroll_ = {};
    ::SetWindowPos(wnd_, nullptr, 0, 0, smallest_.cx, smallest_.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Arrange();
}

void Win32DialogView::Arrange() {
    if (!wnd_ || arranging_ || base_.size() != controls_.size()) return;
    Syncing arranging(arranging_);
    // Showing one scroll bar takes room that may call for the other: settle them first.
    RECT client{};
    for (int pass = 0; pass < 3; ++pass) {
        ::GetClientRect(wnd_, &client);
        const SIZE room{client.right, client.bottom};
        scroll_.x = std::clamp<LONG>(scroll_.x, 0, std::max<LONG>(0, page_.cx - room.cx));
        scroll_.y = std::clamp<LONG>(scroll_.y, 0, std::max<LONG>(0, page_.cy - room.cy));
        const struct {
            int bar;
            LONG page, room, pos;
        } bars[] = {{SB_HORZ, page_.cx, room.cx, scroll_.x},
                    {SB_VERT, page_.cy, room.cy, scroll_.y}};
        for (const auto& b : bars) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            // A page that fits leaves nothing to scroll, and the bar goes.
            info.nMax = b.page > b.room ? static_cast<int>(b.page) - 1 : 0;
            info.nPage = b.page > b.room ? static_cast<UINT>(b.room) : 0;
            info.nPos = static_cast<int>(b.pos);
            ::SetScrollInfo(wnd_, b.bar, &info, TRUE);
        }
        RECT after{};
        ::GetClientRect(wnd_, &after);
        if (after.right == client.right && after.bottom == client.bottom) break;
    }
    // The page fills a window larger than the template; the extra room goes to the
    // controls as their anchors share it out.
    const int dx = std::max<int>(0, client.right - page_.cx);
    const int dy = std::max<int>(0, client.bottom - page_.cy);
    for (size_t i = 0; i < controls_.size(); ++i) {
        const Control& c = controls_[i];
        const RECT& b = base_[i];
        Rect r = AnchoredRect({b.left, b.top, b.right - b.left, b.bottom - b.top}, c.tmpl->anchor,
                              dx, dy);
        // A combo's height is that of its dropped list (the box sizes itself to the font),
        // and the icon is drawn at its size: both keep their height.
        if (c.tmpl->kind == ControlKind::ComboBox || c.tmpl->kind == ControlKind::Icon)
            r.h = b.bottom - b.top;
        ::SetWindowPos(c.wnd, nullptr, r.x - scroll_.x, r.y - scroll_.y, r.w, r.h,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(wnd_, nullptr, TRUE);
}

void Win32DialogView::Scroll(int bar, WORD request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(wnd_, bar, &info)) return;
    const int line = bar == SB_VERT ? baseY_ : baseX_ * 2;
    int pos = info.nPos;
    switch (request) {
        case SB_LINEUP:
            pos -= line;
            break;
        case SB_LINEDOWN:
            pos += line;
            break;
        case SB_PAGEUP:
            pos -= static_cast<int>(info.nPage);
            break;
        case SB_PAGEDOWN:
            pos += static_cast<int>(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            pos = info.nTrackPos;
            break;
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            pos = info.nMax;
            break;
        default:
            return;
    }
    (bar == SB_VERT ? scroll_.y : scroll_.x) = pos;
    Arrange();
}

void Win32DialogView::Limits(MINMAXINFO& info) const {
    if (smallest_.cx <= 0) return;  // not laid out yet
    info.ptMinTrackSize = {smallest_.cx, smallest_.cy};
    // It grows only where some control's anchor follows the extra room.
    if (!tmpl_.GrowsWide()) info.ptMaxTrackSize.x = smallest_.cx;
    if (!tmpl_.GrowsTall()) info.ptMaxTrackSize.y = smallest_.cy;
}

void Win32DialogView::UpdateIcons() {
    if (!wnd_) return;
    const int number = dlg_ ? dlg_->Icon() : 0;
    HICON big = AppIcon(::GetSystemMetrics(SM_CXICON), number);
    HICON small = AppIcon(::GetSystemMetrics(SM_CXSMICON), number);
    icons_.push_back(big);
    icons_.push_back(small);
    ::SendMessageW(wnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    ::SendMessageW(wnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void Win32DialogView::SystemMenuChanged() {
    if (!wnd_ || !dlg_) return;
    ::GetSystemMenu(wnd_, TRUE);  // back to the system's own items
    HMENU menu = ::GetSystemMenu(wnd_, FALSE);
    if (!menu) return;
    for (const SystemMenuItem& item : dlg_->SystemMenu()) {
        if (item.command == 0) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            ::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.command),
                          Wide(item.text).c_str());
        }
    }
}

void Win32DialogView::CaptionChanged() {
    if (wnd_ && dlg_) ::SetWindowTextW(wnd_, Wide(dlg_->Caption()).c_str());
}

void Win32DialogView::FocusChanged(int id) {
    HWND w = ControlWindow(id);
    if (!w) return;
    ::SetFocus(w);
    // A control scrolled out of sight comes back into it.
    RECT r{}, client{};
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, wnd_, reinterpret_cast<POINT*>(&r), 2);
    ::GetClientRect(wnd_, &client);
    const POINT before = scroll_;
    if (r.right > client.right) scroll_.x += r.right - client.right;
    if (r.left - (scroll_.x - before.x) < 0) scroll_.x = before.x + r.left;
    if (r.bottom > client.bottom) scroll_.y += r.bottom - client.bottom;
    if (r.top - (scroll_.y - before.y) < 0) scroll_.y = before.y + r.top;
    if (scroll_.x != before.x || scroll_.y != before.y) Arrange();
}

void Win32DialogView::SyncAll() {
    for (const Control& c : controls_) Sync(*c.tmpl, c.wnd);
}

void Win32DialogView::ControlChanged(int id) {
    HWND w = ControlWindow(id);
    if (const Control* c = w ? Find(w) : nullptr) Sync(*c->tmpl, w);
}

void Win32DialogView::Sync(const ControlTemplate& t, HWND w) {
    if (!dlg_ || t.id == kStaticId || !dlg_->HasControl(t.id)) return;
    const ControlState& s = dlg_->State(t.id);
    if (s.tmpl != &t) return;  // a repeated number: the first control owns the state
    Syncing syncing(syncing_);
    if ((::IsWindowEnabled(w) != FALSE) != s.enabled) ::EnableWindow(w, s.enabled);
    const std::wstring text = Wide(s.text);
    switch (t.kind) {
        case ControlKind::Static:
        case ControlKind::GroupBox:
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
            if (WindowText(w) != text) ::SetWindowTextW(w, text.c_str());
            break;
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            if (WindowText(w) != text) ::SetWindowTextW(w, text.c_str());
            const WPARAM want = s.checked ? BST_CHECKED : BST_UNCHECKED;
            if (static_cast<WPARAM>(::SendMessageW(w, BM_GETCHECK, 0, 0)) != want)
                ::SendMessageW(w, BM_SETCHECK, want, 0);
            break;
        }
        case ControlKind::Edit:
            SyncEdit(s, w, text);
            break;
        case ControlKind::ProgressBar:
            if (::SendMessageW(w, PBM_GETRANGE, FALSE, 0) != s.range)
                ::SendMessageW(w, PBM_SETRANGE32, 0, s.range);
            if (::SendMessageW(w, PBM_GETPOS, 0, 0) != s.position)
                ::SendMessageW(w, PBM_SETPOS, static_cast<WPARAM>(s.position), 0);
            break;
        case ControlKind::ComboBox:
            SyncCombo(t, s, w, text);
            break;
        case ControlKind::ListView:
            SyncList(s, w);
            break;
        case ControlKind::Icon:
            break;
    }
}

void Win32DialogView::SyncEdit(const ControlState& s, HWND w, const std::wstring& text) {
    const std::wstring shown = WindowText(w);
    if (shown != text) {
        // Keep the caret where typing left it, less what the dialog refused.
        DWORD start = 0, end = 0;
        ::SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        const int refused = static_cast<int>(shown.size()) - static_cast<int>(text.size());
        const int caret =
            std::clamp(static_cast<int>(end) - refused, 0, static_cast<int>(text.size()));
        ::SetWindowTextW(w, text.c_str());
        ::SendMessageW(w, EM_SETSEL, static_cast<WPARAM>(caret), caret);
    }
    const auto shownChar = static_cast<WPARAM>(::SendMessageW(w, EM_GETPASSWORDCHAR, 0, 0));
    if ((shownChar != 0) != s.masked) {
        // Hidden again, the text shows the placeholder the edit was made with.
        WPARAM placeholder = kPasswordBullet;
        if (auto it = placeholders_.find(w); it != placeholders_.end()) {
            placeholder = it->second;
        } else if (shownChar != 0) {
            placeholders_[w] = shownChar;
        }
        ::SendMessageW(w, EM_SETPASSWORDCHAR, s.masked ? placeholder : 0, 0);
        ::InvalidateRect(w, nullptr, TRUE);
    }
}

void Win32DialogView::SyncCombo(const ControlTemplate& t, const ControlState& s, HWND w,
                                const std::wstring& text) {
    const int count = static_cast<int>(::SendMessageW(w, CB_GETCOUNT, 0, 0));
    bool sameItems = count == static_cast<int>(s.items.size());
    for (int i = 0; sameItems && i < count; ++i)
        sameItems = ComboItem(w, i) == Wide(s.items[static_cast<size_t>(i)]);
    if (!sameItems) {
        ::SendMessageW(w, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : s.items) {
            ::SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
        }
    }
    if (static_cast<int>(::SendMessageW(w, CB_GETCURSEL, 0, 0)) != s.curSel)
        ::SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(s.curSel), 0);
    if ((t.style & kDropDown) && WindowText(w) != text) ::SetWindowTextW(w, text.c_str());
}

void Win32DialogView::BeginModal() {
    if (owner_ && ::IsWindowEnabled(owner_)) {
        ::EnableWindow(owner_, FALSE);
        ownerDisabled_ = true;
    }
}

void Win32DialogView::EndModal() {
    // The owner comes back before this window goes, so that it is the one activated.
    if (ownerDisabled_) {
        ::EnableWindow(owner_, TRUE);
        ownerDisabled_ = false;
    }
    if (wnd_) {
        ::ShowWindow(wnd_, SW_HIDE);
        if (owner_ && ::IsWindowVisible(owner_)) ::SetActiveWindow(owner_);
    }
}

void Win32DialogView::Show() {
    if (!wnd_) return;
    ::ShowWindow(wnd_, SW_SHOW);
    ::UpdateWindow(wnd_);
    if (HWND first = ::GetNextDlgTabItem(wnd_, nullptr, FALSE)) ::SetFocus(first);
}

void Win32DialogView::Closed(int result) { EndModal(); }

bool Win32DialogView::Key(HWND focus, WPARAM key) {
    if (!dlg_) return false;
    // An open list of a combo box takes Enter and Esc for itself.
    for (HWND w = focus; w && w != wnd_; w = ::GetParent(w)) {
        if (IsComboWindow(w) && ::SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0)) return false;
    }
    BusyScope busy(*this);
    if (key == VK_ESCAPE) {
        dlg_->UserEscape();
        return true;
    }
    // The dialog decides what Enter does; it only needs to know where the focus is.
    dlg_->UserFocus(ControlIdOf(focus));
    const int before = dlg_->Focus();
    dlg_->UserOk();
    if (!dlg_ || !dlg_->IsOpen() || dlg_->Focus() == before) return true;
    if (HWND next = ControlWindow(dlg_->Focus())) {
        ::SetFocus(next);
        if (const Control* c = Find(next); c && c->tmpl->kind == ControlKind::Edit)
            ::SendMessageW(next, EM_SETSEL, 0, -1);
    }
    return true;
}

void Win32DialogView::Command(HWND control, int code) {
    const Control* c = Find(control);
    if (!c || !dlg_ || c->tmpl->id == kStaticId) return;
    const int id = c->tmpl->id;
    if (ControlWindow(id) != control) return;  // a repeated number: the first one counts
    BusyScope busy(*this);
    switch (c->tmpl->kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            if (code != BN_CLICKED) return;
            dlg_->UserClick(id);
            break;
        case ControlKind::Edit:
            if (code != EN_CHANGE || syncing_ || outsideText_) return;
            dlg_->UserType(id, Utf8(WindowText(control)));
            break;
        case ControlKind::ComboBox:
            if (code == CBN_SELCHANGE && !syncing_) {
                const int sel = static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
                if (sel < 0) return;
                dlg_->UserSelect(id, sel);
            } else if (code == CBN_EDITCHANGE && !syncing_ && !outsideText_) {
                dlg_->UserType(id, Utf8(WindowText(control)));
            } else {
                return;
            }
            break;
        default:
            return;
    }
    // The control may have changed on its own; the dialog's state decides what it shows.
    if (dlg_) ControlChanged(id);
}

LRESULT CALLBACK Win32DialogView::Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<Win32DialogView*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!view) return ::DefWindowProcW(wnd, msg, wParam, lParam);
    return view->Handle(msg, wParam, lParam);
}

LRESULT Win32DialogView::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            if (lParam) {
                Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
            } else if (dlg_ && LOWORD(wParam) == platform::IDCANCEL) {
                BusyScope busy(*this);
                dlg_->UserEscape();
            } else if (dlg_ && LOWORD(wParam) == platform::IDOK) {
                Key(::GetFocus(), VK_RETURN);
            }
            return 0;
        case WM_NOTIFY:
            ListNotify(*reinterpret_cast<const NMHDR*>(lParam));
            break;
        case WM_CLOSE:
            if (dlg_) {
                BusyScope busy(*this);
                dlg_->UserCancel();
            }
            return 0;
        case WM_SYSCOMMAND:
            // The system's own commands start at 0xF000; below are the dialog's items.
            if ((wParam & 0xFFF0) < 0xF000) {
                if (dlg_) {
                    BusyScope busy(*this);
                    dlg_->UserSysCommand(static_cast<int>(wParam));
                }
                return 0;
            }
            break;
        case WM_ACTIVATE:
            // The control that had the focus gets it back when the window is active again
            // (after a message box, say), as in a dialog.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = ::GetFocus();
                if (focus && ::IsChild(wnd_, focus)) lastFocus_ = focus;
            } else if (lastFocus_ && ::IsWindow(lastFocus_) && ::IsChild(wnd_, lastFocus_)) {
                ::SetFocus(lastFocus_);
                return 0;
            }
            break;
        case WM_SIZE:
            Arrange();
            return 0;
        case WM_GETMINMAXINFO:
            Limits(*reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (lParam == 0) {
                Scroll(msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
                return 0;
            }
            break;
        case WM_MOUSEWHEEL:
            if (::GetWindowLongW(wnd_, GWL_STYLE) & WS_VSCROLL) {
                Scroll(SB_VERT, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
                return 0;
            }
            break;
        case DM_GETDEFID:
            for (const Control& c : controls_) {
                if (c.tmpl->kind == ControlKind::DefPushButton)
                    return MAKELRESULT(c.tmpl->id & 0xFFFF, DC_HASDEFID);
            }
            return 0;
        case kDpiChangedMessage: {
            Layout(HIWORD(wParam));
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(wnd_, nullptr, suggested->left, suggested->top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            break;
    }
    return ::DefWindowProcW(wnd_, msg, wParam, lParam);
}

LRESULT CALLBACK Win32DialogView::ControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR, DWORD_PTR self) {
    auto* view = reinterpret_cast<Win32DialogView*>(self);
    if (msg == WM_NCDESTROY) {
        ::RemoveWindowSubclass(wnd, &ControlProc, 1);
        return ::DefSubclassProc(wnd, msg, wParam, lParam);
    }
    const Control* c = view->Find(wnd);
    if (!c || !view->dlg_ || view->syncing_ || c->tmpl->id == kStaticId ||
        view->ControlWindow(c->tmpl->id) != wnd) {
        return ::DefSubclassProc(wnd, msg, wParam, lParam);
    }
    return view->HandleControl(*c, msg, wParam, lParam);
}

// A program, not a person, set the control: the dialog hears it through its setters.
LRESULT Win32DialogView::HandleControl(const Control& c, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND w = c.wnd;
    const int id = c.tmpl->id;
    const ControlKind kind = c.tmpl->kind;
    switch (msg) {
        case WM_SETTEXT: {
            if (kind == ControlKind::Icon ||
                (kind == ControlKind::ComboBox && !(c.tmpl->style & kDropDown))) {
                break;
            }
            ++outsideText_;
            const LRESULT result = ::DefSubclassProc(w, msg, wParam, lParam);
            --outsideText_;
            if (result && dlg_) dlg_->SetWindowText(id, Utf8(WindowText(w)));
            return result;
        }
        case BM_SETCHECK: {
            const LRESULT result = ::DefSubclassProc(w, msg, wParam, lParam);
            if (dlg_ && (kind == ControlKind::CheckBox || kind == ControlKind::RadioButton))
                dlg_->SetCheck(id, wParam == BST_CHECKED);
            return result;
        }
        case CB_SETCURSEL: {
            ++outsideText_;
            const LRESULT result = ::DefSubclassProc(w, msg, wParam, lParam);
            --outsideText_;
            if (dlg_) dlg_->SetCurSel(id, static_cast<int>(wParam));
            return result;
        }
        case WM_ENABLE: {
            const LRESULT result = ::DefSubclassProc(w, msg, wParam, lParam);
            if (dlg_) dlg_->EnableWindow(id, wParam != 0);
            return result;
        }
        default:
            break;
    }
    return ::DefSubclassProc(w, msg, wParam, lParam);
}

}  // namespace platform
