#pragma once
// Dialog base class. The tool's dialogs derive from it, address their controls by
// resource number and bind handlers in a message map, as the dialogs of a Windows tool
// would. The control state lives here, in the core; a backend only mirrors it (Qt) or
// lets tests drive it (headless). Programmatic changes never raise notifications; only
// the User* calls, which stand for what a person does, do.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/backend.h"
#include "platform/dialog/dialog_template.h"

namespace platform {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class Dialog;

// What a backend attaches to a dialog to show it.
class DialogView {
  public:
    virtual ~DialogView() = default;
    // The state of control id changed (text, check, selection, items or enabling).
    virtual void ControlChanged(int id) = 0;
    // EndDialog was called.
    virtual void Closed(int result) = 0;
    // The system menu changed.
    virtual void SystemMenuChanged() {}
    // The window's caption changed (Dialog::SetCaption).
    virtual void CaptionChanged() {}
    // The dialog put the keyboard focus on control id.
    virtual void FocusChanged(int id) {}
};

// ColumnClick: a list view's heading was clicked (ListClickedColumn); Activate: a list
// view's row was opened (ListActivatedRow). SelChange also tells a list view's new
// selection.
enum class Notify { Clicked, SelChange, EditChange, ColumnClick, Activate };

struct ControlState {
    const ControlTemplate* tmpl = nullptr;
    bool enabled = true;
    bool checked = false;
    std::string text;                // edits, combos' edit fields, captions
    std::vector<std::string> items;  // combos
    int curSel = -1;                 // combos: -1 = no selection
    int position = 0;                // progress bars: 0 .. range
    int range = 100;
    bool masked = false;             // edits: the text shows as placeholders
    size_t maxBytes = 0;             // edits: the most bytes of GBK typing may leave; 0: any
    // Edits: what typing may leave in the edit; text it refuses is not taken.
    std::function<bool(std::string_view)> accepts;
    // Edits: the text was put there by the dialog, not typed, so the view shows it from
    // its start (a long name reopens showing how it begins, not how it ends).
    bool shownFromStart = false;
    // What the control takes and means, shown when the pointer rests on it; empty: none.
    std::string toolTip;
    // List views: the rows' cells, one a column heading; the selected rows, ascending;
    // the heading clicked and the row opened last.
    std::vector<std::vector<std::string>> rows;
    std::vector<int> selectedRows;
    int clickedColumn = -1;
    int activatedRow = -1;
    // The heading that shows the order of the rows (-1: none), and which way.
    int sortColumn = -1;
    bool sortDescending = false;
};

struct SystemMenuItem {
    int command = 0;  // 0 = separator
    std::string text;
};

class Dialog {
  public:
    explicit Dialog(const DialogTemplate& tmpl);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    const DialogTemplate& Template() const { return tmpl_; }
    int Id() const { return tmpl_.id; }
    // The window's caption: the template's until SetCaption changes it.
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string_view utf8);

    // Runs the dialog modally on the current backend; returns IDOK or IDCANCEL.
    int DoModal();
    // Shows the dialog without waiting for it to close (front ends that drive the
    // dialog themselves, tests, screenshots). Calls OnInitDialog.
    void Create();
    void EndDialog(int result);
    bool IsOpen() const { return open_; }
    int Result() const { return result_; }

    // --- controls by number ---------------------------------------------------------
    bool HasControl(int id) const { return controls_.count(id) != 0; }
    void EnableWindow(int id, bool enable);
    bool IsWindowEnabled(int id) const;
    void SetWindowText(int id, std::string_view utf8);
    std::string GetWindowText(int id) const;
    void SetToolTip(int id, std::string_view utf8);
    std::string ToolTip(int id) const;
    void SetCheck(int id, bool checked);
    bool GetCheck(int id) const;
    // Selects item index; an index outside the list clears the selection (and the
    // combo's edit field) and returns false, as a combo box does.
    bool SetCurSel(int id, int index);
    int GetCurSel(int id) const;
    int GetCount(int id) const;
    std::string GetItemText(int id, int index) const;
    void ResetContent(int id);
    void AddString(int id, std::string_view utf8);  // keeps sorted combos sorted
    // Replaces a combo's items at once, keeping the selected index (and showing its new
    // text); nothing changes where the items are the same.
    void SetItems(int id, std::vector<std::string> items);
    const ControlState& State(int id) const;
    // Progress bars: the range (at least 1) and the position, which is kept within it.
    void SetProgressRange(int id, int range);
    void SetProgressPos(int id, int position);
    int GetProgressPos(int id) const;
    int GetProgressRange(int id) const;

    // List views. A row holds a cell for each column heading (missing ones are empty).
    int ListRowCount(int id) const;
    std::string ListCell(int id, int row, int column) const;
    // Replaces row, or appends it when row is the row count; false for any other row.
    bool ListSetRow(int id, int row, std::vector<std::string> cells);
    // Replaces every row at once, a single change for the view to show (a table of a
    // thousand rows refilled row by row would be redrawn a thousand times); the selection
    // keeps the rows that remain.
    void ListSetRows(int id, std::vector<std::vector<std::string>> rows);
    // Removes every row (and the selection).
    void ListClear(int id);
    std::vector<int> ListSelection(int id) const;
    // Rows outside the list are left out.
    void ListSetSelection(int id, std::vector<int> rows);
    int ListClickedColumn(int id) const;
    // The arrow on the heading of the column the dialog sorted the rows by (the view never
    // sorts them itself); -1 shows none.
    void ListSetSortIndicator(int id, int column, bool descending);
    int ListSortColumn(int id) const;
    bool ListSortDescending(int id) const;
    int ListActivatedRow(int id) const;

    // What typing may leave in an edit. The edit takes as much of what is typed or pasted
    // as fits maxGbkBytes of GBK (0: no limit) and refuses a change that leaves text the
    // rule refuses; text set by the program is never checked.
    void LimitText(int id, size_t maxGbkBytes);
    void SetInputRule(int id, std::function<bool(std::string_view)> accepts);
    // A password edit shows its text, or placeholders again.
    void ShowPassword(int id, bool shown);
    bool IsPasswordShown(int id) const;
    // Puts the keyboard focus on a control, as the program does after telling the
    // installer what is wrong with it. False for a control that cannot take it.
    bool SetFocus(int id);

    // Modal message box with an OK button. Returns IDOK.
    int MessageBox(std::string_view text);
    // Modal question with the buttons "是" and "否"; true for "是". Closing the box any
    // other way answers "否".
    bool AskYesNo(std::string_view text);
    // Closes the message box or question this dialog has open (the innermost), answered as
    // its close box answers; the call that opened it returns. Nothing when none is open.
    void CloseMessageBox();
    // Modal folder and file choosers; empty when the person cancels.
    std::string ChooseFolder(std::string_view title, const std::string& startDir);
    // An existing folder or a new one named by typing, which the caller makes.
    std::string ChooseNewFolder(std::string_view title, const std::string& startDir);
    std::string ChooseFile(std::string_view title, const std::string& startDir,
                           const std::string& pattern);
    // Where to save a new file, offering suggestedName in startDir; empty when cancelled.
    std::string ChooseSaveFile(std::string_view title, const std::string& startDir,
                               const std::string& suggestedName, const std::string& pattern);
    // Modal question with the buttons "保存", "不保存" and "取消". Closing the box any
    // other way answers "取消".
    SaveAnswer AskSaveChanges(std::string_view text);

    // Window timers by number; setting an existing one replaces its period.
    void SetTimer(int timerId, unsigned periodMs);
    void KillTimer(int timerId);

    void AppendSystemMenu(int command, std::string_view text);  // command 0: separator
    const std::vector<SystemMenuItem>& SystemMenu() const { return systemMenu_; }
    void SetIcon(int iconId) { iconId_ = iconId; }
    int Icon() const { return iconId_; }

    // --- what a person does -----------------------------------------------------------
    // Each returns false (and does nothing) when the control is missing or disabled.
    bool UserClick(int id);                        // buttons, check boxes, radio buttons
    bool UserSelect(int id, int index);            // picks a combo item
    bool UserType(int id, std::string_view utf8);  // replaces an edit's or combo field's text
    // List views: selects exactly rows, clicks column's heading, opens row.
    bool UserSelectRows(int id, std::vector<int> rows);
    bool UserClickColumn(int id, int column);
    bool UserActivateRow(int id, int row);
    // Puts the keyboard focus on a control (a click into it, Tab); 0 takes it off every
    // control. False, and the focus left where it was, for a missing or disabled control
    // or one that takes no focus. A backend with a focus of its own reports it here before
    // passing on Enter.
    bool UserFocus(int id);
    int Focus() const { return focus_; }  // 0: no control has it
    void UserSysCommand(int command);
    // Files or folders dropped on the window (UTF-8 paths, as the system names them);
    // only a template that takes them has them passed on.
    void UserDropPaths(const std::vector<std::string>& paths);
    void UserCancel();  // the close box
    // The window became the active one (the person came back to it from another window
    // or program).
    void UserActivateWindow();
    void UserEscape();  // Esc: the close box, unless EscapeEndsDialog() says no
    // Enter: on a focused push button, that button's click; on a focused list view with a
    // selected row, opening its first selected row. Otherwise a dialog for which
    // EnterEndsDialog() holds presses its default button (or ends with IDOK); any other
    // moves the focus on to the next control, in template order.
    void UserOk();
    // Alt+letter: the enabled control whose caption marks that letter ("打开站点(&O)", any
    // case) is clicked, or ticked; false when no control has it.
    bool UserMnemonic(char letter);
    // Ctrl+S: the dialog's save button, the first enabled push button whose caption begins
    // with "保存" (every editor's), is clicked; false when the dialog has none.
    bool UserSaveKey();

    // Backends call these.
    void AttachView(DialogView* view) { view_ = view; }
    DialogView* View() const { return view_; }
    void InitDialog();  // fills controls from the template, then OnInitDialog

  protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnTimer(int timerId) {}
    virtual void OnSysCommand(int command) {}
    virtual void OnDropPaths(const std::vector<std::string>& paths) {}
    // The window became the active one: what it shows may have been changed meanwhile by
    // something outside it.
    virtual void OnWindowActivated() {}
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // A person changed what control id holds (typed, chose an item, ticked a box), after
    // the message map has handled it.
    virtual void OnUserChange(int id) {}

    // What the keyboard may do to the dialog. Enter answers a dialog that has an OK button
    // (id IDOK): the small confirmations and the About box. A dialog without one is a
    // window people work in (the main window, the editors), where Enter ending it would
    // drop the edits or the run; these template-wide defaults spare every such dialog from
    // having to opt in.
    virtual bool EnterEndsDialog() const;
    virtual bool EscapeEndsDialog() const { return true; }

    // Message map entries: the first entry for (notification, control) handles it.
    void On(Notify notify, int id, std::function<void()> handler);
    void OnClicked(int id, std::function<void()> h) { On(Notify::Clicked, id, std::move(h)); }
    void OnSelChange(int id, std::function<void()> h) { On(Notify::SelChange, id, std::move(h)); }
    void OnEditChange(int id, std::function<void()> h) { On(Notify::EditChange, id, std::move(h)); }
    void OnColumnClick(int id, std::function<void()> h) { On(Notify::ColumnClick, id, std::move(h)); }
    void OnActivate(int id, std::function<void()> h) { On(Notify::Activate, id, std::move(h)); }

  private:
    friend class TimerAccess;
    ControlState* Find(int id);
    ControlState* FindList(int id);
    const ControlState* FindList(int id) const;
    // A person's act on a list view: open, enabled, a list view.
    ControlState* UserList(int id);
    const ControlState* Find(int id) const;
    void Changed(int id);
    void Dispatch(Notify notify, int id);
    void ResetControls();
    void MoveFocusOn();

    const DialogTemplate& tmpl_;
    std::string caption_;
    std::map<int, ControlState> controls_;
    struct MapEntry {
        Notify notify;
        int id;
        std::function<void()> handler;
    };
    std::vector<MapEntry> messageMap_;
    std::vector<SystemMenuItem> systemMenu_;
    DialogView* view_ = nullptr;
    bool open_ = false;
    int result_ = 0;
    int iconId_ = 0;
    int focus_ = 0;

  public:
    // The backend's timer dispatch enters here.
    void FireTimer(int timerId) { OnTimer(timerId); }
};

}  // namespace platform
