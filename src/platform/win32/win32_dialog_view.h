#pragma once
// The window of one dialog. It holds no state of its own: every control shows what the
// dialog's control state says. What a person does (a click, typing, a choice) goes to
// the dialog as what a person does; what a program does to a control from outside
// (WM_SETTEXT, BM_SETCHECK, CB_SETCURSEL, EnableWindow) goes to the dialog's setters,
// which raise no notifications.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/win32/win32_api.h"

namespace platform {

class Win32DialogView : public DialogView {
  public:
    // Makes the (hidden) window of dlg, owned by owner (may be nullptr), fitted into
    // workArea (in screen pixels) when given, else into the work area of its monitor.
    Win32DialogView(Dialog& dlg, HWND owner, const RECT* workArea = nullptr);
    // Makes the (hidden) window of a dialog of template tmpl ahead of the dialog, which
    // Adopt gives it; tmpl lives as long as the window. Its controls are made by
    // MakeControls, a few at a time, or by Adopt.
    Win32DialogView(const DialogTemplate& tmpl, const RECT* workArea, HWND owner = nullptr);
    ~Win32DialogView() override;
    Win32DialogView(const Win32DialogView&) = delete;
    Win32DialogView& operator=(const Win32DialogView&) = delete;

    struct Control {
        const ControlTemplate* tmpl;
        HWND wnd;
    };
    HWND Window() const { return wnd_; }
    Dialog* DialogShown() const { return dlg_; }
    // Every control of the template, labels and group boxes included, in template order.
    const std::vector<Control>& Controls() const { return controls_; }
    HWND ControlWindow(int id) const;
    const DialogTemplate& Template() const { return tmpl_; }
    HFONT Font() const { return font_; }
    int Dpi() const { return dpi_; }
    // Dialog units of the dialog font in pixels: x over 4, y over 8.
    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }
    RECT DluToPx(const Rect& r) const;

    // Makes controls until every one is made or budgetMs of time has passed (-1: no
    // limit); true once every control is made and placed.
    bool MakeControls(int budgetMs);
    // The window shows dlg from now on, over owner. Makes what is left to make.
    void Adopt(Dialog& dlg, HWND owner);
    // Whether the window was fitted into workArea (none: its monitor's work area).
    bool MadeFor(const std::optional<RECT>& workArea) const;

    void SyncAll();
    void Detach();
    bool IsAttached() const { return dlg_ != nullptr; }
    bool Busy() const { return busy_ > 0; }

    // The owner the window was made for; it is disabled while the window runs modally.
    HWND Owner() const { return owner_; }
    void BeginModal();
    // Gives the owner back and hides the window.
    void EndModal();
    // Shows the window and puts the focus on its first control.
    void Show();
    // The caption's icons: the dialog's icon number, else the program's icon.
    void UpdateIcons();

    // Enter and Esc, as the dialog rules them. False when the key is not the dialog's
    // (a combo box's open list takes it).
    bool Key(HWND focus, WPARAM key);
    // Ctrl+S: the dialog's save button, when it has one.
    bool SaveKey();

    class BusyScope {
      public:
        explicit BusyScope(Win32DialogView& v) : v_(v) { ++v_.busy_; }
        ~BusyScope() { --v_.busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

      private:
        Win32DialogView& v_;
    };

    // DialogView
    void ControlChanged(int id) override;
    void Closed(int result) override;
    void SystemMenuChanged() override;
    void CaptionChanged() override;
    void FocusChanged(int id) override;

    // Where the window's content is scrolled to, in pixels (0, 0 unless the window is
    // smaller than its template).
    POINT ScrollOffset() const { return scroll_; }
    // The template's client size in pixels: the page the controls lie on is smaller only
    // by what the controls give back on a screen too small for it.
    SIZE PageSize() const { return page_; }
    // The items combo holds, or will hold once it is first used (a long list fills then).
    std::vector<std::string> ComboItemsOf(HWND combo) const;
    // Scrolls the content so that all of control window w shows (its top left where it
    // is larger than the window).
    void EnsureVisible(HWND w);

  private:
    struct ComboItems {
        std::vector<std::string> items;  // what the dialog has the combo hold
        bool inControl = false;          // the control holds them
    };
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The control's own procedure, for what the view leaves to it.
    LRESULT CallControl(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) const;
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnCommand(WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnClose();
    std::optional<LRESULT> OnDropFiles(WPARAM wParam);  // wParam: the drop's HDROP
    std::optional<LRESULT> OnSysCommand(WPARAM wParam);
    std::optional<LRESULT> OnActivate(WPARAM wParam);
    std::optional<LRESULT> OnSize();
    std::optional<LRESULT> OnMinMaxInfo(LPARAM lParam);
    std::optional<LRESULT> OnScrollBar(UINT msg, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnWheel(UINT msg, WPARAM wParam);
    std::optional<LRESULT> OnGetDefId();
    std::optional<LRESULT> OnDpiChanged(WPARAM wParam, LPARAM lParam);
    LRESULT HandleControl(const Control& c, UINT msg, WPARAM wParam, LPARAM lParam);
    void Command(HWND control, int code);
    HWND MakeWindow(const ControlTemplate& t, const RECT& at);
    void MakeControl(const ControlTemplate& t);
    void Centre();
    RECT WorkArea() const;
    // The frame the window opens with and may not be made smaller than.
    SIZE FittedFrame() const;
    // Font, base units, control rectangles and window size for dpi.
    void Layout(int dpi);
    // The font for dpi, with the base units and the page size it gives.
    HFONT Measure(int dpi);
    // Control rectangles and window size for the font Measure made; newFont: the
    // controls are given it (they were made in another).
    void Place(HFONT font, bool newFont);
    // Puts every control where its anchor says for the window's present size, less the
    // scrolled-away part, and sets the scroll bars.
    void Arrange();
    void Scroll(int bar, WORD request);
    void ScrollTo(int bar, int pos);
    int ScrollLine(int bar) const;
    // How much narrower and shorter than the template, in pixels, the page may be made
    // before it scrolls.
    SIZE GiveBack() const;
    // The smallest and the largest frame the window may be given.
    void Limits(MINMAXINFO& info) const;
    void Sync(const ControlTemplate& t, HWND w);
    void SyncEdit(const ControlState& s, HWND w, const std::wstring& text);
    // The control's tooltip, made in one tooltip window the first time any control has one.
    void SyncToolTip(HWND w, const std::string& tip);
    void SyncList(const ControlState& s, HWND w);
    static void FitListColumns(HWND list);
    static void ShowSortIndicator(HWND list, int column, bool descending);
    void AddListColumns(const ControlTemplate& t, HWND list);
    void ListNotify(const NMHDR& header);
    void SyncCombo(const ControlTemplate& t, const ControlState& s, HWND w,
                   const std::wstring& text);
    void FillCombo(HWND w, ComboItems& kept);
    void FillWaitingCombo(HWND w);
    const Control* Find(HWND w) const;
    // The control number of w or of the control w is part of; 0 for none.
    int ControlIdOf(HWND w) const;

    const DialogTemplate& tmpl_;
    Dialog* dlg_;
    HWND owner_;
    HWND wnd_ = nullptr;
    HFONT font_ = nullptr;
    std::vector<HICON> icons_;
    int dpi_ = 96;
    int baseX_ = 6, baseY_ = 12;
    std::vector<Control> controls_;
    size_t next_ = 0;         // the template's next control to make
    bool made_ = false;       // every control made and placed
    std::vector<RECT> base_;  // each control's rectangle in the template's size, in pixels
    std::vector<RECT> placed_;  // where Arrange last put each control
    std::map<HWND, ComboItems> comboItems_;
    SIZE page_{};             // the template's client size in pixels
    SIZE give_{};             // what the page may lose before it scrolls (GiveBack)
    SIZE smallest_{};         // the smallest frame: the template's, capped to the work area
    POINT scroll_{};
    std::optional<RECT> workArea_;
    int arranging_ = 0;
    std::map<HWND, WPARAM> placeholders_;  // password edits' own placeholder characters
    std::map<int, HWND> byId_;
    std::map<HWND, WNDPROC> procs_;  // each control's own procedure
    int busy_ = 0;
    int syncing_ = 0;      // the view itself is setting a control
    int outsideText_ = 0;  // a WM_SETTEXT from outside is running
    bool ownerDisabled_ = false;
    HWND lastFocus_ = nullptr;
    // One tooltip window for every control; the mouse reaches it through the controls'
    // procedure (TTM_RELAYEVENT), not through the common controls' own subclassing.
    HWND tips_ = nullptr;
    std::map<HWND, std::wstring> tipTexts_;  // the texts the tooltip window points at
};

}  // namespace platform
