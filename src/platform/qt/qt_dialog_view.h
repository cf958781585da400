#pragma once
// The window of one dialog. It holds no state of its own: every widget shows what the
// dialog's control state says, and only what a person does is passed back to the dialog.
// The controls sit on a page inside a scroll area: a window the screen cannot hold whole
// scrolls, and a window made larger moves its controls as their anchors say.

#include <map>
#include <string>
#include <vector>

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/dialog/dialog.h"

class QComboBox;
class QMenu;
class QScrollArea;

namespace platform {

class QtDialogView : public QDialog, public DialogView {
  public:
    explicit QtDialogView(Dialog& dlg);
    ~QtDialogView() override;

    struct Control {
        const ControlTemplate* tmpl;
        QWidget* widget;
        QRect base;  // where the template puts it, in pixels
    };
    // Every control of the template, labels and group boxes included, in template order.
    const std::vector<Control>& Controls() const { return controls_; }
    QWidget* Widget(int id) const;
    const DialogTemplate& Template() const { return tmpl_; }
    // The page the controls sit on; control geometries are in its coordinates.
    QWidget* Page() const { return page_; }
    // The template's size in pixels: the page is never smaller.
    QSize BaseSize() const { return base_; }

    // Sizes the window to the template's, or less where the work area (the screen less
    // its panels; empty: no limit) cannot hold the window with its title bar and border,
    // and sets how far it may be resized.
    void FitInto(const QSize& workArea);

    // Makes every widget show the dialog's current state.
    void SyncAll();
    // The dialog is going away: the view stops talking to it.
    void Detach();
    bool IsAttached() const { return dlg_ != nullptr; }
    // True while the view is inside a call into the dialog or a modal loop, when deleting
    // it would pull the floor from under the caller.
    bool Busy() const { return busy_ > 0; }

    // The dialog's own entries of the system menu, shown on a right click.
    void PopupSystemMenu(const QPoint& globalPos);

    // Counts the view busy for the lifetime of the scope.
    class BusyScope {
      public:
        explicit BusyScope(QtDialogView& v) : v_(v) { ++v_.busy_; }
        ~BusyScope() { --v_.busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

      private:
        QtDialogView& v_;
    };

    // DialogView
    void ControlChanged(int id) override;
    void Closed(int result) override;
    void CaptionChanged() override;
    void FocusChanged(int id) override;

    // QDialog: the close box and any default-button path go to the dialog.
    void reject() override;
    void accept() override;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Local files and folders dropped on a window whose template takes them.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Activation is passed on to the dialog (UserActivateWindow).
    void changeEvent(QEvent* e) override;

  private:
    QWidget* MakeControl(const ControlTemplate& t);
    QWidget* MakeButton(const ControlTemplate& t);
    QWidget* MakeEdit(const ControlTemplate& t);
    QWidget* MakeCombo(const ControlTemplate& t);
    QWidget* MakeListView(const ControlTemplate& t);
    // Turns combo into one with an edit field that types into control id.
    void GiveComboField(QComboBox* combo, int id);
    void Sync(const ControlTemplate& t, QWidget* w);
    void UserClick(int id);
    void UserSelect(int id, int index);
    void UserType(int id, const QString& text);
    // The control number of w or of the control w is part of; 0 for none.
    int ControlOf(const QWidget* w) const;
    // Enter, as the dialog rules it; the focus follows where the dialog moves it.
    void EnterKey();
    // Sizes the page to the window (never below the template) and places every control
    // by its anchor.
    void LayOut();

    const DialogTemplate& tmpl_;
    Dialog* dlg_;
    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
    QSize base_;
    std::vector<Control> controls_;
    std::map<int, QWidget*> byId_;
    int busy_ = 0;
    bool leavingField_ = false;  // an editable combo's field is being left
};

}  // namespace platform
