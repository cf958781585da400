#include "platform/win32/win32_dialog_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <shellapi.h>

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
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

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

// A system metric (a scroll bar's width, say) at dpi.
int MetricForDpi(int index, int dpi) {
    static const auto forDpi = User32<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
    if (forDpi) return forDpi(index, static_cast<UINT>(dpi));
    return ::MulDiv(::GetSystemMetrics(index), dpi, SystemDpi());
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

bool IsComboWindow(HWND w) {
    wchar_t name[32] = {};
    ::GetClassNameW(w, name, 32);
    return ::lstrcmpiW(name, L"ComboBox") == 0;
}

bool Resizable(const DialogTemplate& t) { return t.GrowsWide() || t.GrowsTall(); }

// Controls that may be made smaller than the template has them: a list scrolls its own
// rows and an edit its own text, and a label that takes the extra width shows a line
// that is often shorter than its room.
bool GivesBackRoom(ControlKind kind) {
    return kind == ControlKind::ListView || kind == ControlKind::Edit ||
           kind == ControlKind::Static;
}

// The least room, in dialog units, such a control keeps on a screen too small for the
// template: a few rows of a list, a few words of an edit.
constexpr int kKeptDlu = 48;

// Where a control lies in a window dx wider and dy taller than its template, as its anchor
// shares the difference out; AnchoredRect for room that is missing as well as extra.
Rect AnchoredToRoom(const Rect& r, const Anchor& a, int dx, int dy) {
    if (dx >= 0 && dy >= 0) return AnchoredRect(r, a, dx, dy);
    auto share = [](double fraction, int extra) {
        return static_cast<int>(std::lround(fraction * extra));
    };
    const int left = r.x + share(a.left, dx), right = r.x + r.w + share(a.right, dx);
    const int top = r.y + share(a.top, dy), bottom = r.y + r.h + share(a.bottom, dy);
    return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// A template with a minimise box is the application's window: it may be minimised (and,
// when it grows, maximised), and stands in the taskbar. Every other window has a dialog's
// frame, sized by hand where its anchors allow; it goes and comes back with its owner.
DWORD WindowStyle(const DialogTemplate& t) {
    // No WS_CLIPCHILDREN: group boxes leave their inside to be painted by the window.
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    if (Resizable(t)) style |= WS_THICKFRAME;
    if (t.minimizeBox) style |= WS_MINIMIZEBOX | (Resizable(t) ? WS_MAXIMIZEBOX : 0);
    return style;
}

DWORD WindowExStyle(const DialogTemplate& t) {
    return WS_EX_CONTROLPARENT | (t.minimizeBox ? WS_EX_APPWINDOW : 0);
}

// The work area of the monitor the window is on (the whole screen less the task bar).
RECT MonitorWorkArea(HWND wnd) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (::GetMonitorInfoW(::MonitorFromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &info))
        return info.rcWork;
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

constexpr wchar_t kPasswordBullet = 0x25CF;

// Rows that come or go one by one, the list drawing each; more at once come with its drawing
// off.
constexpr int kRowsChangedOneByOne = 16;

// Combos with more items than this that one may type into are filled when first used.
constexpr size_t kItemsFilledAtOnce = 32;

// What each kind of control is made as. The style given depends on the template's own
// style bits only where the function says so.
struct ControlLook {
    ControlKind kind;
    const wchar_t* windowClass;
    DWORD style;
    DWORD exStyle;
    bool showsCaption;  // false: the dialog's state fills the control, not the template
    DWORD (*styleFor)(unsigned templateStyle);
};

DWORD StaticStyle(unsigned s) {
    const DWORD align = (s & kAlignRight) ? SS_RIGHT : (s & kAlignCenter) ? SS_CENTER : SS_LEFT;
    // One line, centred on its rectangle, so a label lines up with the edit beside it;
    // kMultiLine text wraps from the top.
    return align | ((s & kMultiLine) ? 0 : SS_CENTERIMAGE);
}
// A group of radio buttons is one Tab stop, its first button's until another is checked
// (Sync moves the stop to the checked one); the arrow keys move within the group.
DWORD RadioStyle(unsigned s) { return (s & kGroupStart) ? WS_GROUP | WS_TABSTOP : 0; }
// Digit-only edits are filtered by the dialog, which drops typed non-digits but keeps what
// the edit already held.
// A read-only edit (a status, a folder shown) is no Tab stop: nothing is typed there.
DWORD EditStyle(unsigned s) {
    return ((s & kPassword) ? ES_PASSWORD : 0) | ((s & kReadOnly) ? ES_READONLY : WS_TABSTOP);
}
// The dialog keeps sorted lists sorted itself: the control shows them in order.
DWORD ComboStyle(unsigned s) {
    return (s & kDropDown) ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST;
}
DWORD NoStyle(unsigned) { return 0; }

// Check boxes and radio buttons are not automatic ones: the dialog decides their state and
// the view shows it.
constexpr ControlLook kLooks[] = {
    {ControlKind::Static, L"STATIC", 0, 0, true, StaticStyle},
    {ControlKind::GroupBox, L"BUTTON", BS_GROUPBOX, 0, true, NoStyle},
    {ControlKind::PushButton, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, true, NoStyle},
    {ControlKind::DefPushButton, L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, true, NoStyle},
    {ControlKind::CheckBox, L"BUTTON", BS_CHECKBOX | WS_TABSTOP, 0, true, NoStyle},
    {ControlKind::RadioButton, L"BUTTON", BS_RADIOBUTTON, 0, true, RadioStyle},
    {ControlKind::Edit, L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, false, EditStyle},
    {ControlKind::ComboBox, L"COMBOBOX", WS_VSCROLL | WS_TABSTOP, 0, false, ComboStyle},
    {ControlKind::Icon, L"STATIC", SS_ICON | SS_REALSIZECONTROL, 0, false, NoStyle},
    {ControlKind::ProgressBar, PROGRESS_CLASSW, 0, 0, false, NoStyle},
    // The report form; the dialog sorts, so the control never does.
    {ControlKind::ListView, WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP,
     WS_EX_CLIENTEDGE, false, NoStyle},
};

// The Tab stop of a radio group is on its checked button (its first while none is): Tab
// reaches the group once, at the choice made, as the system's own dialogs do. A group runs
// from a control with WS_GROUP to the next.
bool IsRadio(HWND w) {
    const auto type = ::GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void SetTabStop(HWND w, bool on) {
    const LONG style = ::GetWindowLongW(w, GWL_STYLE);
    const LONG want = on ? style | WS_TABSTOP : style & ~static_cast<LONG>(WS_TABSTOP);
    if (want != style) ::SetWindowLongW(w, GWL_STYLE, want);
}

void KeepRadioTabStop(HWND radio, bool checked) {
    const bool first = (::GetWindowLongW(radio, GWL_STYLE) & WS_GROUP) != 0;
    if (!checked) {
        if (!first) SetTabStop(radio, false);
        return;
    }
    SetTabStop(radio, true);
    HWND start = radio;
    while (!(::GetWindowLongW(start, GWL_STYLE) & WS_GROUP)) {
        HWND before = ::GetWindow(start, GW_HWNDPREV);
        if (!before) break;
        start = before;
    }
    for (HWND w = start; w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (w != start && (::GetWindowLongW(w, GWL_STYLE) & WS_GROUP)) break;
        if (w != radio && IsRadio(w)) SetTabStop(w, false);
    }
}

const ControlLook& LookOf(ControlKind kind) {
    for (const ControlLook& look : kLooks) {
        if (look.kind == kind) return look;
    }
    return kLooks[0];
}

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

Win32DialogView::Win32DialogView(Dialog& dlg, HWND owner, const RECT* workArea)
    : Win32DialogView(dlg.Template(), workArea, owner) {
    Adopt(dlg, owner);
}

Win32DialogView::Win32DialogView(const DialogTemplate& tmpl, const RECT* workArea, HWND owner)
    : tmpl_(tmpl), dlg_(nullptr), owner_(owner) {
    if (workArea) workArea_ = *workArea;
    RegisterClassOnce();
    wnd_ = ::CreateWindowExW(WindowExStyle(tmpl_), kClassName, Wide(tmpl_.caption).c_str(),
                             WindowStyle(tmpl_), CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    if (!wnd_) return;
    ::SetWindowLongPtrW(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(wnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
    if (tmpl_.takesDroppedPaths) ::DragAcceptFiles(wnd_, TRUE);
    // The controls are made in their font, where they lie in the template: a window of a
    // few hundred controls made first and then moved and given their font waits for each
    // one twice.
    font_ = Measure(WindowDpi(wnd_));
}

bool Win32DialogView::MadeFor(const std::optional<RECT>& workArea) const {
    if (workArea.has_value() != workArea_.has_value()) return false;
    return !workArea || ::EqualRect(&*workArea, &*workArea_);
}

bool Win32DialogView::MakeControls(int budgetMs) {
    if (!wnd_ || made_) return true;
    const ULONGLONG start = ::GetTickCount64();
    while (next_ < tmpl_.controls.size()) {
        MakeControl(tmpl_.controls[next_++]);
        if (budgetMs >= 0 && ::GetTickCount64() - start >= static_cast<ULONGLONG>(budgetMs)) break;
    }
    if (next_ < tmpl_.controls.size()) return false;
    made_ = true;
    // Frames and labels go behind the controls they surround or name; the first group
    // (usually the outermost) ends up at the very back. One deferred batch: a window of
    // a few hundred controls moved one call at a time is what a person waits for.
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(controls_.size()));
    for (ControlKind back : {ControlKind::Static, ControlKind::GroupBox}) {
        for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
            if (it->tmpl->kind != back) continue;
            constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
            if (batch) batch = ::DeferWindowPos(batch, it->wnd, HWND_BOTTOM, 0, 0, 0, 0, kFlags);
            if (!batch) ::SetWindowPos(it->wnd, HWND_BOTTOM, 0, 0, 0, 0, kFlags);
        }
    }
    if (batch) ::EndDeferWindowPos(batch);
    Place(font_, false);
    Centre();
    return true;
}

void Win32DialogView::Adopt(Dialog& dlg, HWND owner) {
    dlg_ = &dlg;
    while (!MakeControls(-1)) {
    }
    if (!wnd_) return;
    if (owner != owner_) {
        // The window stays above, and goes and comes back with, the one it opens over.
        owner_ = owner;
        ::SetWindowLongPtrW(wnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
        Centre();
    }
    // Made ahead on one screen, shown on another of another scale.
    if (const int dpi = WindowDpi(wnd_); dpi != dpi_) {
        Layout(dpi);
        Centre();
    }
    if (WindowText(wnd_) != Wide(dlg.Caption())) CaptionChanged();
    UpdateIcons();
    SystemMenuChanged();
    SyncAll();
}

void Win32DialogView::MakeControl(const ControlTemplate& t) {
    RECT at = DluToPx(t.rect);
    HWND w = MakeWindow(t, at);
    if (!w) return;
    ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    placed_.push_back(at);
    // The control's own procedure comes after the view's, which finds itself in the
    // control's user data: both are read in the process. The common controls' own
    // subclassing looks its chain up in a window property at every message, which under
    // Wine is a call to its server: painting and setting a few hundred controls took
    // three times as long as the controls themselves.
    ::SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    procs_[w] = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
    if (t.id != kStaticId) byId_.emplace(t.id, w);  // a repeated number: the first one
    controls_.push_back({&t, w});
}

// Centred over the owner, or on the work area; never above or left of the work area.
void Win32DialogView::Centre() {
    RECT area = WorkArea();
    if (owner_) ::GetWindowRect(owner_, &area);
    const RECT work = WorkArea();
    RECT own{};
    ::GetWindowRect(wnd_, &own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    const int x = std::max<int>(work.left, (area.left + area.right - w) / 2);
    const int y = std::max<int>(work.top, (area.top + area.bottom - h) / 2);
    ::SetWindowPos(wnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Win32DialogView::WorkArea() const { return workArea_ ? *workArea_ : MonitorWorkArea(wnd_); }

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

HWND Win32DialogView::MakeWindow(const ControlTemplate& t, const RECT& at) {
    const ControlLook& look = LookOf(t.kind);
    const DWORD style = WS_CHILD | WS_VISIBLE | look.style | look.styleFor(t.style);
    const std::wstring text = look.showsCaption ? Wide(t.text) : std::wstring();
    const auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(t.id & 0xFFFF));
    HWND made = ::CreateWindowExW(look.exStyle, look.windowClass, text.c_str(), style, at.left,
                                  at.top, at.right - at.left, at.bottom - at.top, wnd_, menu,
                                  ::GetModuleHandleW(nullptr), nullptr);
    if (made && t.kind == ControlKind::ListView) AddListColumns(t, made);
    return made;
}

void Win32DialogView::AddListColumns(const ControlTemplate& t, HWND list) {
    // A cell its column cuts short shows whole in a tip under the pointer.
    constexpr LPARAM kStyle = LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP;
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, kStyle, kStyle);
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
// at a time. Rows that come or go by the hundred (防区总表's thousand zones, a filter) do so
// with the list's drawing off, and new rows are made with their first cell: a list view
// that redraws and measures itself at every row it is given took over a second under Wine.
void Win32DialogView::SyncList(const ControlState& s, HWND w) {
    const int count = static_cast<int>(s.rows.size());
    const int before = static_cast<int>(::SendMessageW(w, LVM_GETITEMCOUNT, 0, 0));
    const bool many = std::abs(count - before) > kRowsChangedOneByOne;
    if (many) ::SendMessageW(w, WM_SETREDRAW, FALSE, 0);
    for (int row = before - 1; row >= count; --row) {
        ::SendMessageW(w, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    }
    if (count > before) ::SendMessageW(w, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
    for (int row = 0; row < count; ++row) {
        const auto& cells = s.rows[static_cast<size_t>(row)];
        size_t col = 0;
        if (row >= before) {
            std::wstring first = cells.empty() ? std::wstring() : Wide(cells[0]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.pszText = first.data();
            ::SendMessageW(w, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            col = 1;
        }
        for (; col < cells.size(); ++col) {
            std::wstring text = Wide(cells[col]);
            if (row < before) {
                wchar_t shown[512] = {};
                LVITEMW get{};
                get.iSubItem = static_cast<int>(col);
                get.pszText = shown;
                get.cchTextMax = static_cast<int>(std::size(shown));
                ::SendMessageW(w, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                               reinterpret_cast<LPARAM>(&get));
                if (text == shown) continue;
            } else if (text.empty()) {
                continue;  // a new row's cells are empty
            }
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
    if (count != before) FitListColumns(w);
    if (many) {
        ::SendMessageW(w, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(w, nullptr, TRUE);
    }
    ShowSortIndicator(w, s.sortColumn, s.sortDescending);
}

// The arrow on the heading of the column the dialog sorted by, none on the others.
void Win32DialogView::ShowSortIndicator(HWND list, int column, bool descending) {
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns =
        header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int col = 0; col < columns; ++col) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        ::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(col),
                       reinterpret_cast<LPARAM>(&item));
        int format = item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
        if (col == column) format |= descending ? HDF_SORTDOWN : HDF_SORTUP;
        if (format == item.fmt) continue;
        item.fmt = format;
        ::SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(col),
                       reinterpret_cast<LPARAM>(&item));
    }
}

// Columns as wide as their texts (the last one at least to the list's edge), as rows come
// and go; while the rows stay, a width the installer dragged stays too.
void Win32DialogView::FitListColumns(HWND list) {
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns =
        header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    std::vector<int> wanted;
    for (int col = 0; col < columns; ++col) {
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col),
                       LVSCW_AUTOSIZE_USEHEADER);
        wanted.push_back(static_cast<int>(
            ::SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col), 0)));
    }
    // As far as the list holds them all: the widest give up room (their cells show whole
    // in the label tip), so that the last columns stay in sight.
    RECT client{};
    ::GetClientRect(list, &client);
    const int minimum = static_cast<int>(
        ::SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"0000000000")));
    const std::vector<int> widths = FitColumnWidths(wanted, client.right - client.left, minimum);
    for (int col = 0; col < columns; ++col) {
        if (widths[static_cast<size_t>(col)] == wanted[static_cast<size_t>(col)]) continue;
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col),
                       MAKELPARAM(widths[static_cast<size_t>(col)], 0));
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
    HFONT font = Measure(dpi);
    Place(font, true);
}

HFONT Win32DialogView::Measure(int dpi) {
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
    return font;
}

void Win32DialogView::Place(HFONT font, bool newFont) {
    const int iconPx = ::MulDiv(kIconDlu, dpi_, 96);
    base_.clear();
    if (newFont) placed_.assign(controls_.size(), RECT{-1, -1, -1, -1});  // all of them move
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
        // No redraw per control: Arrange repaints the whole window once they are placed.
        if (newFont) ::SendMessageW(c.wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    give_ = GiveBack();
    smallest_ = FittedFrame();
    if (font_ != font) {
        if (font_) ::DeleteObject(font_);
        font_ = font;
    }
    scroll_ = {};
    ::SetWindowPos(wnd_, nullptr, 0, 0, smallest_.cx, smallest_.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Arrange();
}

// The template's frame, or the work area where the template is larger. A window that has
// to scroll one way is given the room of that scroll bar the other way where the work
// area has it, so that it never scrolls both ways only because of the bar.
SIZE Win32DialogView::FittedFrame() const {
    RECT frame{0, 0, page_.cx, page_.cy};
    AdjustForDpi(frame, WindowStyle(tmpl_), WindowExStyle(tmpl_), dpi_);
    const SIZE full{frame.right - frame.left, frame.bottom - frame.top};
    const RECT area = WorkArea();
    const SIZE room{area.right - area.left, area.bottom - area.top};
    // What the controls can give back is taken off before a scroll bar is called for.
    const SIZE whole{std::max<LONG>(full.cx - give_.cx, std::min<LONG>(full.cx, room.cx)),
                     std::max<LONG>(full.cy - give_.cy, std::min<LONG>(full.cy, room.cy))};
    const int barWidth = MetricForDpi(SM_CXVSCROLL, dpi_);
    const int barHeight = MetricForDpi(SM_CYHSCROLL, dpi_);
    bool wide = false, tall = false;
    for (int pass = 0; pass < 2; ++pass) {
        wide = whole.cx + (tall ? barWidth : 0) > room.cx;
        tall = whole.cy + (wide ? barHeight : 0) > room.cy;
    }
    return {std::min<LONG>(whole.cx + (tall ? barWidth : 0), room.cx),
            std::min<LONG>(whole.cy + (wide ? barHeight : 0), room.cy)};
}

// On a screen too small for the template, controls that take the extra room when the window
// grows give some back when it is smaller, so that the buttons around them stay in sight
// (a list of sites loses rows, not its buttons). Only where every control that follows
// that edge can: a frame made smaller would cut through what it holds.
SIZE Win32DialogView::GiveBack() const {
    if (base_.size() != controls_.size()) return {};
    const RECT kept = DluToPx({0, 0, kKeptDlu, kKeptDlu});
    LONG wide = -1, tall = -1;  // -1: no control follows that edge yet
    for (size_t i = 0; i < controls_.size(); ++i) {
        const ControlTemplate& t = *controls_[i].tmpl;
        const RECT& b = base_[i];
        const struct {
            double from, to;
            LONG size, keep;
            LONG& give;
        } axes[] = {{t.anchor.left, t.anchor.right, b.right - b.left, kept.right, wide},
                    {t.anchor.top, t.anchor.bottom, b.bottom - b.top, kept.bottom, tall}};
        for (const auto& a : axes) {
            if (a.to <= a.from) continue;  // it moves with that edge, or stays
            const LONG can = GivesBackRoom(t.kind) ? std::max<LONG>(0, a.size - a.keep) : 0;
            // The share of the lost room it takes is (to - from).
            const auto share = static_cast<LONG>(can / (a.to - a.from));
            a.give = a.give < 0 ? share : std::min(a.give, share);
        }
    }
    return {std::max<LONG>(0, wide), std::max<LONG>(0, tall)};
}

void Win32DialogView::Arrange() {
    if (!wnd_ || arranging_ || base_.size() != controls_.size()) return;
    Syncing arranging(arranging_);
    // Showing one scroll bar takes room that may call for the other: settle them first.
    // The page shrinks by what the controls can give back before anything scrolls.
    RECT client{};
    SIZE page = page_;
    for (int pass = 0; pass < 3; ++pass) {
        ::GetClientRect(wnd_, &client);
        const SIZE room{client.right, client.bottom};
        page = {std::max<LONG>(page_.cx - give_.cx, std::min<LONG>(page_.cx, room.cx)),
                std::max<LONG>(page_.cy - give_.cy, std::min<LONG>(page_.cy, room.cy))};
        scroll_.x = std::clamp<LONG>(scroll_.x, 0, std::max<LONG>(0, page.cx - room.cx));
        scroll_.y = std::clamp<LONG>(scroll_.y, 0, std::max<LONG>(0, page.cy - room.cy));
        const struct {
            int bar;
            LONG page, room, pos;
        } bars[] = {{SB_HORZ, page.cx, room.cx, scroll_.x},
                    {SB_VERT, page.cy, room.cy, scroll_.y}};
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
    const int dx = static_cast<int>(std::max(client.right, page.cx) - page_.cx);
    const int dy = static_cast<int>(std::max(client.bottom, page.cy) - page_.cy);
    // All controls move in one deferred batch, and only those not already in place.
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(controls_.size()));
    for (size_t i = 0; i < controls_.size(); ++i) {
        const Control& c = controls_[i];
        const RECT& b = base_[i];
        Rect r = AnchoredToRoom({b.left, b.top, b.right - b.left, b.bottom - b.top},
                                c.tmpl->anchor, dx, dy);
        // A combo's height is that of its dropped list (the box sizes itself to the font),
        // and the icon is drawn at its size: both keep their height.
        if (c.tmpl->kind == ControlKind::ComboBox || c.tmpl->kind == ControlKind::Icon)
            r.h = b.bottom - b.top;
        const RECT now = placed_[i];
        const RECT want{r.x - scroll_.x, r.y - scroll_.y, r.x - scroll_.x + r.w,
                        r.y - scroll_.y + r.h};
        if (::EqualRect(&now, &want)) continue;
        placed_[i] = want;
        constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (batch)
            batch = ::DeferWindowPos(batch, c.wnd, nullptr, want.left, want.top, r.w, r.h, kFlags);
        if (!batch) ::SetWindowPos(c.wnd, nullptr, want.left, want.top, r.w, r.h, kFlags);
    }
    if (batch) ::EndDeferWindowPos(batch);
    ::InvalidateRect(wnd_, nullptr, TRUE);
}

void Win32DialogView::Scroll(int bar, WORD request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(wnd_, bar, &info)) return;
    int pos = info.nPos;
    switch (request) {
        case SB_LINEUP:
            pos -= ScrollLine(bar);
            break;
        case SB_LINEDOWN:
            pos += ScrollLine(bar);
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
    ScrollTo(bar, pos);
}

void Win32DialogView::ScrollTo(int bar, int pos) {
    LONG& at = bar == SB_VERT ? scroll_.y : scroll_.x;
    if (at == pos) return;
    at = pos;
    Arrange();
}

int Win32DialogView::ScrollLine(int bar) const { return bar == SB_VERT ? baseY_ : baseX_ * 2; }

void Win32DialogView::EnsureVisible(HWND w) {
    if (!w || !::IsChild(wnd_, w)) return;
    RECT r{}, client{};
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, wnd_, reinterpret_cast<POINT*>(&r), 2);
    ::GetClientRect(wnd_, &client);
    // Where the control lies on the page; the page moves so that all of it shows, its
    // left or top edge where it is larger than the window.
    const LONG left = r.left + scroll_.x, top = r.top + scroll_.y;
    const LONG right = r.right + scroll_.x, bottom = r.bottom + scroll_.y;
    POINT to = scroll_;
    if (right > to.x + client.right) to.x = right - client.right;
    if (left < to.x) to.x = left;
    if (bottom > to.y + client.bottom) to.y = bottom - client.bottom;
    if (top < to.y) to.y = top;
    if (to.x == scroll_.x && to.y == scroll_.y) return;
    scroll_ = to;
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

// The control comes into sight as it takes the focus (EnsureVisible, from its own
// WM_SETFOCUS).
void Win32DialogView::FocusChanged(int id) {
    if (HWND w = ControlWindow(id)) ::SetFocus(w);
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
    SyncToolTip(w, s.toolTip);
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
            if (s.tmpl->kind == ControlKind::RadioButton) KeepRadioTabStop(w, s.checked);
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

void Win32DialogView::SyncToolTip(HWND w, const std::string& tip) {
    const std::wstring text = Wide(tip);
    const auto at = tipTexts_.find(w);
    if (at == tipTexts_.end() ? text.empty() : at->second == text) return;
    if (!tips_) {
        tips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, wnd_, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
        if (!tips_) return;
        // Wrapped at about 30 characters of the dialog's font, at its scale.
        ::SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, ::MulDiv(300, dpi_, 96));
    }
    const bool added = at != tipTexts_.end();
    std::wstring& kept = tipTexts_[w];
    kept = text;
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND;
    info.hwnd = wnd_;
    info.uId = reinterpret_cast<UINT_PTR>(w);
    info.lpszText = kept.data();
    ::SendMessageW(tips_, added ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                   reinterpret_cast<LPARAM>(&info));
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
            s.shownFromStart
                ? 0
                : std::clamp(static_cast<int>(end) - refused, 0, static_cast<int>(text.size()));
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
    // The items each combo is to hold are kept beside it: asking the control for each item
    // back, at every change of any combo, was most of the time a device's switch took.
    ComboItems& kept = comboItems_[w];
    if (kept.items != s.items) {
        kept.items = s.items;
        kept.inControl = false;
    }
    // A long list in a combo one may type into waits until someone goes to it: the text
    // shows the choice meanwhile. Filling the zone editor's 48 such lists of 64 and 128
    // items was most of the second it took to appear.
    const bool waits = (t.style & kDropDown) && s.items.size() > kItemsFilledAtOnce &&
                       ::GetFocus() != w && !::IsChild(w, ::GetFocus());
    if (!kept.inControl && !waits) FillCombo(w, kept);
    if (kept.inControl &&
        static_cast<int>(::SendMessageW(w, CB_GETCURSEL, 0, 0)) != s.curSel)
        ::SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(s.curSel), 0);
    if ((t.style & kDropDown) && WindowText(w) != text) ::SetWindowTextW(w, text.c_str());
}

void Win32DialogView::FillCombo(HWND w, ComboItems& kept) {
    // Filled with its drawing off and its storage made once: a list of a hundred items
    // added one redraw at a time is slow to appear. The list box is the combo's own child
    // and hears nothing of the combo's WM_SETREDRAW.
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    HWND list = ::GetComboBoxInfo(w, &info) ? info.hwndList : nullptr;
    ::SendMessageW(w, WM_SETREDRAW, FALSE, 0);
    if (list) ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(w, CB_RESETCONTENT, 0, 0);
    size_t chars = 0;
    for (const std::string& item : kept.items) chars += item.size() + 1;
    ::SendMessageW(w, CB_INITSTORAGE, kept.items.size(), chars * sizeof(wchar_t));
    for (const std::string& item : kept.items) {
        ::SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    }
    if (list) ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::SendMessageW(w, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(w, nullptr, TRUE);
    kept.inControl = true;
}

// A combo whose list waited is filled as it takes the focus or opens, before a person can
// pick from it, and shows the dialog's choice in it.
void Win32DialogView::FillWaitingCombo(HWND w) {
    auto it = comboItems_.find(w);
    if (it == comboItems_.end() || it->second.inControl) return;
    Syncing syncing(syncing_);
    FillCombo(w, it->second);
    if (const Control* c = Find(w); c && dlg_ && c->tmpl->id != kStaticId &&
                                    dlg_->HasControl(c->tmpl->id)) {
        const ControlState& s = dlg_->State(c->tmpl->id);
        if (s.tmpl == c->tmpl) {
            ::SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(s.curSel), 0);
            const std::wstring text = Wide(s.text);
            if (WindowText(w) != text) ::SetWindowTextW(w, text.c_str());
        }
    }
}

std::vector<std::string> Win32DialogView::ComboItemsOf(HWND combo) const {
    auto it = comboItems_.find(combo);
    return it == comboItems_.end() ? std::vector<std::string>{} : it->second.items;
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

bool Win32DialogView::SaveKey() {
    if (!dlg_) return false;
    BusyScope busy(*this);
    return dlg_->UserSaveKey();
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
    if (const std::optional<LRESULT> result = Dispatch(msg, wParam, lParam)) return *result;
    return ::DefWindowProcW(wnd_, msg, wParam, lParam);
}

// Each message the window answers itself; nothing for the ones the system's handling does.
std::optional<LRESULT> Win32DialogView::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            return OnCommand(wParam, lParam);
        case WM_NOTIFY:
            ListNotify(*reinterpret_cast<const NMHDR*>(lParam));
            return std::nullopt;
        case WM_CLOSE:
            return OnClose();
        case WM_DROPFILES:
            return OnDropFiles(wParam);
        case WM_SYSCOMMAND:
            return OnSysCommand(wParam);
        case WM_ACTIVATE:
            return OnActivate(wParam);
        case WM_SIZE:
            return OnSize();
        case WM_GETMINMAXINFO:
            return OnMinMaxInfo(lParam);
        case WM_HSCROLL:
        case WM_VSCROLL:
            return OnScrollBar(msg, wParam, lParam);
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            return OnWheel(msg, wParam);
        case DM_GETDEFID:
            return OnGetDefId();
        case kDpiChangedMessage:
            return OnDpiChanged(wParam, lParam);
        default:
            return std::nullopt;
    }
}

std::optional<LRESULT> Win32DialogView::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam) {
        const auto control = reinterpret_cast<HWND>(lParam);
        const int code = HIWORD(wParam);
        // An editable combo's field takes the focus without the combo hearing of it.
        if (code == CBN_SETFOCUS || code == EN_SETFOCUS) EnsureVisible(control);
        if ((code == CBN_SETFOCUS || code == CBN_DROPDOWN) && Find(control))
            FillWaitingCombo(control);
        Command(control, code);
    } else if (dlg_ && LOWORD(wParam) == platform::IDCANCEL) {
        BusyScope busy(*this);
        dlg_->UserEscape();
    } else if (dlg_ && LOWORD(wParam) == platform::IDOK) {
        Key(::GetFocus(), VK_RETURN);
    }
    return 0;
}

std::optional<LRESULT> Win32DialogView::OnDropFiles(WPARAM wParam) {
    const auto drop = reinterpret_cast<HDROP>(wParam);
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        if (!path.empty()) paths.push_back(Utf8(path));
    }
    ::DragFinish(drop);
    if (dlg_) {
        BusyScope busy(*this);
        dlg_->UserDropPaths(paths);
    }
    return 0;
}

std::optional<LRESULT> Win32DialogView::OnClose() {
    if (dlg_) {
        BusyScope busy(*this);
        dlg_->UserCancel();
    }
    return 0;
}

std::optional<LRESULT> Win32DialogView::OnSysCommand(WPARAM wParam) {
    // The system's own commands start at 0xF000; below are the dialog's items.
    if ((wParam & 0xFFF0) >= 0xF000) return std::nullopt;
    if (dlg_) {
        BusyScope busy(*this);
        dlg_->UserSysCommand(static_cast<int>(wParam));
    }
    return 0;
}

// The control that had the focus gets it back when the window is active again (after a
// message box, say), as in a dialog.
std::optional<LRESULT> Win32DialogView::OnActivate(WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(wnd_, focus)) lastFocus_ = focus;
        return std::nullopt;
    }
    if (dlg_) {
        BusyScope busy(*this);
        dlg_->UserActivateWindow();
    }
    if (lastFocus_ && ::IsWindow(lastFocus_) && ::IsChild(wnd_, lastFocus_)) {
        ::SetFocus(lastFocus_);
        return 0;
    }
    return std::nullopt;
}

std::optional<LRESULT> Win32DialogView::OnSize() {
    Arrange();
    return 0;
}

std::optional<LRESULT> Win32DialogView::OnMinMaxInfo(LPARAM lParam) {
    Limits(*reinterpret_cast<MINMAXINFO*>(lParam));
    return 0;
}

std::optional<LRESULT> Win32DialogView::OnScrollBar(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (lParam != 0) return std::nullopt;  // a scroll bar control's, not the window's
    Scroll(msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
    return 0;
}

// The wheel scrolls the window down and up, the tilted wheel (or the wheel with Shift, as
// in the system's own lists) sideways; a window that scrolls only sideways takes the plain
// wheel sideways too. A turn away from the user scrolls up, a tilt to the right scrolls
// right.
std::optional<LRESULT> Win32DialogView::OnWheel(UINT msg, WPARAM wParam) {
    const LONG style = ::GetWindowLongW(wnd_, GWL_STYLE);
    const bool shift = (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0;
    const bool sideways = msg == WM_MOUSEHWHEEL || shift || !(style & WS_VSCROLL);
    const int bar = sideways ? SB_HORZ : SB_VERT;
    if (!(style & (sideways ? WS_HSCROLL : WS_VSCROLL))) return std::nullopt;
    UINT lines = 3;
    ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (lines == WHEEL_PAGESCROLL) lines = 3;
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    const int step = ::MulDiv(ScrollLine(bar) * static_cast<int>(lines), delta, WHEEL_DELTA);
    const int pos = ::GetScrollPos(wnd_, bar) + (msg == WM_MOUSEHWHEEL ? step : -step);
    ScrollTo(bar, std::max(0, pos));
    return 0;
}

std::optional<LRESULT> Win32DialogView::OnGetDefId() {
    for (const Control& c : controls_) {
        if (c.tmpl->kind == ControlKind::DefPushButton)
            return MAKELRESULT(c.tmpl->id & 0xFFFF, DC_HASDEFID);
    }
    return 0;
}

std::optional<LRESULT> Win32DialogView::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    Layout(HIWORD(wParam));
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    ::SetWindowPos(wnd_, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

LRESULT Win32DialogView::CallControl(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) const {
    auto it = procs_.find(wnd);
    if (it == procs_.end() || !it->second) return ::DefWindowProcW(wnd, msg, wParam, lParam);
    return ::CallWindowProcW(it->second, wnd, msg, wParam, lParam);
}

LRESULT CALLBACK Win32DialogView::ControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<Win32DialogView*>(::GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!view) return ::DefWindowProcW(wnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // The control's own procedure is back for what follows its end.
        auto it = view->procs_.find(wnd);
        const WNDPROC own = it == view->procs_.end() ? nullptr : it->second;
        if (it != view->procs_.end()) view->procs_.erase(it);
        ::SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        if (!own) return ::DefWindowProcW(wnd, msg, wParam, lParam);
        ::SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        return ::CallWindowProcW(own, wnd, msg, wParam, lParam);
    }
    if (view->tips_ && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST &&
        view->tipTexts_.count(wnd) != 0) {
        MSG relayed{wnd, msg, wParam, lParam, 0, {}};
        ::SendMessageW(view->tips_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    if (msg == WM_SETFOCUS) {
        // However the focus came (Tab, a mnemonic, a click, the program), a control
        // scrolled out of sight comes into it.
        const LRESULT result = view->CallControl(wnd, msg, wParam, lParam);
        view->EnsureVisible(wnd);
        return result;
    }
    const Control* c = view->Find(wnd);
    if (!c || !view->dlg_ || view->syncing_ || c->tmpl->id == kStaticId ||
        view->ControlWindow(c->tmpl->id) != wnd) {
        return view->CallControl(wnd, msg, wParam, lParam);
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
            const LRESULT result = CallControl(w, msg, wParam, lParam);
            --outsideText_;
            if (result && dlg_) dlg_->SetWindowText(id, Utf8(WindowText(w)));
            return result;
        }
        case BM_SETCHECK: {
            const LRESULT result = CallControl(w, msg, wParam, lParam);
            if (dlg_ && (kind == ControlKind::CheckBox || kind == ControlKind::RadioButton))
                dlg_->SetCheck(id, wParam == BST_CHECKED);
            return result;
        }
        case CB_SETCURSEL: {
            ++outsideText_;
            const LRESULT result = CallControl(w, msg, wParam, lParam);
            --outsideText_;
            if (dlg_) dlg_->SetCurSel(id, static_cast<int>(wParam));
            return result;
        }
        case WM_ENABLE: {
            const LRESULT result = CallControl(w, msg, wParam, lParam);
            if (dlg_) dlg_->EnableWindow(id, wParam != 0);
            return result;
        }
        default:
            break;
    }
    return CallControl(w, msg, wParam, lParam);
}

}  // namespace platform
