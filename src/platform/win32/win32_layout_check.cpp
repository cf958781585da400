// Finds what would look broken in a dialog window: texts wider or taller than the control
// that shows them (measured in the control's own font), interactive controls on top of
// one another, controls outside the dialog.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_dialog_view.h"
#include "platform/win32/win32_text.h"

namespace platform {

using win32::Utf8;

namespace {

using Control = Win32DialogView::Control;

// Room a control's frame and parts take from its text, in pixels at 96 dpi.
constexpr int kButtonInset = 4;        // push button: frame and focus rectangle, each side
constexpr int kCheckBoxPart = 13 + 4;  // check box or radio circle and the gap after it
constexpr int kGroupIndent = 8;        // group box: title's indent and the gap after it
constexpr int kComboParts = 17 + 6;    // combo box: the arrow button, the frame and margins
constexpr int kEditFrame = 2 + 2;      // edit: sunken edge above and below

// The buffer holds one element more than the text because GetWindowTextW also writes a terminating
// null. The final resize cuts to the count really copied, so the result has no null at its end and
// a window without text gives an empty string.
std::wstring WindowText(HWND w) {
    const int n = ::GetWindowTextLengthW(w);
    std::wstring text(static_cast<size_t>(std::max(n, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(::GetWindowTextW(w, text.data(), n + 1), 0)));
    return text;
}

// Caption text as drawn: "&x" shows x (a mnemonic), "&&" shows one ampersand.
std::wstring WithoutMnemonics(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skipping the ampersand and then copying whatever follows covers both cases in one step:
        // "&Save" gives "Save" and "R&&D" gives "R&D". An ampersand at the very end has nothing
        // after it and is kept, so "A&" stays "A&".
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

std::string Px(int px) { return std::to_string(px) + " px"; }

// A control's size and the text it shows now, in the control's font.
struct Box {
    int width, height;
    std::wstring text;
    int lineHeight;
};

class Checker {
  public:
    explicit Checker(const Win32DialogView& view)
        : view_(view), prefix_("dialog " + std::to_string(view.Template().id) + ": ") {
        // The font has to be selected before the metrics are read, otherwise they would describe
        // the context's default font. The previously selected object is kept so that the
        // destructor can put it back before releasing the context.
        dc_ = ::GetDC(view.Window());
        old_ = ::SelectObject(dc_, view.Font());
        ::GetTextMetricsW(dc_, &metrics_);
    }
    ~Checker() {
        ::SelectObject(dc_, old_);
        ::ReleaseDC(view_.Window(), dc_);
    }
    // A copy would restore the font and release the same device context a second time.
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    // Problems of single controls come first, in the order of Controls(), and overlapping pairs
    // follow. The list is moved out of the member, so a checker is meant for one run.
    std::vector<std::string> Run() {
        for (const Control& c : view_.Controls()) {
            Fit(c);
            InsideDialog(c);
        }
        Overlaps();
        return std::move(problems_);
    }

  private:
    // MulDiv rounds to the nearest pixel: at 120 dpi the 4 px button inset becomes 5, and 17 px
    // becomes 21 (21.25 before rounding).
    int Scaled(int px96) const { return ::MulDiv(px96, view_.Dpi(), 96); }

    // GetWindowRect answers in screen coordinates. Mapping the rectangle as two points moves both
    // corners into the dialog's client coordinates, the system that InsideDialog and Overlaps
    // compare in.
    RECT Geometry(const Control& c) const {
        RECT r{};
        ::GetWindowRect(c.wnd, &r);
        ::MapWindowPoints(nullptr, view_.Window(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // Measures the text as a single line, with ampersands counted as ordinary characters. That is
    // why Fit strips the mnemonics from captions before it calls this.
    int Width(const std::wstring& text) const {
        SIZE size{};
        ::GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    }

    // Gives, for example, control 7 ( followed by the kind's name, the caption in quotes and a
    // closing parenthesis. Controls with kStaticId have no number of their own to show, so they
    // get only kind and caption. The caption is the raw window text, mnemonic ampersands included.
    std::string Describe(const Control& c) const {
        std::string out;
        if (c.tmpl->id != kStaticId) out = "control " + std::to_string(c.tmpl->id) + " (";
        out += ControlKindName(c.tmpl->kind);
        // The window text of an edit or combo box is its current content, not a caption that would
        // identify it.
        if (c.tmpl->kind != ControlKind::Edit && c.tmpl->kind != ControlKind::ComboBox) {
            const std::wstring caption = WindowText(c.wnd);
            if (!caption.empty()) out += " \"" + Utf8(caption) + "\"";
        }
        if (c.tmpl->id != kStaticId) out += ")";
        return out;
    }

    void Report(const std::string& sentence) { problems_.push_back(prefix_ + sentence); }
    // The free room can come out negative when a control is narrower than its own parts: a combo
    // box 10 px wide at 96 dpi leaves 10 - 23 = -13, which is reported as 0 px.
    void TooWide(const Control& c, const std::wstring& text, int needed, int available) {
        Report("the text \"" + Utf8(text) + "\" of " + Describe(c) + " needs " + Px(needed) +
               " but only " + Px(std::max(available, 0)) + " are free");
    }
    void TooLow(const Control& c, int needed, int available) {
        Report("the text of " + Describe(c) + " needs " + Px(needed) + " of height but only " +
               Px(std::max(available, 0)) + " are free");
    }

    // What each kind of control needs around its text; kinds without text need nothing.
    using Fitter = void (Checker::*)(const Control&, const Box&);
    struct KindFit {
        ControlKind kind;
        Fitter fit;
    };
    void Fit(const Control& c) {
        static constexpr KindFit kFits[] = {
            {ControlKind::Static, &Checker::FitLabel},
            {ControlKind::GroupBox, &Checker::FitGroup},
            {ControlKind::PushButton, &Checker::FitPushButton},
            {ControlKind::DefPushButton, &Checker::FitPushButton},
            {ControlKind::CheckBox, &Checker::FitCheckOrRadio},
            {ControlKind::RadioButton, &Checker::FitCheckOrRadio},
            {ControlKind::Edit, &Checker::FitEdit},
            {ControlKind::ComboBox, &Checker::FitCombo},
            // Icons, progress bars and list views have no text to fit; a list scrolls.
        };
        const RECT r = Geometry(c);
        const Box box{r.right - r.left, r.bottom - r.top, WithoutMnemonics(WindowText(c.wnd)),
                      static_cast<int>(metrics_.tmHeight)};
        for (const KindFit& f : kFits) {
            if (f.kind == c.tmpl->kind) (this->*f.fit)(c, box);
        }
    }

    // Needs width, else reports text as too wide for what is free; likewise for height.
    void Need(const Control& c, const std::wstring& text, int width, int available) {
        if (width > available) TooWide(c, text, width, available);
    }
    void NeedHeight(const Control& c, int height, int available) {
        if (height > available) TooLow(c, height, available);
    }

    void FitLabel(const Control& c, const Box& b) {
        if (b.text.empty()) return;
        if (!(c.tmpl->style & kMultiLine)) {
            Need(c, b.text, Width(b.text), b.width);
            NeedHeight(c, b.lineHeight, b.height);
            return;
        }
        RECT need{0, 0, b.width, 0};
        std::wstring shown = b.text;
        ::DrawTextW(dc_, shown.data(), static_cast<int>(shown.size()), &need,
                    DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        Need(c, b.text, need.right, b.width);
        NeedHeight(c, need.bottom, b.height);
    }

    void FitGroup(const Control& c, const Box& b) {
        if (b.text.empty()) return;
        Need(c, b.text, Width(b.text) + 2 * Scaled(kGroupIndent), b.width);
        NeedHeight(c, b.lineHeight, b.height);
    }

    void FitPushButton(const Control& c, const Box& b) {
        if (b.text.empty()) return;
        Need(c, b.text, Width(b.text) + 2 * Scaled(kButtonInset), b.width);
        NeedHeight(c, b.lineHeight + Scaled(kEditFrame), b.height);
    }

    void FitCheckOrRadio(const Control& c, const Box& b) {
        if (b.text.empty()) return;
        Need(c, b.text, Width(b.text), b.width - Scaled(kCheckBoxPart));
        NeedHeight(c, b.lineHeight, b.height);
    }

    void FitEdit(const Control& c, const Box& b) {
        NeedHeight(c, b.lineHeight + Scaled(kEditFrame), b.height);
    }

    // The widest of the list's items and, for an editable combo, the typed text.
    void FitCombo(const Control& c, const Box& b) {
        // From the view: a long list may not be in the control yet.
        std::vector<std::wstring> texts;
        for (const std::string& item : view_.ComboItemsOf(c.wnd)) texts.push_back(win32::Wide(item));
        if (c.tmpl->style & kDropDown) texts.push_back(WindowText(c.wnd));
        std::wstring widest;
        for (const std::wstring& t : texts) {
            if (Width(t) > Width(widest)) widest = t;
        }
        Need(c, widest, Width(widest), b.width - Scaled(kComboParts));
    }

    // Against the page the controls lie on: the window, or more where the window scrolls.
    void InsideDialog(const Control& c) {
        RECT client{};
        ::GetClientRect(view_.Window(), &client);
        const SIZE page{std::max(client.right, view_.PageSize().cx),
                        std::max(client.bottom, view_.PageSize().cy)};
        RECT r = Geometry(c);
        ::OffsetRect(&r, view_.ScrollOffset().x, view_.ScrollOffset().y);
        if (r.right <= r.left || r.bottom <= r.top) return;
        if (r.left >= 0 && r.top >= 0 && r.right <= page.cx && r.bottom <= page.cy) return;
        Report(Describe(c) + " lies outside the dialog: it spans x " + std::to_string(r.left) +
               ".." + std::to_string(r.right - 1) + ", y " + std::to_string(r.top) + ".." +
               std::to_string(r.bottom - 1) + " of a " + std::to_string(page.cx) + " x " +
               std::to_string(page.cy) + " px dialog");
    }

    // The inner loop starts behind the outer index, so a pair is looked at once and no control is
    // compared with itself. Kinds that are not interactive are left out on both sides.
    void Overlaps() {
        const auto& all = view_.Controls();
        for (size_t i = 0; i < all.size(); ++i) {
            if (!IsInteractiveKind(all[i].tmpl->kind)) continue;
            const RECT a = Geometry(all[i]);
            for (size_t j = i + 1; j < all.size(); ++j) {
                if (!IsInteractiveKind(all[j].tmpl->kind)) continue;
                const RECT b = Geometry(all[j]);
                RECT both{};
                // Controls that merely touch are not reported: x 0 to 50 and x 50 to 100 share an
                // edge but no pixel.
                if (::IntersectRect(&both, &a, &b))
                    Report(Describe(all[i]) + " and " + Describe(all[j]) + " overlap");
            }
        }
    }

    const Win32DialogView& view_;
    std::string prefix_;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
    TEXTMETRICW metrics_{};
    std::vector<std::string> problems_;
};

}  // namespace

// A dialog without a window yields one sentence saying so, so an empty list means that the checks
// ran and found nothing. The temporary checker lives until Run has returned and then gives back
// the device context.
std::vector<std::string> Win32Backend::LayoutProblems(Dialog& dlg) {
    Win32DialogView* view = Shown(dlg);
    if (!view || !view->Window())
        return {"dialog " + std::to_string(dlg.Id()) + ": no window could be made"};
    return Checker(*view).Run();
}

}  // namespace platform
