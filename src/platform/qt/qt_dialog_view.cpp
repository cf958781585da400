#include "platform/qt/qt_dialog_view.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_controls.h"

namespace platform {

using namespace qtui;

namespace {
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// What a desktop adds around a window's contents: a title bar and a thin border, as the
// screenshots draw them.
constexpr int kTitleBarPx = 30;
constexpr int kBorderPx = 1;

// A window that can be minimised is the application's own: a normal top-level window with a
// taskbar entry to bring it back, and a maximise button where it grows. Every other window
// has a dialog's frame without either: kept over the window it was opened from and out of
// the taskbar, it goes and comes back with that window, so minimising it can never leave
// the application without a way back.
Qt::WindowFlags FrameFlags(const DialogTemplate& t) {
    Qt::WindowFlags flags = (t.minimizeBox ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (t.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (t.minimizeBox && (t.GrowsWide() || t.GrowsTall())) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

QRect ToQRect(const Rect& r) { return QRect(r.x, r.y, r.w, r.h); }
Rect FromQRect(const QRect& r) { return Rect{r.x(), r.y(), r.width(), r.height()}; }

// Only the cells that changed are set: a table filling as sites are read changes a row
// or two at a time.
void SyncList(QTreeWidget* list, const ControlState& s) {
    QSignalBlocker block(list);
    const int count = static_cast<int>(s.rows.size());
    while (list->topLevelItemCount() > count) delete list->takeTopLevelItem(count);
    const int columns = list->columnCount();
    for (int row = 0; row < count; ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        if (!item) {
            item = new QTreeWidgetItem(list);
        }
        const auto& cells = s.rows[static_cast<size_t>(row)];
        for (int col = 0; col < columns && col < static_cast<int>(cells.size()); ++col) {
            const QString text = Q(cells[static_cast<size_t>(col)]);
            if (item->text(col) == text) continue;
            item->setText(col, text);
            item->setToolTip(col, text);  // whole where the column cuts it short
        }
        const bool selected =
            std::binary_search(s.selectedRows.begin(), s.selectedRows.end(), row);
        if (item->isSelected() != selected) item->setSelected(selected);
    }
    // Columns as wide as their widest text, so that times and addresses show whole, as
    // far as the list holds them all.
    std::vector<int> wanted;
    for (int col = 0; col < columns; ++col) {
        list->resizeColumnToContents(col);
        wanted.push_back(list->columnWidth(col));
    }
    const int minimum = list->fontMetrics().horizontalAdvance(QStringLiteral("0000000000"));
    const std::vector<int> widths = FitColumnWidths(wanted, list->viewport()->width(), minimum);
    for (int col = 0; col < columns; ++col) {
        if (widths[static_cast<size_t>(col)] != wanted[static_cast<size_t>(col)])
            list->setColumnWidth(col, widths[static_cast<size_t>(col)]);
    }
    QHeaderView* header = list->header();
    header->setSortIndicatorShown(s.sortColumn >= 0);
    if (s.sortColumn >= 0) {
        header->setSortIndicator(s.sortColumn,
                                 s.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

void SyncCombo(QComboBox* c, const ControlState& s) {
    QSignalBlocker block(c);
    QLineEdit* edit = c->lineEdit();
    const QString typed = edit ? edit->text() : QString();
    const int cursor = edit ? edit->cursorPosition() : 0;

    bool sameItems = c->count() == static_cast<int>(s.items.size());
    for (int i = 0; sameItems && i < c->count(); ++i)
        sameItems = c->itemText(i) == Q(s.items[static_cast<size_t>(i)]);
    if (!sameItems) {
        c->clear();
        for (const std::string& item : s.items) c->addItem(Q(item));
    }
    if (c->currentIndex() != s.curSel) c->setCurrentIndex(s.curSel);
    if (edit) {
        const QString want = Q(s.text);
        if (edit->text() != want) {
            edit->setText(want);
            // Someone typing keeps the caret where it was.
            if (want == typed)
                edit->setCursorPosition(std::min(cursor, static_cast<int>(want.size())));
        }
    }
}
}  // namespace

QtDialogView::QtDialogView(Dialog& dlg) : QDialog(nullptr), tmpl_(dlg.Template()), dlg_(&dlg) {
    setWindowFlags(FrameFlags(tmpl_));
    setWindowTitle(Q(dlg.Caption()));
    setWindowIcon(AppIcon());
    setFont(DialogFont());
    setObjectName(QStringLiteral("dialog%1").arg(tmpl_.id));
    setAcceptDrops(tmpl_.takesDroppedPaths);
    base_ = QSize(DluToPx(tmpl_.width), DluToPx(tmpl_.height));

    // The page goes into its scroll area before the controls are made, so that they
    // take the dialog's font from the start.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(false);
    // Sized before the page goes in, so that it never counts scroll bars for a page larger
    // than a default-sized area.
    scroll_->setGeometry(0, 0, base_.width(), base_.height());
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("page"));
    page_->resize(base_);
    scroll_->setWidget(page_);

    for (const ControlTemplate& t : tmpl_.controls) {
        QWidget* w = MakeControl(t);
        const QRect geometry = ControlGeometry(t);
        w->setGeometry(geometry);
        if (t.id != kStaticId) {
            w->setObjectName(QStringLiteral("control%1").arg(t.id));
            byId_.emplace(t.id, w);  // a repeated number belongs to its first control
        }
        controls_.push_back({&t, w, geometry});
    }
    FitInto(QSize());
    // Frames and labels go behind the controls they surround or name; the first group
    // (usually the outermost) ends up at the very back.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if (it->tmpl->kind == ControlKind::Static) it->widget->lower();
    }
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        if (it->tmpl->kind == ControlKind::GroupBox) it->widget->lower();
    }

    // However a control takes the focus (Tab, a mnemonic, a click, the program), a window
    // that scrolls brings it into sight; the scroll area does so on its own only for Tab.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && scroll_ && page_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now);
    });

    // Ctrl+S presses the dialog's save button (the editors'), wherever the focus is.
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setContext(Qt::WindowShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (!dlg_) return;
        BusyScope busy(*this);
        dlg_->UserSaveKey();
    });

    // Alt+Space opens the system menu, as it does on Windows.
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { PopupSystemMenu(mapToGlobal(QPoint(0, 0))); });

    SyncAll();
}

QtDialogView::~QtDialogView() {
    // The controls outlive this part of the object: the focus leaving them while the
    // window's base tears them down must not reach handlers of a view already gone.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    Detach();
}

void QtDialogView::FitInto(const QSize& workArea) {
    QSize fitted = base_;
    if (workArea.isValid() && !workArea.isEmpty()) {
        const QSize room(workArea.width() - 2 * kBorderPx,
                         workArea.height() - kTitleBarPx - 2 * kBorderPx);
        fitted = fitted.boundedTo(room.expandedTo(QSize(1, 1)));
    }
    // The window may shrink below the template only where the screen is smaller, and
    // grow only where a control's anchor follows the extra room.
    setMinimumSize(fitted);
    setMaximumSize(tmpl_.GrowsWide() ? QWIDGETSIZE_MAX : fitted.width(),
                   tmpl_.GrowsTall() ? QWIDGETSIZE_MAX : fitted.height());
    resize(fitted);
    LayOut();
}

void QtDialogView::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    LayOut();
}

void QtDialogView::LayOut() {
    if (!scroll_) return;
    scroll_->setGeometry(rect());
    // The page fills the window where the window is larger than the template, and keeps
    // the template's size (the window scrolls) where it is smaller.
    QSize room = size();
    // A window a few pixels short of its template (openbox gives a window a little less
    // than it asks for) does not scroll for them, which would run a sliver of a scroll bar
    // along its bottom: the template's margins give up those pixels.
    constexpr int kSlackPx = 8;
    QSize wanted = base_;
    if (wanted.width() > room.width() && wanted.width() - room.width() <= kSlackPx)
        wanted.setWidth(room.width());
    if (wanted.height() > room.height() && wanted.height() - room.height() <= kSlackPx)
        wanted.setHeight(room.height());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (wanted.width() > room.width()) room.rheight() -= bar;
    if (wanted.height() > room.height()) room.rwidth() -= bar;
    const QSize page = wanted.expandedTo(room);
    if (page_->size() != page) page_->resize(page);
    const int dx = page.width() - base_.width();
    const int dy = page.height() - base_.height();
    for (const Control& c : controls_) {
        QRect r = ToQRect(AnchoredRect(FromQRect(c.base), c.tmpl->anchor, dx, dy));
        if (c.tmpl->kind == ControlKind::ComboBox || c.tmpl->kind == ControlKind::Icon) {
            r.setHeight(c.base.height());  // their boxes keep their height
        }
        if (c.widget->geometry() != r) c.widget->setGeometry(r);
    }
}

void QtDialogView::Detach() {
    if (dlg_ && dlg_->View() == this) dlg_->AttachView(nullptr);
    dlg_ = nullptr;
}

QWidget* QtDialogView::Widget(int id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

QWidget* QtDialogView::MakeControl(const ControlTemplate& t) {
    switch (t.kind) {
        case ControlKind::Static:
            return new StaticText(Q(t.text), t.style, page_);
        case ControlKind::GroupBox:
            return new GroupFrame(Q(t.text), page_);
        case ControlKind::Icon: {
            auto* icon = new QLabel(page_);
            icon->setPixmap(AppIcon().pixmap(kIconPixels, kIconPixels));
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            return icon;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            return MakeButton(t);
        case ControlKind::Edit:
            return MakeEdit(t);
        case ControlKind::ComboBox:
            return MakeCombo(t);
        case ControlKind::ListView:
            return MakeListView(t);
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(this);
            // The figures stand beside the bar, in the dialog's own labels.
            bar->setTextVisible(false);
            bar->setFocusPolicy(Qt::NoFocus);
            return bar;
        }
    }
    return new QWidget(page_);
}

QWidget* QtDialogView::MakeButton(const ControlTemplate& t) {
    const int id = t.id;
    QAbstractButton* button = nullptr;
    if (t.kind == ControlKind::CheckBox) {
        button = new CheckBox(Q(t.text), page_);
    } else if (t.kind == ControlKind::RadioButton) {
        auto* radio = new RadioButton(Q(t.text), page_);
        // The dialog clears the rest of the group itself.
        radio->setAutoExclusive(false);
        button = radio;
    } else {
        auto* push = new QPushButton(Q(t.text), page_);
        if (t.kind == ControlKind::DefPushButton) push->setDefault(true);
        button = push;
    }
    connect(button, &QAbstractButton::clicked, this, [this, id] { UserClick(id); });
    return button;
}

QWidget* QtDialogView::MakeEdit(const ControlTemplate& t) {
    const int id = t.id;
    auto* edit = new QLineEdit(page_);
    // Digit-only edits are filtered by the dialog, which drops typed non-digits but
    // keeps what the edit already held; a validator would refuse every keystroke
    // into a text that holds anything else.
    // The echo mode follows the dialog's state: a password can be shown.
    if (t.style & kReadOnly) {
        edit->setReadOnly(true);
        // A read-only edit shows the dialog's face, so it does not invite typing.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edit->setPalette(palette);
    }
    connect(edit, &QLineEdit::textEdited, this,
            [this, id](const QString& text) { UserType(id, text); });
    return edit;
}

// A list view in report form: the rows in the dialog's order (the view never sorts), any
// number selected; the dialog hears of heading clicks, selections and rows opened.
QWidget* QtDialogView::MakeListView(const ControlTemplate& t) {
    const int id = t.id;
    auto* list = new QTreeWidget(page_);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList headings;
    for (const std::string& heading : t.items) headings << Q(heading);
    list->setHeaderLabels(headings);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    connect(list->header(), &QHeaderView::sectionClicked, this, [this, id](int column) {
        if (!dlg_) return;
        BusyScope busy(*this);
        dlg_->UserClickColumn(id, column);
    });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this, id, list] {
        if (!dlg_) return;
        std::vector<int> rows;
        for (QTreeWidgetItem* item : list->selectedItems()) {
            rows.push_back(list->indexOfTopLevelItem(item));
        }
        BusyScope busy(*this);
        dlg_->UserSelectRows(id, rows);
    });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, id, list](QTreeWidgetItem* item) {
        if (!dlg_) return;
        BusyScope busy(*this);
        dlg_->UserActivateRow(id, list->indexOfTopLevelItem(item));
    });
    return list;
}

QWidget* QtDialogView::MakeCombo(const ControlTemplate& t) {
    const int id = t.id;
    auto* combo = new QComboBox(page_);
    combo->setMaxVisibleItems(kComboVisibleItems);
    if (t.style & kDropDown) GiveComboField(combo, id);
    connect(combo, &QComboBox::activated, this, [this, id](int index) {
        if (leavingField_) {
            ControlChanged(id);
        } else {
            UserSelect(id, index);
        }
    });
    // Qt moves the current item on its own at times (an edit field that loses the
    // focus while its text matches an item). Once the user's own action, if any,
    // has reached the dialog, the state is put back.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, id] {
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                auto* c = qobject_cast<QComboBox*>(Widget(id));
                if (c && dlg_ && c->currentIndex() != dlg_->GetCurSel(id)) ControlChanged(id);
            },
            Qt::QueuedConnection);
    });
    return combo;
}

// Leaving the field with text that names an item makes Qt select that item and report it
// as chosen; the edit field of a dialog's combo leaves the selection alone. The flag is
// raised before the combo hears of it and lowered after.
void QtDialogView::GiveComboField(QComboBox* combo, int id) {
    auto* field = new QLineEdit(combo);
    connect(field, &QLineEdit::editingFinished, this, [this] { leavingField_ = true; });
    combo->setLineEdit(field);
    connect(field, &QLineEdit::editingFinished, this, [this] { leavingField_ = false; });
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    connect(field, &QLineEdit::textEdited, this,
            [this, id](const QString& text) { UserType(id, text); });
}

void QtDialogView::SyncAll() {
    for (const Control& c : controls_) Sync(*c.tmpl, c.widget);
}

void QtDialogView::ControlChanged(int id) {
    auto it = byId_.find(id);
    if (it == byId_.end()) return;
    for (const Control& c : controls_) {
        if (c.widget == it->second) Sync(*c.tmpl, c.widget);
    }
}

void QtDialogView::Sync(const ControlTemplate& t, QWidget* w) {
    if (!dlg_ || t.id == kStaticId || !dlg_->HasControl(t.id)) return;
    const ControlState& s = dlg_->State(t.id);
    if (s.tmpl != &t) return;  // a repeated number: the first control owns the state
    w->setEnabled(s.enabled);
    if (const QString tip = Q(s.toolTip); w->toolTip() != tip) w->setToolTip(tip);
    const QString text = Q(s.text);
    switch (t.kind) {
        case ControlKind::Static:
            static_cast<StaticText*>(w)->SetText(text);
            break;
        case ControlKind::GroupBox:
            static_cast<GroupFrame*>(w)->SetTitle(text);
            break;
        case ControlKind::Icon:
            break;
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            auto* button = static_cast<QAbstractButton*>(w);
            QSignalBlocker block(button);
            if (button->text() != text) button->setText(text);
            if (button->isCheckable()) button->setChecked(s.checked);
            break;
        }
        case ControlKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(w);
            QSignalBlocker block(edit);
            const auto echo = s.masked ? QLineEdit::Password : QLineEdit::Normal;
            if (edit->echoMode() != echo) edit->setEchoMode(echo);
            if (edit->text() != text) {
                // Keep the caret where typing left it, less what the dialog refused.
                const int refused = static_cast<int>(edit->text().size() - text.size());
                const int caret = edit->cursorPosition() - refused;
                edit->setText(text);
                edit->setCursorPosition(
                    s.shownFromStart ? 0 : std::clamp(caret, 0, static_cast<int>(text.size())));
            }
            break;
        }
        case ControlKind::ComboBox:
            SyncCombo(static_cast<QComboBox*>(w), s);
            break;
        case ControlKind::ListView:
            SyncList(static_cast<QTreeWidget*>(w), s);
            break;
        case ControlKind::ProgressBar: {
            auto* bar = static_cast<QProgressBar*>(w);
            if (bar->maximum() != s.range) bar->setRange(0, s.range);
            if (bar->value() != s.position) bar->setValue(s.position);
            break;
        }
    }
}

void QtDialogView::UserClick(int id) {
    if (!dlg_) return;
    BusyScope busy(*this);
    dlg_->UserClick(id);
    // Qt has already toggled the widget; the dialog's state decides what it shows.
    ControlChanged(id);
}

void QtDialogView::UserSelect(int id, int index) {
    if (!dlg_) return;
    BusyScope busy(*this);
    dlg_->UserSelect(id, index);
    ControlChanged(id);
}

void QtDialogView::UserType(int id, const QString& text) {
    if (!dlg_) return;
    BusyScope busy(*this);
    dlg_->UserType(id, text.toStdString());
    ControlChanged(id);
}

void QtDialogView::Closed(int result) { done(result); }

void QtDialogView::CaptionChanged() {
    if (dlg_) setWindowTitle(Q(dlg_->Caption()));
}

void QtDialogView::FocusChanged(int id) {
    if (QWidget* w = Widget(id)) {
        w->setFocus(Qt::OtherFocusReason);
        // Also where the window is not active and the focus does not change yet.
        scroll_->ensureWidgetVisible(w);
    }
}

// The close box (and any path of Qt's own that rejects the dialog); Esc is told apart in
// keyPressEvent.
void QtDialogView::reject() {
    if (!dlg_) return;
    BusyScope busy(*this);
    dlg_->UserCancel();
}

void QtDialogView::accept() {
    if (!dlg_) return;
    BusyScope busy(*this);
    dlg_->UserOk();
}

int QtDialogView::ControlOf(const QWidget* w) const {
    // An editable combo's field, or any inner part of a control, stands for the control.
    for (; w && w != this; w = w->parentWidget()) {
        for (const auto& [id, widget] : byId_) {
            if (widget == w) return id;
        }
    }
    return 0;
}

void QtDialogView::EnterKey() {
    if (!dlg_) return;
    BusyScope busy(*this);
    // The dialog decides what Enter does; it only needs to know where the focus is.
    dlg_->UserFocus(ControlOf(focusWidget()));
    const int before = dlg_->Focus();
    dlg_->UserOk();
    if (!dlg_ || !dlg_->IsOpen() || dlg_->Focus() == before) return;
    if (QWidget* next = Widget(dlg_->Focus())) next->setFocus(Qt::TabFocusReason);
}

void QtDialogView::keyPressEvent(QKeyEvent* e) {
    if ((e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (e->key()) {
            case Qt::Key_Escape:
                if (dlg_) {
                    BusyScope busy(*this);
                    dlg_->UserEscape();
                }
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                EnterKey();
                return;
            default:
                break;
        }
    }
    QDialog::keyPressEvent(e);
}

void QtDialogView::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !dlg_ || !isActiveWindow()) return;
    BusyScope busy(*this);
    dlg_->UserActivateWindow();
}

namespace {
// The local files and folders a drag carries; empty when it carries anything else.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}
}  // namespace

void QtDialogView::dragEnterEvent(QDragEnterEvent* e) {
    if (dlg_ && !DroppedPaths(e->mimeData()).empty()) {
        e->acceptProposedAction();
    } else {
        e->ignore();
    }
}

void QtDialogView::dropEvent(QDropEvent* e) {
    const std::vector<std::string> paths = DroppedPaths(e->mimeData());
    if (!dlg_ || paths.empty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    BusyScope busy(*this);
    dlg_->UserDropPaths(paths);
}

void QtDialogView::contextMenuEvent(QContextMenuEvent* e) {
    if (!dlg_ || dlg_->SystemMenu().empty()) {
        e->ignore();
        return;
    }
    PopupSystemMenu(e->globalPos());
}

void QtDialogView::PopupSystemMenu(const QPoint& globalPos) {
    if (!dlg_ || dlg_->SystemMenu().empty()) return;
    BusyScope busy(*this);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("systemMenu"));
    for (const SystemMenuItem& item : dlg_->SystemMenu()) {
        if (item.command == 0) {
            menu.addSeparator();
        } else {
            menu.addAction(Q(item.text))->setData(item.command);
        }
    }
    // The command runs once the menu has closed, so a dialog it opens is not nested in
    // the menu's own loop.
    QAction* chosen = menu.exec(globalPos);
    if (chosen && dlg_) dlg_->UserSysCommand(chosen->data().toInt());
}

}  // namespace platform
