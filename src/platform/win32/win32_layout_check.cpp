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

// Measures the controls of one dialog and collects a sentence for each problem. The window's
// device context is held with the view's font selected from constructor to destructor, so Width,
// Fit and the line height all rest on the same font. The view is kept by reference and must
// outlive the checker.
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

    // Works out, for each kind of control, the room its text needs and the room it has. The
    // comparisons are strict, so a text that fits exactly is accepted. Where a branch returns on
    // an empty text, the height is not checked either, since nothing would be cut off.
    void Fit(const Control& c) {
        const RECT r = Geometry(c);
        const int width = r.right - r.left, height = r.bottom - r.top;
        const std::wstring text = WithoutMnemonics(WindowText(c.wnd));
        const int lineHeight = static_cast<int>(metrics_.tmHeight);
        switch (c.tmpl->kind) {
            case ControlKind::Static:
                if (text.empty()) return;
                if (c.tmpl->style & kMultiLine) {
                    // With DT_CALCRECT nothing is drawn: the rectangle's width goes in as the
                    // wrapping width and the needed size comes back. The right edge grows past the
                    // width only when a single word is too long to wrap. DT_NOPREFIX is needed
                    // because the mnemonics are already gone, and a remaining ampersand is a real
                    // one.
                    RECT need{0, 0, width, 0};
                    std::wstring shown = text;
                    ::DrawTextW(dc_, shown.data(), static_cast<int>(shown.size()), &need,
                                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                    if (need.right > width) TooWide(c, text, need.right, width);
                    if (need.bottom > height) TooLow(c, need.bottom, height);
                } else {
                    if (Width(text) > width) TooWide(c, text, Width(text), width);
                    if (lineHeight > height) TooLow(c, lineHeight, height);
                }
                break;
            case ControlKind::GroupBox:
                if (text.empty()) return;
                // The indent counts on both sides of the title: at 96 dpi a 90 px title needs 90 +
                // 16 = 106 px and is reported in a box 100 px wide.
                if (Width(text) + 2 * Scaled(kGroupIndent) > width)
                    TooWide(c, text, Width(text) + 2 * Scaled(kGroupIndent), width);
                if (lineHeight > height) TooLow(c, lineHeight, height);
                break;
            case ControlKind::PushButton:
            case ControlKind::DefPushButton:
                if (text.empty()) return;
                // The needed width in the message includes the inset on both sides, so it can be
                // compared directly with the button's full width.
                if (Width(text) + 2 * Scaled(kButtonInset) > width)
                    TooWide(c, text, Width(text) + 2 * Scaled(kButtonInset), width);
                if (lineHeight + Scaled(kEditFrame) > height)
                    TooLow(c, lineHeight + Scaled(kEditFrame), height);
                break;
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                if (text.empty()) return;
                // Here the part is taken off the free room instead of being added to the need: at
                // 96 dpi a box 100 px wide has 83 px left for its text.
                if (Width(text) + Scaled(kCheckBoxPart) > width)
                    TooWide(c, text, Width(text), width - Scaled(kCheckBoxPart));
                if (lineHeight > height) TooLow(c, lineHeight, height);
                break;
            // The content of an edit can change and scroll, so only the height of one line plus
            // its frame is checked, even when the edit is empty.
            case ControlKind::Edit:
                if (lineHeight + Scaled(kEditFrame) > height)
                    TooLow(c, lineHeight + Scaled(kEditFrame), height);
                break;
            case ControlKind::ComboBox: {
                const int available = width - Scaled(kComboParts);
                std::vector<std::wstring> texts;
                // CB_ERR is negative, so a failed count simply makes the loop run zero times.
                const int count = static_cast<int>(::SendMessageW(c.wnd, CB_GETCOUNT, 0, 0));
                for (int i = 0; i < count; ++i) {
                    const LRESULT n =
                        ::SendMessageW(c.wnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
                    if (n == CB_ERR) continue;
                    // CB_GETLBTEXTLEN does not count the terminating null, but CB_GETLBTEXT writes
                    // it. The extra element makes room for it and the resize afterwards drops it.
                    std::wstring item(static_cast<size_t>(n) + 1, L'\0');
                    ::SendMessageW(c.wnd, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                   reinterpret_cast<LPARAM>(item.data()));
                    item.resize(static_cast<size_t>(n));
                    texts.push_back(item);
                }
                // The control's own text is measured too, as it need not be equal to an item of
                // the list.
                if (c.tmpl->style & kDropDown) texts.push_back(WindowText(c.wnd));
                // Only the widest text is reported, so a combo box gives at most one problem
                // however many of its items are too long. Of equally wide texts the first is
                // named.
                std::wstring widest;
                for (const std::wstring& t : texts) {
                    if (Width(t) > Width(widest)) widest = t;
                }
                if (Width(widest) > available) TooWide(c, widest, Width(widest), available);
                break;
            }
            // These kinds show no text to measure.
            case ControlKind::Icon:
            case ControlKind::ProgressBar:
                break;
        }
    }

    void InsideDialog(const Control& c) {
        RECT client{};
        ::GetClientRect(view_.Window(), &client);
        const RECT r = Geometry(c);
        // A control without area covers no pixel and so cannot stick out.
        if (r.right <= r.left || r.bottom <= r.top) return;
        // The right and bottom edges are exclusive, so a control that ends exactly at the client
        // edge is inside. The message subtracts 1 to name the last pixel covered: edges 10 and 60
        // read as 10..59.
        if (r.left >= client.left && r.top >= client.top && r.right <= client.right &&
            r.bottom <= client.bottom)
            return;
        Report(Describe(c) + " lies outside the dialog: it spans x " + std::to_string(r.left) +
               ".." + std::to_string(r.right - 1) + ", y " + std::to_string(r.top) + ".." +
               std::to_string(r.bottom - 1) + " of a " + std::to_string(client.right) + " x " +
               std::to_string(client.bottom) + " px dialog");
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
