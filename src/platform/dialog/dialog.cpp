/*
 * Holds the state of a dialog's controls apart from any screen and applies the rules of typing,
 * clicking, selecting and focus to it. Setters called by the program change a ControlState and
 * tell the view, if there is one, without running handlers. The User methods stand for the person:
 * on an open dialog they change the state, then run the handler registered with On and the virtual
 * hooks. InitDialog opens the dialog and EndDialog closes it. Modal loops, message boxes, choosers
 * and timers are passed to the installed backend.
 */
#include "platform/dialog/dialog.h"

#include <algorithm>
#include <stdexcept>

#include "platform/dialog/backend.h"
#include "platform/system/event_loop.h"
#include "platform/system/gbk.h"

namespace platform {

namespace {

// Bytes of the form 10xxxxxx continue a UTF-8 character: 保 is E4 BF 9D, and its last two bytes
// match.
bool IsContinuationByte(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

// What typing changed: the text's unchanged start and end (in bytes, never inside a UTF-8
// character); the typed part lies between them.
struct TypedSpan {
    size_t prefix = 0;
    size_t suffix = 0;
};

// Matches the two texts from the front and then from the back. "1234" becoming "12x34" gives
// prefix 2 and suffix 2, which leaves "x" as the typed part.
TypedSpan FindTyped(std::string_view before, std::string_view after) {
    // Different characters can share their first bytes, so after the comparison the prefix is
    // walked back to the start of a character.
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    while (prefix > 0 && prefix < after.size() && IsContinuationByte(after[prefix])) --prefix;
    // The suffix may use only what the prefix left, or the two would overlap: for "11" becoming
    // "111" the prefix is 2, the suffix 0, and the typed part is the third "1".
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    while (suffix > 0 && IsContinuationByte(after[after.size() - suffix])) --suffix;
    return {prefix, suffix};
}

// A digit-only edit refuses non-digits as they are typed or pasted, but what it already
// held stays (a phone number loaded as fifteen spaces keeps them when one digit is typed
// in).
std::string KeepTypedDigits(const std::string& before, std::string_view after) {
    const TypedSpan span = FindTyped(before, after);
    std::string text(after.substr(0, span.prefix));
    // Only the typed part is filtered. With "12" held and "1a32" given, the typed part is "a3",
    // and the result is "132".
    for (char ch : after.substr(span.prefix, after.size() - span.prefix - span.suffix)) {
        if (ch >= '0' && ch <= '9') text += ch;
    }
    text += after.substr(after.size() - span.suffix);
    return text;
}

// Limits are counted in GBK, where a Chinese character takes two bytes, and not in the three it
// has in UTF-8.
size_t GbkBytes(std::string_view utf8) { return platform::Utf8ToGbk(utf8).size(); }

// An edit with a limit takes the typed characters, in order, while they fit beside what
// stays; the rest is refused, as a pasted text too long for the edit is cut.
std::string KeepTypedWithin(const std::string& before, std::string_view after, size_t maxBytes) {
    const TypedSpan span = FindTyped(before, after);
    const std::string_view head = after.substr(0, span.prefix);
    const std::string_view tail = after.substr(after.size() - span.suffix);
    const std::string_view typed =
        after.substr(span.prefix, after.size() - span.prefix - span.suffix);
    // The text that stays is counted first. If it already fills the limit, nothing typed is added,
    // but nothing held is cut either.
    size_t used = GbkBytes(head) + GbkBytes(tail);
    size_t kept = 0;
    // With a limit of 8, "保存" held and "abcde" typed behind it, used starts at 4 and reaches 8 at
    // "d"; "e" would make 9, so "保存abcd" remains.
    while (kept < typed.size()) {
        // Whole characters are taken, so the cut never leaves part of one.
        size_t next = kept + 1;
        while (next < typed.size() && IsContinuationByte(typed[next])) ++next;
        const size_t width = GbkBytes(typed.substr(kept, next - kept));
        if (used + width > maxBytes) break;
        used += width;
        kept = next;
    }
    std::string text(head);
    text += typed.substr(0, kept);
    text += tail;
    return text;
}

bool IsCombo(const ControlState& c) { return c.tmpl->kind == ControlKind::ComboBox; }
bool IsPushButton(const ControlTemplate& t) {
    return t.kind == ControlKind::PushButton || t.kind == ControlKind::DefPushButton;
}
// Besides the kinds that only show something, a control with kStaticId is left out: ResetControls
// keeps no state for it.
bool TakesFocus(const ControlTemplate& t) {
    switch (t.kind) {
        case ControlKind::Static:
        case ControlKind::GroupBox:
        case ControlKind::Icon:
        case ControlKind::ProgressBar:
            return false;
        default:
            return t.id != kStaticId;
    }
}
bool IsButtonLike(const ControlState& c) {
    switch (c.tmpl->kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            return true;
        default:
            return false;
    }
}
}  // namespace

// The control states point into the controls of tmpl_, so that list must stay in place and
// unchanged while the dialog lives.
Dialog::Dialog(const DialogTemplate& tmpl) : tmpl_(tmpl), caption_(tmpl.caption) {
    ResetControls();
}

void Dialog::SetCaption(std::string_view utf8) {
    if (caption_ == utf8) return;
    caption_ = std::string(utf8);
    if (view_) view_->CaptionChanged();
}

// A dialog can be destroyed with no backend installed. Otherwise its timers go first, as their
// callbacks hold this dialog's address.
Dialog::~Dialog() {
    if (HasBackend()) {
        CurrentBackend().Loop().KillTimers(this);
        CurrentBackend().Forget(*this);
    }
}

void Dialog::ResetControls() {
    controls_.clear();
    for (const ControlTemplate& t : tmpl_.controls) {
        // Controls with this id cannot be told apart, so they get no entry and Find does not know
        // them.
        if (t.id == kStaticId) continue;
        ControlState s;
        s.tmpl = &t;
        // A combo starts with its list and no text, and an edit starts empty; the template's text
        // is used for the other kinds.
        if (t.kind == ControlKind::ComboBox) {
            s.items = t.items;
            if (t.style & kSorted) std::stable_sort(s.items.begin(), s.items.end());
        } else if (t.kind != ControlKind::Edit) {
            s.text = t.text;
        }
        s.masked = t.kind == ControlKind::Edit && (t.style & kPassword) != 0;
        // If two templates share an id, the later one replaces the state, and tmpl points to it.
        // Loops over the template compare tmpl with the entry at hand to pass over the earlier
        // one.
        controls_[t.id] = std::move(s);
    }
}

int Dialog::DoModal() { return CurrentBackend().RunModal(*this); }

void Dialog::Create() { CurrentBackend().Show(*this); }

// open_ is set before the hook runs, so OnInitDialog can already set the focus or end the dialog.
// The focus and result of an earlier showing are cleared; the controls keep their state.
void Dialog::InitDialog() {
    open_ = true;
    result_ = 0;
    focus_ = 0;
    OnInitDialog();
}

// open_ is cleared first, so a second call does nothing and the first result stands: EndDialog(1)
// and then EndDialog(2) leaves 1. The timers are stopped before the view hears of the end.
void Dialog::EndDialog(int result) {
    if (!open_) return;
    open_ = false;
    result_ = result;
    if (HasBackend()) CurrentBackend().Loop().KillTimers(this);
    if (view_) view_->Closed(result);
}

ControlState* Dialog::Find(int id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}
const ControlState* Dialog::Find(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

// Throws for an unknown id, where the other getters return an empty or neutral value; use it where
// the control must exist.
const ControlState& Dialog::State(int id) const {
    const ControlState* c = Find(id);
    if (!c)
        throw std::out_of_range("no control " + std::to_string(id) + " in dialog " +
                                std::to_string(tmpl_.id));
    return *c;
}

void Dialog::Changed(int id) {
    if (view_) view_->ControlChanged(id);
}

void Dialog::EnableWindow(int id, bool enable) {
    if (ControlState* c = Find(id); c && c->enabled != enable) {
        c->enabled = enable;
        Changed(id);
    }
}

bool Dialog::IsWindowEnabled(int id) const {
    const ControlState* c = Find(id);
    return c && c->enabled;
}

// The limit, the digit rule and the input rule bind only typing, so the program can set a text
// they would refuse. The view is told even when the text is the same, as the showing position is
// reset too.
void Dialog::SetWindowText(int id, std::string_view utf8) {
    if (ControlState* c = Find(id)) {
        c->text = std::string(utf8);
        c->shownFromStart = true;
        Changed(id);
    }
}

void Dialog::SetToolTip(int id, std::string_view utf8) {
    if (ControlState* c = Find(id); c && c->toolTip != utf8) {
        c->toolTip = std::string(utf8);
        Changed(id);
    }
}

std::string Dialog::ToolTip(int id) const {
    const ControlState* c = Find(id);
    return c ? c->toolTip : std::string();
}

std::string Dialog::GetWindowText(int id) const {
    const ControlState* c = Find(id);
    return c ? c->text : std::string();
}

void Dialog::SetCheck(int id, bool checked) {
    if (ControlState* c = Find(id); c && c->checked != checked) {
        c->checked = checked;
        Changed(id);
    }
}

bool Dialog::GetCheck(int id) const {
    const ControlState* c = Find(id);
    return c && c->checked;
}

// An index outside the list clears the selection and the text and returns false: with three items,
// index 3 leaves curSel at -1. No SelChange handler runs; that is for UserSelect.
bool Dialog::SetCurSel(int id, int index) {
    ControlState* c = Find(id);
    if (!c || !IsCombo(*c)) return false;
    bool valid = index >= 0 && index < static_cast<int>(c->items.size());
    c->curSel = valid ? index : -1;
    c->text = valid ? c->items[static_cast<size_t>(index)] : std::string();
    Changed(id);
    return valid;
}

void Dialog::SetProgressRange(int id, int range) {
    ControlState* c = Find(id);
    if (!c || c->tmpl->kind != ControlKind::ProgressBar) return;
    // The range is at least 1, and the position is pulled inside it: at position 80, a new range
    // of 50 moves it to 50.
    c->range = std::max(1, range);
    c->position = std::clamp(c->position, 0, c->range);
    Changed(id);
}

void Dialog::SetProgressPos(int id, int position) {
    ControlState* c = Find(id);
    if (!c || c->tmpl->kind != ControlKind::ProgressBar) return;
    // With a range of 100, 120 is kept as 100. Setting the same position again does not trouble
    // the view.
    const int kept = std::clamp(position, 0, c->range);
    if (kept == c->position) return;
    c->position = kept;
    Changed(id);
}

int Dialog::GetProgressPos(int id) const {
    const ControlState* c = Find(id);
    return c ? c->position : 0;
}

int Dialog::GetProgressRange(int id) const {
    const ControlState* c = Find(id);
    return c ? c->range : 0;
}

int Dialog::GetCurSel(int id) const {
    const ControlState* c = Find(id);
    return c ? c->curSel : -1;
}

int Dialog::GetCount(int id) const {
    const ControlState* c = Find(id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

std::string Dialog::GetItemText(int id, int index) const {
    const ControlState* c = Find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
    return c->items[static_cast<size_t>(index)];
}

// Works on any kind of control, but clears only its items, selection and text; the rows of a list
// view are emptied by ListClear.
void Dialog::ResetContent(int id) {
    if (ControlState* c = Find(id)) {
        c->items.clear();
        c->curSel = -1;
        c->text.clear();
        Changed(id);
    }
}

// The new list is compared before it is sorted, so the same items in another order still count as
// a change for a sorted combo.
void Dialog::SetItems(int id, std::vector<std::string> items) {
    ControlState* c = Find(id);
    if (!c || !IsCombo(*c) || c->items == items) return;
    if (c->tmpl->style & kSorted) std::stable_sort(items.begin(), items.end());
    c->items = std::move(items);
    // The selection follows the index and not the item's text. With item 2 selected, a new list of
    // two items leaves none selected and the text as it was; with item 1 selected, the text
    // becomes that of the new item 1.
    if (c->curSel >= static_cast<int>(c->items.size())) c->curSel = -1;
    if (c->curSel >= 0) c->text = c->items[static_cast<size_t>(c->curSel)];
    Changed(id);
}

void Dialog::AddString(int id, std::string_view utf8) {
    ControlState* c = Find(id);
    if (!c || !IsCombo(*c)) return;
    std::string item(utf8);
    if (c->tmpl->style & kSorted) {
        auto pos = std::upper_bound(c->items.begin(), c->items.end(), item);
        // The place is taken before the insertion, which makes pos invalid.
        int at = static_cast<int>(pos - c->items.begin());
        c->items.insert(pos, std::move(item));
        // An item put at or before the selected one moves it down. With "a" and "c" held and "c"
        // selected at 1, adding "b" makes the selection 2, still "c".
        if (c->curSel >= at) ++c->curSel;
    } else {
        c->items.push_back(std::move(item));
    }
    Changed(id);
}

// Zero means no limit. The limit works on later typing and does not cut the text already held.
void Dialog::LimitText(int id, size_t maxGbkBytes) {
    if (ControlState* c = Find(id)) c->maxBytes = maxGbkBytes;
}

// The rule is asked by UserType with the whole text that would result, after the digit filter and
// the limit have been applied.
void Dialog::SetInputRule(int id, std::function<bool(std::string_view)> accepts) {
    if (ControlState* c = Find(id)) c->accepts = std::move(accepts);
}

void Dialog::ShowPassword(int id, bool shown) {
    ControlState* c = Find(id);
    // masked is the opposite of shown, so equality with !shown means nothing would change.
    if (!c || c->tmpl->kind != ControlKind::Edit || c->masked == !shown) return;
    c->masked = !shown;
    Changed(id);
}

// True for any known control that is not masked, an ordinary edit included; false for an unknown
// id.
bool Dialog::IsPasswordShown(int id) const {
    const ControlState* c = Find(id);
    return c && !c->masked;
}

// Refused while the dialog is closed or the control is disabled. The view is told here; UserFocus,
// which records where the person went, does not tell it.
bool Dialog::SetFocus(int id) {
    const ControlState* c = Find(id);
    if (!c || !c->enabled || !open_ || !TakesFocus(*c->tmpl)) return false;
    focus_ = id;
    if (view_) view_->FocusChanged(id);
    return true;
}

int Dialog::MessageBox(std::string_view text) {
    CurrentBackend().MessageBox(this, std::string(text));
    return IDOK;
}

bool Dialog::AskYesNo(std::string_view text) {
    return CurrentBackend().AskYesNo(this, std::string(text));
}

void Dialog::CloseMessageBox() {
    if (HasBackend()) CurrentBackend().CloseMessageBox(this);
}

std::string Dialog::ChooseFolder(std::string_view title, const std::string& startDir) {
    return CurrentBackend().ChooseFolder(this, std::string(title), startDir);
}

std::string Dialog::ChooseNewFolder(std::string_view title, const std::string& startDir) {
    return CurrentBackend().ChooseNewFolder(this, std::string(title), startDir);
}

std::string Dialog::ChooseFile(std::string_view title, const std::string& startDir,
                               const std::string& pattern) {
    return CurrentBackend().ChooseFile(this, std::string(title), startDir, pattern);
}

std::string Dialog::ChooseSaveFile(std::string_view title, const std::string& startDir,
                                   const std::string& suggestedName, const std::string& pattern) {
    return CurrentBackend().ChooseSaveFile(this, std::string(title), startDir, suggestedName,
                                           pattern);
}

SaveAnswer Dialog::AskSaveChanges(std::string_view text) {
    return CurrentBackend().AskSaveChanges(this, std::string(text));
}

void Dialog::SetTimer(int timerId, unsigned periodMs) {
    // The dialog and timerId together name the timer. The callback captures this, so it must not
    // outlive the dialog; EndDialog and the destructor stop the timers.
    CurrentBackend().Loop().SetTimer(this, timerId, periodMs,
                                     [this, timerId] { FireTimer(timerId); });
}

void Dialog::KillTimer(int timerId) { CurrentBackend().Loop().KillTimer(this, timerId); }

void Dialog::AppendSystemMenu(int command, std::string_view text) {
    systemMenu_.push_back({command, std::string(text)});
    if (view_) view_->SystemMenuChanged();
}

// Entries are searched in the order they were added and the first match runs, so a second handler
// for the same notification and id is not reached.
void Dialog::On(Notify notify, int id, std::function<void()> handler) {
    messageMap_.push_back({notify, id, std::move(handler)});
}

void Dialog::Dispatch(Notify notify, int id) {
    for (const MapEntry& e : messageMap_) {
        if (e.notify == notify && e.id == id) {
            // Copy: a handler may end the dialog or add entries while it runs.
            auto handler = e.handler;
            handler();
            // Return without going on with the loop: a handler that added entries may have moved
            // messageMap_, and the loop's iterators would no longer be valid.
            return;
        }
    }
}

// The state changes first, then the view and the Clicked handler are told, so a handler reads the
// new check with GetCheck. The result says the click was accepted, not that anything changed.
bool Dialog::UserClick(int id) {
    ControlState* c = Find(id);
    if (!c || !c->enabled || !open_ || !IsButtonLike(*c)) return false;
    switch (c->tmpl->kind) {
        case ControlKind::CheckBox:
            c->checked = !c->checked;
            Changed(id);
            break;
        case ControlKind::RadioButton: {
            // Auto radio buttons: checking one clears the others of its group, which runs
            // from a kGroupStart button to the next.
            const auto& all = tmpl_.controls;
            // Take radio buttons A, B, C and D, with group starts at A and D. A click on C finds
            // it at 2, walks back to A at 0, checks C, clears A and B, and stops at D.
            size_t at = 0;
            while (at < all.size() && all[at].id != id) ++at;
            size_t first = at;
            while (first > 0 && !(all[first].style & kGroupStart)) --first;
            for (size_t i = first; i < all.size(); ++i) {
                if (i > first && (all[i].style & kGroupStart)) break;
                // Other controls standing inside a group are passed over; they end it only if they
                // carry kGroupStart themselves.
                if (all[i].kind != ControlKind::RadioButton) continue;
                SetCheck(all[i].id, all[i].id == id);
            }
            break;
        }
        default:
            break;
    }
    // Read before dispatching: a handler may change the dialog's controls.
    const bool commandButton =
        c->tmpl->kind == ControlKind::DefPushButton || c->tmpl->kind == ControlKind::PushButton;
    Dispatch(Notify::Clicked, id);
    if (commandButton) {
        // Standard command buttons end the dialog unless the map handles them.
        if (id == IDOK && open_) OnOK();
        // open_ is read again after the handler, so one that has ended the dialog is not followed
        // by a second ending.
        if (id == IDCANCEL && open_) OnCancel();
    } else {
        OnUserChange(id);
    }
    return true;
}

// Choosing the item that is already selected is accepted and reported like any other choice.
bool Dialog::UserSelect(int id, int index) {
    ControlState* c = Find(id);
    if (!c || !c->enabled || !open_ || !IsCombo(*c)) return false;
    if (index < 0 || index >= static_cast<int>(c->items.size())) return false;
    c->curSel = index;
    c->text = c->items[static_cast<size_t>(index)];
    Changed(id);
    Dispatch(Notify::SelChange, id);
    OnUserChange(id);
    return true;
}

// utf8 is the whole text the control would hold after the typing, not just the new characters;
// FindTyped works out what was added. False means the control did not change.
bool Dialog::UserType(int id, std::string_view utf8) {
    ControlState* c = Find(id);
    if (!c || !c->enabled || !open_) return false;
    const ControlTemplate& t = *c->tmpl;
    if (t.kind == ControlKind::Edit) {
        if (t.style & kReadOnly) return false;
        // Typed into, refused or not, the edit keeps its caret where the typing left it.
        c->shownFromStart = false;
        std::string next =
            (t.style & kDigitsOnly) ? KeepTypedDigits(c->text, utf8) : std::string(utf8);
        // The limit is applied to what the digit filter left. With "12" held, a limit of 4 and
        // "12a345" given, the filter makes "12345" and the limit "1234".
        if (c->maxBytes != 0) next = KeepTypedWithin(c->text, next, c->maxBytes);
        // The rule takes or refuses the result as a whole: on a refusal the held text stays, and
        // no shorter part of the typing is tried. It is not asked when nothing changed.
        if (c->accepts && next != c->text && !c->accepts(next)) next = c->text;
        if (next == c->text && utf8 != c->text) {
            // Every typed character was refused: the edit did not change, and an edit
            // that did not change says nothing. The view shows the text it kept.
            Changed(id);
            return false;
        }
        c->text = std::move(next);
    } else if (IsCombo(*c) && (t.style & kDropDown)) {
        // Typing into a combo's edit field leaves the list without a selected item.
        c->text = std::string(utf8);
        c->curSel = -1;
    } else {
        return false;
    }
    Changed(id);
    Dispatch(Notify::EditChange, id);
    OnUserChange(id);
    return true;
}

void Dialog::UserSysCommand(int command) {
    if (open_) OnSysCommand(command);
}

void Dialog::UserDropPaths(const std::vector<std::string>& paths) {
    if (open_ && Template().takesDroppedPaths && !paths.empty()) OnDropPaths(paths);
}

// Id 0 means that no control has the focus, and is accepted even on a closed dialog.
bool Dialog::UserFocus(int id) {
    if (id == 0) {
        focus_ = 0;
        return true;
    }
    const ControlState* c = Find(id);
    if (!c || !c->enabled || !open_ || !TakesFocus(*c->tmpl)) return false;
    focus_ = id;
    return true;
}

void Dialog::MoveFocusOn() {
    const auto& all = tmpl_.controls;
    size_t at = 0;
    while (at < all.size() && all[at].id != focus_) ++at;
    // From the focused control on, round to the start; with none focused, from the start.
    const size_t start = at < all.size() ? at + 1 : 0;
    // Each control is looked at once, the focused one last: with five controls and the focus at
    // index 3, the order is 4, 0, 1, 2, 3. If none can take the focus, it stays.
    for (size_t step = 0; step < all.size(); ++step) {
        const ControlTemplate& t = all[(start + step) % all.size()];
        // TakesFocus must come first: it rules out kStaticId, for which State would throw.
        if (TakesFocus(t) && State(t.id).tmpl == &t && IsWindowEnabled(t.id)) {
            focus_ = t.id;
            return;
        }
    }
}

// The id alone is not enough: a control with IDOK that is not a push button does not count.
bool Dialog::EnterEndsDialog() const {
    const ControlState* ok = Find(IDOK);
    return ok && IsPushButton(*ok->tmpl);
}

void Dialog::UserCancel() {
    if (open_) OnCancel();
}

void Dialog::UserActivateWindow() {
    if (open_) OnWindowActivated();
}

void Dialog::UserEscape() {
    if (open_ && EscapeEndsDialog()) OnCancel();
}

// Enter is offered in a fixed order: to a focused push button, to a focused list with a selected
// row, then as a move to the next control when the dialog has no OK button, then to the default
// button, and last to OnOK.
void Dialog::UserOk() {
    if (!open_) return;
    if (const ControlState* c = Find(focus_); c && c->enabled && IsPushButton(*c->tmpl)) {
        UserClick(focus_);
        return;
    }
    if (const ControlState* c = FindList(focus_); c && c->enabled && !c->selectedRows.empty()) {
        // selectedRows is kept in ascending order, so the front is the topmost selected row.
        UserActivateRow(focus_, c->selectedRows.front());
        return;
    }
    if (!EnterEndsDialog()) {
        MoveFocusOn();
        return;
    }
    for (const ControlTemplate& t : tmpl_.controls) {
        if (t.kind == ControlKind::DefPushButton) {
            // A disabled default button uses up the key: OnOK is not called in its place.
            if (IsWindowEnabled(t.id)) UserClick(t.id);
            return;
        }
    }
    OnOK();
}

namespace {
// The letter a caption marks with '&' ("&&" is an ampersand), in upper case; 0 for none.
char MnemonicOf(std::string_view caption) {
    // The bound keeps the look at the next character inside the caption, so a single '&' at the
    // very end marks nothing.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        const char next = caption[i + 1];
        if (next == '&') {
            // Steps over the second '&' of a pair, which would otherwise be taken for a mark: "A
            // && B(&C)" gives 'C'.
            ++i;
            continue;
        }
        return next >= 'a' && next <= 'z' ? static_cast<char>(next - 'a' + 'A') : next;
    }
    return 0;
}
}  // namespace

// Letters are compared in upper case, against the control's present text and not the template's,
// so a caption changed by SetWindowText changes its key. Disabled controls are passed over, and
// the first match in template order decides.
bool Dialog::UserMnemonic(char letter) {
    if (!open_) return false;
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    for (const ControlTemplate& t : tmpl_.controls) {
        const ControlState* c = Find(t.id);
        if (!c || c->tmpl != &t || !c->enabled || MnemonicOf(c->text) != letter) continue;
        return UserClick(t.id);
    }
    return false;
}

// Clicks the first enabled push button, in template order, whose present text begins with "保存"; a
// text such as "保存(&S)" qualifies. False leaves the key unused.
bool Dialog::UserSaveKey() {
    if (!open_) return false;
    for (const ControlTemplate& t : tmpl_.controls) {
        const ControlState* c = Find(t.id);
        if (!c || c->tmpl != &t || !IsPushButton(t) || !c->enabled) continue;
        if (c->text.starts_with("保存")) return UserClick(t.id);
    }
    return false;
}

// Null for a control of another kind as well as for an unknown id, so the List methods do nothing
// when given the wrong control.
ControlState* Dialog::FindList(int id) {
    ControlState* c = Find(id);
    return c && c->tmpl->kind == ControlKind::ListView ? c : nullptr;
}

const ControlState* Dialog::FindList(int id) const {
    const ControlState* c = Find(id);
    return c && c->tmpl->kind == ControlKind::ListView ? c : nullptr;
}

int Dialog::ListRowCount(int id) const {
    const ControlState* c = FindList(id);
    return c ? static_cast<int>(c->rows.size()) : 0;
}

std::string Dialog::ListCell(int id, int row, int column) const {
    const ControlState* c = FindList(id);
    if (!c || row < 0 || row >= static_cast<int>(c->rows.size()) || column < 0) return {};
    const auto& cells = c->rows[static_cast<size_t>(row)];
    return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : "";
}

// A row equal to the count appends: with three rows, 3 adds a fourth and 4 is refused.
bool Dialog::ListSetRow(int id, int row, std::vector<std::string> cells) {
    ControlState* c = FindList(id);
    if (!c || row < 0 || row > static_cast<int>(c->rows.size())) return false;
    // The template's items are the columns of a list, so missing cells become empty and surplus
    // ones are dropped.
    cells.resize(c->tmpl->items.size());
    if (row == static_cast<int>(c->rows.size())) {
        c->rows.push_back(std::move(cells));
    } else if (c->rows[static_cast<size_t>(row)] != cells) {
        c->rows[static_cast<size_t>(row)] = std::move(cells);
    } else {
        return true;  // unchanged: the view has nothing to redraw
    }
    Changed(id);
    return true;
}

void Dialog::ListSetRows(int id, std::vector<std::vector<std::string>> rows) {
    ControlState* c = FindList(id);
    if (!c) return;
    // Fitted to the columns before the comparison, or short rows would differ from the held ones
    // each time and cause a redraw.
    for (std::vector<std::string>& cells : rows) cells.resize(c->tmpl->items.size());
    if (rows == c->rows) return;
    c->rows = std::move(rows);
    const int count = static_cast<int>(c->rows.size());
    // The selection keeps its row numbers, not the contents of the rows: with 1 and 4 selected, a
    // new list of three rows leaves 1. No SelChange handler is run.
    std::erase_if(c->selectedRows, [count](int r) { return r >= count; });
    Changed(id);
}

void Dialog::ListClear(int id) {
    if (ControlState* c = FindList(id)) {
        c->rows.clear();
        c->selectedRows.clear();
        Changed(id);
    }
}

std::vector<int> Dialog::ListSelection(int id) const {
    const ControlState* c = FindList(id);
    return c ? c->selectedRows : std::vector<int>();
}

void Dialog::ListSetSelection(int id, std::vector<int> rows) {
    ControlState* c = FindList(id);
    if (!c) return;
    const int count = static_cast<int>(c->rows.size());
    // The selection is kept in range, ascending and without repeats: in a list of four rows, 4, 1,
    // 1, -1 becomes 1. Sorting must come before unique, which removes only neighbouring repeats.
    std::erase_if(rows, [count](int r) { return r < 0 || r >= count; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows == c->selectedRows) return;
    c->selectedRows = std::move(rows);
    Changed(id);
}

// Sets only the mark in the column header; the rows are not reordered, which is left to the
// caller. A column outside the list removes the mark.
void Dialog::ListSetSortIndicator(int id, int column, bool descending) {
    ControlState* c = FindList(id);
    if (!c) return;
    if (column < 0 || column >= static_cast<int>(c->tmpl->items.size())) column = -1;
    if (column == c->sortColumn && descending == c->sortDescending) return;
    c->sortColumn = column;
    c->sortDescending = descending;
    Changed(id);
}

int Dialog::ListSortColumn(int id) const {
    const ControlState* c = FindList(id);
    return c ? c->sortColumn : -1;
}

bool Dialog::ListSortDescending(int id) const {
    const ControlState* c = FindList(id);
    return c && c->sortDescending;
}

int Dialog::ListClickedColumn(int id) const {
    const ControlState* c = FindList(id);
    return c ? c->clickedColumn : -1;
}

int Dialog::ListActivatedRow(int id) const {
    const ControlState* c = FindList(id);
    return c ? c->activatedRow : -1;
}

// The common gate for the person's actions on a list: it must exist, be enabled and belong to an
// open dialog.
ControlState* Dialog::UserList(int id) {
    ControlState* c = FindList(id);
    return c && c->enabled && open_ ? c : nullptr;
}

bool Dialog::UserSelectRows(int id, std::vector<int> rows) {
    ControlState* c = UserList(id);
    if (!c) return false;
    // A copy, because ListSetSelection changes the list in place. Comparing after its clean-up
    // means that choosing the same rows in another order runs no handler.
    const std::vector<int> before = c->selectedRows;
    ListSetSelection(id, std::move(rows));
    if (c->selectedRows != before) Dispatch(Notify::SelChange, id);
    return true;
}

bool Dialog::UserClickColumn(int id, int column) {
    ControlState* c = UserList(id);
    if (!c || column < 0 || column >= static_cast<int>(c->tmpl->items.size())) return false;
    // Stored before the dispatch, since a handler takes no arguments and asks ListClickedColumn
    // which column it was.
    c->clickedColumn = column;
    Dispatch(Notify::ColumnClick, id);
    return true;
}

bool Dialog::UserActivateRow(int id, int row) {
    ControlState* c = UserList(id);
    if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return false;
    // Stored first for the same reason: the Activate handler reads it through ListActivatedRow.
    c->activatedRow = row;
    Dispatch(Notify::Activate, id);
    return true;
}

const char* ControlKindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Static:
            return "label";
        case ControlKind::GroupBox:
            return "group box";
        case ControlKind::PushButton:
            return "push button";
        case ControlKind::DefPushButton:
            return "default push button";
        case ControlKind::CheckBox:
            return "check box";
        case ControlKind::RadioButton:
            return "radio button";
        case ControlKind::Edit:
            return "edit";
        case ControlKind::ComboBox:
            return "combo box";
        case ControlKind::Icon:
            return "icon";
        case ControlKind::ProgressBar:
            return "progress bar";
        case ControlKind::ListView:
            return "list view";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new kind has no name.
    return "control";
}

// Judges by kind alone, so unlike TakesFocus it also says yes for a button or edit that carries
// kStaticId.
bool IsInteractiveKind(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::Edit:
        case ControlKind::ComboBox:
        case ControlKind::ListView:
            return true;
        default:
            return false;
    }
}

}  // namespace platform
