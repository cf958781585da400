// The windowed dialogs: widgets built from a template, mirroring the dialog's state, and
// passing what a person does back to the dialog's message map.
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "platform/dialog/dialog.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_window_image.h"
#include "support/qt_backend_test.h"

namespace platform {
namespace {

// The numbers are written out in the expected logs and layout sentences below ("click 110" is
// kApply, "control 105" is kMode), so changing a value here means changing those strings too.
enum Ids : int {
    kName = 101,
    kPort = 102,
    kSecret = 103,
    kCom = 104,
    kMode = 105,
    kArmed = 106,
    kSerial = 107,
    kNetwork = 108,
    kStatus = 109,
    kApply = 110,
};

// A small dialog with one control of every kind, laid out with room to spare.
DialogTemplate SampleTemplate() {
    // Rectangles are x, y, width, height in dialog units, and the tests rely on the exact numbers.
    // The order of the calls matters as well: it is the tab order, and a few layout cases reach
    // labels by their index in the control list.
    DialogTemplate d;
    d.id = 900;
    d.caption = "测试对话框";
    d.width = 240;
    d.height = 180;
    using K = ControlKind;
    d.Group("连接设置", {7, 7, 226, 100});
    d.Label("名称：", {14, 22, 40, 10}, kAlignRight);
    d.Add(K::Edit, kName, "", {58, 20, 80, 14});
    d.Label("端口：", {14, 40, 40, 10}, kAlignRight);
    d.Add(K::Edit, kPort, "", {58, 38, 40, 14}, kDigitsOnly);
    d.Label("密码：", {14, 58, 40, 10}, kAlignRight);
    d.Add(K::Edit, kSecret, "", {58, 56, 80, 14}, kPassword);
    d.Label("串口：", {14, 76, 40, 10}, kAlignRight);
    // The height of 100 belongs to the dropped list. The closed box comes out 20 px high whatever
    // is written here.
    d.Add(K::ComboBox, kCom, "", {58, 74, 60, 100}, kDropDown, {"COM1", "COM2", "COM3", "COM4"});
    // The items are deliberately out of order, so a test can tell the sorted list (0, 1, 2) from
    // the order given here.
    d.Add(K::ComboBox, kMode, "", {145, 20, 80, 100}, kSorted, {"2：自动", "0：禁止", "1：允许"});
    d.Add(K::CheckBox, kArmed, "启用报警", {145, 40, 80, 10});
    // kGroupStart opens the radio group that kSerial and kNetwork share, so checking one of them
    // makes the dialog clear the other.
    d.Add(K::RadioButton, kSerial, "串口发送", {145, 58, 80, 10}, kGroupStart);
    d.Add(K::RadioButton, kNetwork, "IP发送", {145, 74, 80, 10});
    d.Add(K::Edit, kStatus, "", {7, 114, 120, 14}, kReadOnly);
    // This text needs more than one line at a width of 101 units. A layout case below cuts its
    // height to show that wrapped labels are measured too.
    d.Label("注意：按\"确定\"后保存所有参数，按\"取消\"放弃。", {132, 112, 101, 24}, kMultiLine);
    d.Add(K::DefPushButton, IDOK, "确定", {74, 156, 50, 16});
    d.Add(K::PushButton, IDCANCEL, "取消", {128, 156, 50, 16});
    d.Add(K::PushButton, kApply, "应用", {183, 156, 50, 16});
    return d;
}

// Built once and shared by reference. A test that changes the template must start from its own
// copy out of SampleTemplate(), or the change would need to go through this const object.
const DialogTemplate& Sample() {
    static const DialogTemplate t = SampleTemplate();
    return t;
}

// Logs every notification that reaches its message map and every overridable hook.
class SampleDialog : public Dialog {
  public:
    // The handlers are registered before Create, so a notification raised while the window is
    // being built would land in the log too. Tests that expect an empty log therefore cover
    // creation as well.
    explicit SampleDialog(const DialogTemplate& t = Sample()) : Dialog(t) {
        // The braces turn the enumerators into int, because the elements of one initializer list
        // must share a type and IDOK is not an Ids value. IDCANCEL is left out, so a cancel shows
        // up as "cancel" alone, without a click entry.
        for (int id : {int{kApply}, int{kArmed}, int{kSerial}, int{kNetwork}, IDOK}) {
            OnClicked(id, [this, id] { log.push_back("click " + std::to_string(id)); });
        }
        for (int id : {kCom, kMode}) {
            OnSelChange(id, [this, id] { log.push_back("select " + std::to_string(id)); });
        }
        // kCom is registered here and for selection changes, which lets a test tell typing in its
        // edit field ("edit 104") from picking an item ("select 104").
        for (int id : {kName, kPort, kSecret, kCom, kStatus}) {
            OnEditChange(id, [this, id] { log.push_back("edit " + std::to_string(id)); });
        }
    }
    std::vector<std::string> log;
    // When true, OnCancel logs the request but does not pass it on to the base class, so the
    // dialog stays open.
    bool refuseCancel = false;

  protected:
    void OnCancel() override {
        log.push_back("cancel");
        if (!refuseCancel) Dialog::OnCancel();
    }
    // The base call is what ends the dialog. The log entry comes first, so it is there even though
    // the dialog is closed afterwards.
    void OnOK() override {
        log.push_back("ok");
        Dialog::OnOK();
    }
    // Logs the command and does not call the base class.
    void OnSysCommand(int command) override { log.push_back("sys " + std::to_string(command)); }
};

using Log = std::vector<std::string>;

class QtViewTest : public testsupport::QtBackendTest {
  public:
    // Looks up the widget of a control and checks its class in one step. A missing widget or one
    // of another class records a failure and returns null; the test itself is not stopped. It is
    // public because lambdas outside the class call it through a QtViewTest reference.
    template <typename W>
    W* Get(const Dialog& dlg, int id) {
        auto* w = qobject_cast<W*>(backend_->WidgetOf(dlg, id));
        EXPECT_NE(w, nullptr) << "no widget of the expected type for control " << id;
        return w;
    }
    QWidget* View(const Dialog& dlg) { return backend_->ViewOf(dlg); }
};

TEST_F(QtViewTest, WindowTakesTheTemplatesSizeCaptionAndControlKinds) {
    SampleDialog dlg;
    dlg.Create();
    QWidget* view = View(dlg);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    // 240 x 1.5 = 360 and 180 x 1.5 = 270. The same factor turns kName's {58, 20, 80, 14} into
    // (87, 30, 120, 21) further down.
    EXPECT_EQ(view->size(), QSize(360, 270));  // 1.5 px per dialog unit
    EXPECT_EQ(view->minimumSize(), view->maximumSize()) << "the dialog must not be resizable";
    EXPECT_EQ(view->windowTitle(), QString::fromUtf8("测试对话框"));
    EXPECT_FALSE(view->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(view->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(view->windowIcon().isNull());
    EXPECT_EQ(view->font().family(), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(view->font().pixelSize(), 12);

    EXPECT_EQ(Get<QLineEdit>(dlg, kName)->geometry(), QRect(87, 30, 120, 21));
    QComboBox* com = Get<QComboBox>(dlg, kCom);
    EXPECT_EQ(com->geometry(), QRect(87, 111, 90, 20)) << "the box, not the dropped list";
    EXPECT_TRUE(com->isEditable());
    // Qt gives an editable combo a completer by default. It would finish typed text with an item's
    // text, so the dialog would receive characters nobody typed.
    EXPECT_EQ(com->completer(), nullptr);
    // Qt's default policy would add the typed text to the list on Enter, and the widget's items
    // would no longer match the dialog's.
    EXPECT_EQ(com->insertPolicy(), QComboBox::NoInsert);
    EXPECT_GE(com->maxVisibleItems(), 10);
    EXPECT_FALSE(Get<QComboBox>(dlg, kMode)->isEditable());
    EXPECT_EQ(Get<QLineEdit>(dlg, kSecret)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Get<QLineEdit>(dlg, kStatus)->isReadOnly());
    // Exclusivity is switched off in Qt because the dialog decides which radio button of a group
    // is checked. With both at work, Qt could change a button behind the dialog's back.
    EXPECT_FALSE(Get<QRadioButton>(dlg, kSerial)->autoExclusive());
    EXPECT_TRUE(Get<QPushButton>(dlg, IDOK)->isDefault());
    EXPECT_FALSE(Get<QPushButton>(dlg, kApply)->isDefault());
    // Sorted combos show the dialog's order, which sorted the items.
    EXPECT_EQ(Get<QComboBox>(dlg, kMode)->itemText(0), QString::fromUtf8("0：禁止"));
}

TEST_F(QtViewTest, MinimiseBoxFollowsTheTemplate) {
    DialogTemplate t = SampleTemplate();
    t.minimizeBox = true;
    SampleDialog dlg(t);
    dlg.Create();
    EXPECT_TRUE(View(dlg)->windowFlags() & Qt::WindowMinimizeButtonHint);
}

// Only the application's window can be minimised, and maximised where it grows; every
// other window, message boxes included, has a dialog's frame, resizable where it grows.
TEST_F(QtViewTest, FramesFollowTheWindowsRole) {
    struct Case {
        const char* what;
        // The first two fields are what the template is given, the next two are the title bar
        // buttons expected from that combination.
        bool minimizeBox, grows;
        bool minimise, maximise;
    };
    const Case cases[] = {
        {"a fixed dialog", false, false, false, false},
        {"a resizable editor", false, true, false, false},
        {"a fixed application window", true, false, true, false},
        {"a resizable application window", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogTemplate t = SampleTemplate();
        t.minimizeBox = c.minimizeBox;
        // One control anchored to the right edge is enough to make the whole dialog resizable. The
        // last control here is kApply.
        if (c.grows) t.controls.back().anchor = kKeepRight;
        SampleDialog dlg(t);
        dlg.Create();
        QWidget* view = View(dlg);
        EXPECT_EQ(view->windowType(), c.minimizeBox ? Qt::Window : Qt::Dialog);
        EXPECT_EQ(bool(view->windowFlags() & Qt::WindowMinimizeButtonHint), c.minimise);
        EXPECT_EQ(bool(view->windowFlags() & Qt::WindowMaximizeButtonHint), c.maximise);
        // A fixed window has equal minimum and maximum widths, so the two differing is the sign
        // that it can grow.
        EXPECT_EQ(view->minimumWidth() != view->maximumWidth(), c.grows);
    }
    SampleDialog owner;
    owner.Create();
    Qt::WindowFlags boxFlags;
    // Lets the modal MessageBox call below return without anyone pressing a button; the callback
    // only reads the flags.
    backend_->autoAcceptMessages = true;
    backend_->onMessageBox = [&](QMessageBox& box) { boxFlags = box.windowFlags(); };
    owner.MessageBox("已保存");
    // The window type shares its bits with other flags, so the mask is needed before comparing it
    // with Qt::Dialog.
    EXPECT_EQ(boxFlags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(boxFlags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(boxFlags & Qt::WindowCloseButtonHint);
}

// However a control takes the focus, a window too small for its page scrolls it into sight.
// A window a few pixels short of its template (as openbox sizes one) shows no scroll bar;
// one really smaller scrolls.
TEST_F(QtViewTest, AFewPixelsShortNeedsNoScrollBar) {
    SampleDialog dlg;
    dlg.Create();
    QWidget* view = View(dlg);
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("scroll"));
    ASSERT_NE(scroll, nullptr);
    const QSize full = view->size();
    // The dialog is fixed by equal minimum and maximum sizes. Without lifting the minimum, the
    // resize calls below would be clamped back to the full size and nothing would be tested.
    view->setMinimumSize(0, 0);
    struct Case {
        int shortBy;
        bool scrolls;
    };
    for (const Case c : {Case{4, false}, Case{8, false}, Case{40, true}}) {
        // The window is shortened in both directions at once: 40 less gives 320 x 230, where both
        // bars must have something to scroll.
        view->resize(full.width() - c.shortBy, full.height() - c.shortBy);
        // Lets pending layout work run first; the scroll ranges read below depend on it.
        QApplication::processEvents();
        // A maximum above zero means there is a distance to scroll. Checking the range also
        // catches a page that could be moved while its bar is hidden.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum() > 0, c.scrolls) << c.shortBy;
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.scrolls) << c.shortBy;
    }
}

TEST_F(QtViewTest, ControlTakingTheFocusComesIntoSight) {
    // The page is 360 x 270, so it cannot fit this work area and part of it has to lie out of
    // sight. The area is set before Create so that the window is made with it in force.
    backend_->SetWorkArea(QSize(200, 150));
    SampleDialog dlg;
    dlg.Create();
    QWidget* view = View(dlg);
    view->activateWindow();
    // Keyboard focus belongs to the active window, so hasFocus() below would be false until the
    // window manager has activated this one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("scroll"));
    ASSERT_NE(scroll, nullptr);
    struct Case {
        const char* how;
        int id;
        std::function<void(QWidget*)> focus;
    };
    // The targets alternate between the bottom row (y 156 x 1.5 = 234) and the top row (y 30).
    // That is 204 px apart, more than the 150 px work area is high, so going from one case to the
    // next needs a scroll.
    const Case cases[] = {
        {"the program", kApply, [](QWidget* w) { w->setFocus(Qt::OtherFocusReason); }},
        {"a click", kMode, [](QWidget* w) { w->setFocus(Qt::MouseFocusReason); }},
        {"the dialog", IDCANCEL, [&](QWidget*) { dlg.SetFocus(IDCANCEL); }},
        {"back to the first", kName, [](QWidget* w) { w->setFocus(Qt::BacktabFocusReason); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QWidget* w = backend_->WidgetOf(dlg, c.id);
        c.focus(w);
        QApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
        // The control's place as seen through the viewport. A control scrolled out of sight gets
        // negative coordinates or ones past the edge, and contains() fails even if just a part of
        // it is cut off.
        const QRect shown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
            << shown.x() << "," << shown.y() << " in " << scroll->viewport()->width() << "x"
            << scroll->viewport()->height();
    }
}

TEST_F(QtViewTest, ProgrammaticChangesShowInTheWidgetsAndRaiseNothing) {
    SampleDialog dlg;
    dlg.Create();
    dlg.SetWindowText(kName, "前门");
    dlg.SetWindowText(kPort, "4017");
    dlg.SetCheck(kArmed, true);
    dlg.SetCheck(kNetwork, true);
    // Index 2 counts in the sorted list, so it is "2：自动". In the order of the template it would
    // have been "1：允许".
    dlg.SetCurSel(kMode, 2);
    dlg.SetCurSel(kCom, 1);
    // Added after the selection was made: the new item must go to the end of this unsorted list as
    // index 4 and leave COM2 selected.
    dlg.AddString(kCom, "COM9");
    dlg.EnableWindow(kApply, false);
    dlg.SetWindowText(kApply, "立即应用");

    EXPECT_EQ(Get<QLineEdit>(dlg, kName)->text(), QString::fromUtf8("前门"));
    EXPECT_EQ(Get<QLineEdit>(dlg, kPort)->text(), QStringLiteral("4017"));
    EXPECT_TRUE(Get<QCheckBox>(dlg, kArmed)->isChecked());
    EXPECT_TRUE(Get<QRadioButton>(dlg, kNetwork)->isChecked());
    EXPECT_EQ(Get<QComboBox>(dlg, kMode)->currentText(), QString::fromUtf8("2：自动"));
    QComboBox* com = Get<QComboBox>(dlg, kCom);
    EXPECT_EQ(com->currentIndex(), 1);
    EXPECT_EQ(com->currentText(), QStringLiteral("COM2"));
    EXPECT_EQ(com->count(), 5);
    EXPECT_EQ(com->itemText(4), QStringLiteral("COM9"));
    EXPECT_FALSE(Get<QPushButton>(dlg, kApply)->isEnabled());
    EXPECT_EQ(Get<QPushButton>(dlg, kApply)->text(), QString::fromUtf8("立即应用"));

    // An index outside the list clears the selection and the edit field.
    dlg.SetCurSel(kCom, 7);
    EXPECT_EQ(com->currentIndex(), -1);
    EXPECT_EQ(com->currentText(), QString());
    dlg.ResetContent(kMode);
    EXPECT_EQ(Get<QComboBox>(dlg, kMode)->count(), 0);

    // Gives queued signals the chance to arrive before the log is checked, so a late notification
    // cannot slip past the test.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.log, Log{});
}

// One thing a person does, and the exact log it must leave. The name becomes part of the test's
// name, so it may hold letters and digits but no spaces.
struct ActionCase {
    const char* name;
    std::function<void(QtViewTest&, QtBackend&, SampleDialog&)> act;
    Log expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ActionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class QtUserActionTest : public QtViewTest, public ::testing::WithParamInterface<ActionCase> {};

// Comparing the whole log catches a notification raised twice as well as a missing one. Typing
// "ab" gives two entries because the text changes once per character.
TEST_P(QtUserActionTest, ReachesTheMessageMapOnce) {
    SampleDialog dlg;
    dlg.Create();
    GetParam().act(*this, *backend_, dlg);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.log, GetParam().expected);
    EXPECT_TRUE(dlg.IsOpen());
}

// Short form for the table below, where the plain QWidget is enough to receive clicks and keys.
QWidget* W(QtBackend& b, Dialog& d, int id) { return b.WidgetOf(d, id); }

const ActionCase kActions[] = {
    {"ClickPushButton",
     [](QtViewTest&, QtBackend& b, SampleDialog& d) {
         QTest::mouseClick(W(b, d, kApply), Qt::LeftButton);
     },
     {"click 110"}},
    {"ClickCheckBox",
     [](QtViewTest&, QtBackend& b, SampleDialog& d) {
         QTest::mouseClick(W(b, d, kArmed), Qt::LeftButton);
     },
     {"click 106"}},
    {"ClickRadioButton",
     [](QtViewTest&, QtBackend& b, SampleDialog& d) {
         QTest::mouseClick(W(b, d, kNetwork), Qt::LeftButton);
     },
     {"click 108"}},
    {"SpaceOnFocusedPushButton",
     [](QtViewTest&, QtBackend& b, SampleDialog& d) {
         QTest::keyClick(W(b, d, kApply), Qt::Key_Space);
     },
     {"click 110"}},
    {"ArrowKeyInDropList",
     [](QtViewTest&, QtBackend& b, SampleDialog& d) {
         // The list is not opened. The arrow key changes the choice directly in the closed box,
         // and that has to count as a selection made by a person.
         QTest::keyClick(W(b, d, kMode), Qt::Key_Down);
     },
     {"select 105"}},
    {"ActivateItemOfEditableCombo",
     [](QtViewTest&, QtBackend& b, SampleDialog& d) {
         // Raises the signal Qt sends when a person picks an item, without opening the popup.
         // Emitting it does not move the widget's own current index.
         emit qobject_cast<QComboBox*>(W(b, d, kCom))->activated(2);
     },
     {"select 104"}},
    {"TypeTwoCharactersIntoEdit",
     [](QtViewTest&, QtBackend& b, SampleDialog& d) { QTest::keyClicks(W(b, d, kName), "ab"); },
     {"edit 101", "edit 101"}},
    {"TypeIntoEditableCombo",
     [](QtViewTest&, QtBackend& b, SampleDialog& d) {
         // Keys for an editable combo have to go to the line edit inside it, which is where the
         // typed text is held.
         QTest::keyClicks(qobject_cast<QComboBox*>(W(b, d, kCom))->lineEdit(), "X");
     },
     {"edit 104"}},
    {"TypeIntoReadOnlyEdit",
     [](QtViewTest&, QtBackend& b, SampleDialog& d) { QTest::keyClicks(W(b, d, kStatus), "x"); },
     {}},
    {"ClickDisabledButton",
     [](QtViewTest&, QtBackend& b, SampleDialog& d) {
         // Disabling goes through the dialog rather than the widget, so the empty log also shows
         // that the dialog's state reached the button.
         d.EnableWindow(kApply, false);
         QTest::mouseClick(W(b, d, kApply), Qt::LeftButton);
     },
     {}},
};

// The last argument names each test after its case, for example
// Actions/QtUserActionTest.ReachesTheMessageMapOnce/ClickPushButton, in place of a running number.
INSTANTIATE_TEST_SUITE_P(Actions, QtUserActionTest, ::testing::ValuesIn(kActions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtViewTest, RadioAndCheckWidgetsShowWhatTheDialogDecides) {
    SampleDialog dlg;
    dlg.Create();
    auto* serial = Get<QRadioButton>(dlg, kSerial);
    auto* network = Get<QRadioButton>(dlg, kNetwork);
    QTest::mouseClick(serial, Qt::LeftButton);
    QTest::mouseClick(network, Qt::LeftButton);
    EXPECT_FALSE(serial->isChecked()) << "the dialog clears the rest of the group";
    EXPECT_TRUE(network->isChecked());
    // A second click would uncheck a free-standing Qt radio button; the dialog keeps it on.
    QTest::mouseClick(network, Qt::LeftButton);
    EXPECT_TRUE(network->isChecked());
    EXPECT_TRUE(dlg.GetCheck(kNetwork));

    // A handler that puts the check back wins over Qt's own toggle.
    struct Vetoing : Dialog {
        Vetoing() : Dialog(Sample()) {
            OnClicked(kArmed, [this] { SetCheck(kArmed, false); });
        }
    } veto;
    veto.Create();
    auto* armed = Get<QCheckBox>(veto, kArmed);
    // Qt checks the box on the click, then the handler sets it to false. Both the widget and the
    // dialog's own state must end up unchecked, or they would disagree from here on.
    QTest::mouseClick(armed, Qt::LeftButton);
    EXPECT_FALSE(armed->isChecked());
    EXPECT_FALSE(veto.GetCheck(kArmed));
}

TEST_F(QtViewTest, TypingIntoEditableComboLeavesNoSelection) {
    SampleDialog dlg;
    dlg.Create();
    // Starts from a real selection, "COM1" at index 0, so that the -1 below is a change caused by
    // typing and not the state the combo began with.
    dlg.SetCurSel(kCom, 0);
    auto* com = Get<QComboBox>(dlg, kCom);
    QLineEdit* field = com->lineEdit();
    // Position 4 is the end of "COM1", so the typed X is appended.
    field->setCursorPosition(4);
    QTest::keyClicks(field, "X");
    EXPECT_EQ(dlg.GetCurSel(kCom), -1);
    EXPECT_EQ(dlg.GetWindowText(kCom), "COM1X");
    EXPECT_EQ(com->currentIndex(), -1);
    EXPECT_EQ(field->text(), QStringLiteral("COM1X"));

    // Typing in the middle keeps the caret where the person put it.
    field->setCursorPosition(0);
    // If the dialog's copy of the text were written back to the field on each key, Qt would move
    // the caret to the end, position 6, instead of 1.
    QTest::keyClicks(field, "Z");
    EXPECT_EQ(field->text(), QStringLiteral("ZCOM1X"));
    EXPECT_EQ(field->cursorPosition(), 1);

    // Text that names an item still selects nothing, even once the field is left.
    field->selectAll();
    QTest::keyClicks(field, "COM2");
    // Qt emits this when the field loses focus or Enter is pressed. Emitting it by hand gives a
    // combo the occasion to match the text with an item, here COM2 at index 1, and that must not
    // happen.
    emit field->editingFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.GetCurSel(kCom), -1);
    EXPECT_EQ(com->currentIndex(), -1);
    EXPECT_EQ(field->text(), QStringLiteral("COM2"));
}

TEST_F(QtViewTest, DigitOnlyEditTakesOnlyDigitsWhenTyped) {
    SampleDialog dlg;
    dlg.Create();
    auto* port = Get<QLineEdit>(dlg, kPort);
    // Eight keys, of which the digits 1, 2, 3 and 4 are taken. That is why the log holds four
    // entries.
    QTest::keyClicks(port, "12a3-b4 ");
    EXPECT_EQ(port->text(), QStringLiteral("1234"));
    EXPECT_EQ(dlg.GetWindowText(kPort), "1234");
    EXPECT_EQ(dlg.log, Log(4, "edit 102")) << "rejected keys raise no notification";

    // The password edit hands the typed text to the dialog but shows placeholders.
    QTest::keyClicks(Get<QLineEdit>(dlg, kSecret), "s3");
    EXPECT_EQ(dlg.GetWindowText(kSecret), "s3");
    EXPECT_NE(Get<QLineEdit>(dlg, kSecret)->displayText(), QStringLiteral("s3"));
}

// Two ways to close, each with a dialog that agrees and one that refuses.
struct CloseCase {
    const char* name;
    bool viaCloseBox;
    bool refuse;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class QtCloseTest : public QtViewTest, public ::testing::WithParamInterface<CloseCase> {};

// Both ways must reach OnCancel exactly once. If it refuses, the dialog and its window both have
// to survive; a window hidden while its dialog is still open would be out of reach.
TEST_P(QtCloseTest, GoesThroughTheDialogsCancel) {
    SampleDialog dlg;
    dlg.refuseCancel = GetParam().refuse;
    dlg.Create();
    QWidget* view = View(dlg);
    if (GetParam().viaCloseBox) {
        // Sends the same close event as the title bar's close box, so the window has to reject the
        // event when the dialog refuses.
        view->close();
    } else {
        QTest::keyClick(view, Qt::Key_Escape);
    }
    EXPECT_EQ(dlg.log, Log{"cancel"});
    EXPECT_EQ(dlg.IsOpen(), GetParam().refuse);
    EXPECT_EQ(view->isVisible(), GetParam().refuse);
    if (!GetParam().refuse) {
        // Checked only where the dialog has ended, since a refused cancel leaves no result to look
        // at.
        EXPECT_EQ(dlg.Result(), IDCANCEL);
    }
}

const CloseCase kCloses[] = {
    {"EscCloses", false, false},
    {"EscRefused", false, true},
    {"CloseBoxCloses", true, false},
    {"CloseBoxRefused", true, true},
};
INSTANTIATE_TEST_SUITE_P(Closing, QtCloseTest, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtViewTest, EnterPressesTheFocusedButtonElseTheDefaultOne) {
    SampleDialog dlg;
    dlg.Create();
    // kApply is not the default button, so a log with "click 110" alone shows that focus wins and
    // that OK is not pressed as well.
    QTest::keyClick(Get<QPushButton>(dlg, kApply), Qt::Key_Return);
    EXPECT_EQ(dlg.log, Log{"click 110"});
    EXPECT_TRUE(dlg.IsOpen());

    // Enter in an edit, a check box or a combo's edit field: the default button.
    const std::function<QWidget*(QtViewTest&, Dialog&)> focused[] = {
        [](QtViewTest& t, Dialog& d) -> QWidget* { return t.Get<QLineEdit>(d, kName); },
        [](QtViewTest& t, Dialog& d) -> QWidget* { return t.Get<QCheckBox>(d, kArmed); },
        [](QtViewTest& t, Dialog& d) -> QWidget* { return t.Get<QComboBox>(d, kCom)->lineEdit(); },
    };
    for (const auto& target : focused) {
        // A new dialog for each target, because Enter reaches OK and ends the dialog.
        SampleDialog other;
        other.Create();
        QTest::keyClick(target(*this, other), Qt::Key_Return);
        // OK's click handler runs first and OnOK after it. The 1 is IDOK, as the handler logs the
        // bare number.
        EXPECT_EQ(other.log, (Log{"click 1", "ok"}));
        EXPECT_FALSE(other.IsOpen());
        EXPECT_EQ(other.Result(), IDOK);
    }
}

// The same controls without an OK button, as a window people work in.
const DialogTemplate& WorkTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d = SampleTemplate();
        d.id = 901;
        std::erase_if(d.controls, [](const ControlTemplate& c) { return c.id == IDOK; });
        return d;
    }();
    return t;
}

// Keeps the logging of SampleDialog but tells the view that Esc does not end this dialog.
class WorkDialog : public SampleDialog {
  public:
    WorkDialog() : SampleDialog(WorkTemplate()) {}

  protected:
    bool EscapeEndsDialog() const override { return false; }
};

TEST_F(QtViewTest, EnterInAWindowWithoutOkMovesTheFocusOnAndEscIsIgnored) {
    WorkDialog dlg;
    dlg.Create();
    QWidget* view = View(dlg);
    struct Case {
        int from;
        int to;
    };
    // Tab order is template order; the disabled port edit is passed over.
    const Case cases[] = {
        {kName, kSecret}, {kSecret, kCom}, {kArmed, kSerial}, {kStatus, IDCANCEL}};
    // Done before the loop so that the first case has something to skip: from kName the next edit
    // would be kPort, but the focus must land on kSecret. From kStatus it goes to Cancel, since OK
    // has been removed.
    dlg.EnableWindow(kPort, false);
    for (const Case& c : cases) {
        QWidget* from = backend_->WidgetOf(dlg, c.from);
        from->setFocus();
        QWidget* target = from;
        if (auto* combo = qobject_cast<QComboBox*>(from); combo && combo->lineEdit())
            target = combo->lineEdit();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_TRUE(dlg.IsOpen()) << c.from;
        // focusWidget() names the child that holds the focus within this window and does not
        // depend on the window being active, unlike hasFocus().
        EXPECT_EQ(view->focusWidget(), backend_->WidgetOf(dlg, c.to)) << c.from;
    }
    // Gives Esc some text it could discard; the text must still be there afterwards.
    dlg.SetWindowText(kName, "甲");
    QTest::keyClick(Get<QLineEdit>(dlg, kName), Qt::Key_Escape);
    EXPECT_TRUE(dlg.IsOpen());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ("甲", dlg.GetWindowText(kName));
    EXPECT_EQ(dlg.log, Log{}) << "neither OK nor cancel was reached";

    // Enter on a focused button still presses it; the close box still closes.
    Get<QPushButton>(dlg, kApply)->setFocus();
    QTest::keyClick(Get<QPushButton>(dlg, kApply), Qt::Key_Return);
    EXPECT_EQ(dlg.log, Log{"click 110"});
    // EscapeEndsDialog() covers the key alone. The close box still goes through the cancel path.
    view->close();
    EXPECT_FALSE(dlg.IsOpen());
}

// A box of a short text is as wide as its title needs, so the frame shows it whole.
TEST_F(QtViewTest, AShortMessageLeavesRoomForTheWholeTitle) {
    SampleDialog dlg;
    dlg.Create();
    // Filled in from inside the callback, while the box is on screen, and compared after the call
    // has returned.
    int width = 0;
    int needed = 0;
    backend_->onMessageBox = [&](QMessageBox& box) {
        width = box.width();
        needed = MessageBoxTitleWidth(box);
        box.accept();
    };
    // A single character, so the text cannot be what makes the box wide enough.
    dlg.MessageBox("好");
    // With a needed width of 0 the comparison below would hold for a box of any size.
    EXPECT_GT(needed, 0);
    EXPECT_GE(width, needed);
}

TEST_F(QtViewTest, QuestionsShowYesAndNoAndAnswerNoWhenClosed) {
    SampleDialog dlg;
    dlg.Create();
    struct Case {
        const char* press;  // nullptr: Esc
        bool answer;
    };
    const Case cases[] = {{"是", true}, {"否", false}, {nullptr, false}};
    for (const Case& c : cases) {
        QStringList buttons;
        QString caption;
        // Runs while AskYesNo is waiting, so it plays the person: it notes what the box shows and
        // then answers it, which lets the call return.
        backend_->onMessageBox = [&](QMessageBox& box) {
            caption = box.windowTitle();
            for (QAbstractButton* b : box.buttons()) buttons << b->text();
            if (!c.press) {
                // Esc stands for closing the box without choosing, and that must count as no.
                QTest::keyClick(&box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box.buttons()) {
                if (b->text() == QString::fromUtf8(c.press)) b->click();
            }
        };
        EXPECT_EQ(c.answer, dlg.AskYesNo("继续吗？"));
        EXPECT_EQ(caption, QString::fromUtf8("配置工具"));
        EXPECT_EQ(buttons, (QStringList{QString::fromUtf8("是"), QString::fromUtf8("否")}));
    }
    // The three cases share one backend, so the question is recorded three times. Questions are
    // kept apart from plain messages, whose list stays empty.
    EXPECT_EQ(backend_->Questions(), (std::vector<std::string>(3, "继续吗？")));
    EXPECT_TRUE(backend_->Messages().empty());
}

// A box the program closes (its timer fired while the box waited) answers as its close
// box does, whichever kind it is, and only the box of the dialog that asks is closed.
TEST_F(QtViewTest, TheProgramClosesABoxAsItsCloseBoxWould) {
    // A dialog whose timer closes a message box. The target is the dialog itself unless a test
    // points it at another one.
    class Closing : public SampleDialog {
      public:
        Dialog* target = this;
        int ticks = 0;

      protected:
        void OnTimer(int) override {
            ++ticks;
            // Stops the timer on its first tick, so ticks ends at 1 and the close request is made
            // once per box.
            KillTimer(1);
            target->CloseMessageBox();
        }
    };
    struct Case {
        const char* what;
        std::function<int(Dialog&)> open;  // the box's answer as a number
        // What closing without a choice means for each kind: no for yes/no, Cancel for saving, and
        // OK for a message, which has no other answer.
        int closedAnswer;
    };
    const Case cases[] = {
        {"yes/no", [](Dialog& d) { return d.AskYesNo("继续吗？") ? 1 : 0; }, 0},
        {"save", [](Dialog& d) { return static_cast<int>(d.AskSaveChanges("保存吗？")); },
         static_cast<int>(SaveAnswer::Cancel)},
        {"message", [](Dialog& d) { return d.MessageBox("写完成!"); }, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Closing dlg;
        dlg.Create();
        // With no callback and no automatic answer, the timer is what ends the box. The open call
        // would not return if CloseMessageBox did nothing.
        backend_->onMessageBox = nullptr;
        backend_->autoAcceptMessages = false;
        // The timer has to be started first, because the open call blocks until the box is gone.
        // The tick arrives through the event loop that runs while the box waits.
        dlg.SetTimer(1, 10);
        EXPECT_EQ(c.closedAnswer, c.open(dlg));
        EXPECT_EQ(1, dlg.ticks);
    }
    // Another dialog's call leaves the box open; the person answers it.
    Closing dlg;
    SampleDialog other;
    dlg.Create();
    other.Create();
    // The timer still belongs to dlg, but its tick now asks the other dialog, which has no box
    // open, to close one.
    dlg.target = &other;
    dlg.SetTimer(1, 10);
    bool pressed = false;
    backend_->onMessageBox = [&](QMessageBox& box) {
        // Answers at 100 ms, well after the 10 ms tick. Had that tick closed this box, the answer
        // would be no and pressed would stay false. Passing the box as context drops the callback
        // if the box is destroyed first.
        QTimer::singleShot(100, &box, [&] {
            pressed = true;
            for (QAbstractButton* b : box.buttons()) {
                if (b->text() == QString::fromUtf8("是")) b->click();
            }
        });
    };
    EXPECT_TRUE(dlg.AskYesNo("继续吗？"));
    EXPECT_TRUE(pressed);
}

TEST_F(QtViewTest, AWindowThatBecomesActiveTellsItsDialog) {
    // Counts activations without logging them.
    class Watching : public SampleDialog {
      public:
        int activated = 0;

      protected:
        void OnWindowActivated() override { ++activated; }
    };
    Watching first;
    SampleDialog second;
    first.Create();
    second.Create();
    QWidget* a = View(first);
    QWidget* b = View(second);
    // The second window is made active first, so that activating the first one is a real change
    // and not a repeat.
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    // Creating the windows may already have activated the first one, so the test counts from here
    // instead of from zero.
    const int before = first.activated;
    a->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a));
    EXPECT_EQ(before + 1, first.activated);
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    EXPECT_EQ(before + 1, first.activated) << "losing the activation is no news";
}

TEST_F(QtViewTest, FilesAndFoldersDroppedReachADialogWhoseTemplateTakesThem) {
    class Dropped : public SampleDialog {
      public:
        using SampleDialog::SampleDialog;
        std::vector<std::string> paths;

      protected:
        void OnDropPaths(const std::vector<std::string>& p) override { paths = p; }
    };
    DialogTemplate taking = SampleTemplate();
    taking.takesDroppedPaths = true;
    // One folder and one file, with Chinese names, so the paths also have to survive the
    // conversion between QString and UTF-8 unchanged.
    const std::vector<std::string> local = {"/tmp/一号楼", "/tmp/二号楼/PanelCfgV20.pel"};
    struct Case {
        const char* what;
        // A reference, so the template must outlive the table. Both do: one is a local declared
        // above it, the other is the shared static sample.
        const DialogTemplate& tmpl;
        std::vector<QUrl> urls;
        bool accepted;
        std::vector<std::string> reached;
    };
    const Case cases[] = {
        {"local files and folders",
         taking,
         {QUrl::fromLocalFile(QString::fromStdString(local[0])),
          QUrl::fromLocalFile(QString::fromStdString(local[1]))},
         true,
         local},
        {"a web address is no file",
         taking,
         {QUrl("https://example.com/PanelCfgV20.pel")},
         false,
         {}},
        {"a window that takes none",
         Sample(),
         {QUrl::fromLocalFile(QString::fromStdString(local[0]))},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dropped dlg(c.tmpl);
        dlg.Create();
        QWidget* view = View(dlg);
        EXPECT_EQ(view->acceptDrops(), c.tmpl.takesDroppedPaths);
        QMimeData data;
        data.setUrls(QList<QUrl>(c.urls.begin(), c.urls.end()));
        const QPoint at = view->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Qt offers a drag to widgets that accept drops, so the enter event is sent in that case
        // alone.
        if (view->acceptDrops()) {
            QApplication::sendEvent(view, &enter);
            EXPECT_EQ(enter.isAccepted(), c.accepted);
        }
        // Sent straight to the view in every case, past Qt's own checks. A web address or a window
        // that takes no drops must leave paths empty even then.
        QApplication::sendEvent(view, &drop);
        EXPECT_EQ(dlg.paths, c.reached);
    }
}

TEST_F(QtViewTest, SystemMenuEntriesAppearOnRightClickAndRunTheirCommand) {
    SampleDialog dlg;
    dlg.Create();
    QWidget* view = View(dlg);
    QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view, &none);
    EXPECT_FALSE(none.isAccepted()) << "no entries, no menu";

    // This entry shows up as the one separator counted below.
    dlg.AppendSystemMenu(0, "");
    dlg.AppendSystemMenu(16, "关于配置工具(&A)...");
    QStringList seen;
    int separators = 0;
    // The menu runs its own event loop and blocks sendEvent until it closes. The timer is
    // therefore queued beforehand and fires inside that loop, where it can read and operate the
    // open menu.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* about = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                ++separators;
            } else {
                seen << a->text();
                about = a;
            }
        }
        // Makes the entry current so that Enter triggers it and closes the menu, which lets the
        // blocked sendEvent return.
        menu->setActiveAction(about);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view, &click);
    // The & stays in the action's text: it marks the shortcut letter and is not a character to be
    // shown.
    EXPECT_EQ(seen, QStringList{QString::fromUtf8("关于配置工具(&A)...")});
    EXPECT_EQ(separators, 1);
    // The number given to AppendSystemMenu comes back unchanged as the command.
    EXPECT_EQ(dlg.log, Log{"sys 16"});
}

// --- layout ---------------------------------------------------------------------------

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

TEST_F(QtViewTest, TidyDialogHasNoLayoutProblems) {
    SampleDialog dlg;
    dlg.Create();
    // Text set after creation is measured as well, so the status line is filled to show that a
    // normal message fits.
    dlg.SetWindowText(kStatus, "写完毕!");
    auto problems = backend_->LayoutProblems(dlg);
    EXPECT_TRUE(problems.empty()) << Join(problems);
}

struct LayoutCase {
    const char* name;
    std::function<void(DialogTemplate&)> spoil;
    std::vector<std::string> mentions;  // all in one sentence
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class QtLayoutTest : public QtViewTest, public ::testing::WithParamInterface<LayoutCase> {};

// Returns the control itself, so a case can change it in place. An unknown id throws, which keeps
// a mistyped case from running on an unspoiled template. Labels are reached by index instead.
ControlTemplate& Find(DialogTemplate& t, int id) {
    for (ControlTemplate& c : t.controls) {
        if (c.id == id) return c;
    }
    throw std::out_of_range("no control");
}

TEST_P(QtLayoutTest, IsReported) {
    DialogTemplate t = SampleTemplate();
    // Works on a local copy, so a spoiled template does not leak into the next case.
    GetParam().spoil(t);
    SampleDialog dlg(t);
    auto problems = backend_->LayoutProblems(dlg);
    bool found = false;
    for (const std::string& p : problems) {
        // The mentions must be found together in one sentence. Spread over several sentences they
        // could come from unrelated problems.
        bool all = true;
        for (const std::string& m : GetParam().mentions)
            all = all && p.find(m) != std::string::npos;
        found = found || all;
    }
    EXPECT_TRUE(found) << "reported:" << Join(problems);
}

// Each case breaks one measure. At 1.5 px per unit, a button 12 wide is 18 px, less than two 12 px
// characters. The port edit moved to y 30 meets the name edit, which ends at 34. The button at x
// 200 ends at 250 in a dialog 240 wide. The combo from 145 with width 90 ends at 235, past the
// group's edge at 233. Index 1 is the first label, and four from the end is the wrapped note.
const LayoutCase kSpoiled[] = {
    {"ButtonTooNarrow",
     [](DialogTemplate& t) { Find(t, kApply).rect.w = 12; },
     {"control 110", "应用", "needs"}},
    {"CheckBoxCaptionTooLong",
     [](DialogTemplate& t) { Find(t, kArmed).text = "启用报警并同时通知中心"; },
     {"control 106", "needs"}},
    {"ComboItemTooWide",
     [](DialogTemplate& t) { Find(t, kMode).items.push_back("3：仅在布防时自动"); },
     {"control 105", "3：仅在布防时自动"}},
    {"LabelTooShort",
     [](DialogTemplate& t) { t.controls[1].rect.h = 6; },
     {"label \"名称：\"", "height"}},
    {"WrappedLabelTooShort",
     [](DialogTemplate& t) { t.controls[t.controls.size() - 4].rect.h = 10; },
     {"label \"注意", "height"}},
    {"EditsOverlap",
     [](DialogTemplate& t) { Find(t, kPort).rect.y = 30; },
     {"control 101", "control 102", "overlap"}},
    {"OutsideTheDialog",
     [](DialogTemplate& t) { Find(t, kApply).rect.x = 200; },
     {"control 110", "outside the dialog"}},
    {"SticksOutOfItsGroup",
     [](DialogTemplate& t) { Find(t, kMode).rect.w = 90; },
     {"control 105", "sticks out", "连接设置"}},
    {"CoversTheGroupTitle",
     [](DialogTemplate& t) {
         // Moves the edit onto the top edge of the group, which also starts at y 7, close to its
         // left end where the title is drawn.
         Find(t, kName).rect.x = 30;
         Find(t, kName).rect.y = 7;
     },
     {"control 101", "title", "连接设置"}},
    {"LabelHiddenUnderEdit",
     [](DialogTemplate& t) { t.controls[1].rect.x = 50; },
     {"label \"名称：\"", "hidden under", "control 101"}},
    {"CharacterMissingFromFont",
     [](DialogTemplate& t) { Find(t, kArmed).text = "报警\xF0\x9F\x94\x94"; },
     {"U+1F514", "control 106"}},
    {"MissingCharacterInCaption",
     [](DialogTemplate& t) { t.caption += "\xE0\xB8\x81"; },  // Thai
     {"U+0E01", "caption"}},
};
INSTANTIATE_TEST_SUITE_P(Spoiled, QtLayoutTest, ::testing::ValuesIn(kSpoiled),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtViewTest, NarrowButtonIsTheOnlyProblemReported) {
    DialogTemplate t = SampleTemplate();
    // 14 units are 21 px, still short of the 24 px that two characters take. The button stays
    // inside the dialog and clear of its neighbours, so a second sentence would be a false report.
    Find(t, kApply).rect.w = 14;
    SampleDialog dlg(t);
    auto problems = backend_->LayoutProblems(dlg);
    ASSERT_EQ(problems.size(), 1u) << Join(problems);
    EXPECT_NE(problems[0].find("dialog 900"), std::string::npos) << problems[0];
}

TEST_F(QtViewTest, TextSetAtRunTimeIsCheckedToo) {
    SampleDialog dlg;
    dlg.Create();
    // The combo is 80 units wide, or 120 px. The eleven Chinese characters after the colon alone
    // take 11 x 12 = 132 px. The item is not in the template, so the check has to read the live
    // list.
    dlg.AddString(kMode, "9：一个放不下的很长的项目");
    auto problems = backend_->LayoutProblems(dlg);
    ASSERT_EQ(problems.size(), 1u) << Join(problems);
    EXPECT_NE(problems[0].find("control 105"), std::string::npos) << problems[0];
}

// --- pictures -------------------------------------------------------------------------

// Ink of one character cell: tofu boxes would all look the same.
QImage Cell(const QImage& img, const QRect& r) {
    return img.copy(r).convertToFormat(QImage::Format_RGB32);
}

// Looks for one pixel darker than mid grey, which works for dark text on a light background.
bool HasInk(const QImage& cell) {
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            if (qGray(cell.pixel(x, y)) < 128) return true;
        }
    }
    return false;
}

TEST_F(QtViewTest, ScreenshotShowsTheChineseCaption) {
    SampleDialog dlg;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder "sub" does not exist yet, so saving has to create it.
    const std::string path = (dir.path() + "/sub/dialog.png").toStdString();
    ASSERT_TRUE(backend_->SaveScreenshot(dlg, path));
    EXPECT_TRUE(dlg.IsOpen()) << "a dialog without a window is shown first";

    QImage png(QString::fromStdString(path));
    ASSERT_FALSE(png.isNull());
    // The file holds pixels only. Rendering the window again supplies the caption's rectangle, and
    // the equal sizes show that the rectangle fits the saved picture too.
    qtui::WindowImage shot = qtui::RenderWindow(*View(dlg));
    EXPECT_EQ(png.size(), shot.image.size());
    EXPECT_EQ(shot.client.size(), QSize(360, 270));

    // The five characters of "测试对话框" each take one 12 px cell, all inked, all different.
    const QString caption = QString::fromUtf8("测试对话框");
    // Guards the cutting below: five cells of 12 px need 60 px.
    ASSERT_GE(shot.captionText.width(), 5 * 12);
    std::vector<QImage> cells;
    for (int i = 0; i < caption.size(); ++i) {
        // Cell i starts 12 x i px into the caption, so the third character begins at 24.
        QRect r(shot.captionText.x() + 12 * i, shot.captionText.y(), 12, shot.captionText.height());
        cells.push_back(Cell(png, r));
        EXPECT_TRUE(HasInk(cells.back())) << "character " << i << " drew nothing";
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        // Compares each pair once, ten for five characters. A font without these characters would
        // draw the same box for all of them and fail here.
        for (size_t j = i + 1; j < cells.size(); ++j) {
            EXPECT_NE(cells[i], cells[j]) << "characters " << i << " and " << j << " look alike";
        }
    }
    // For people: the sample as it looks.
    backend_->SaveScreenshot(dlg, ScreenshotDir() + "/platform_sample_dialog.png");
}

TEST_F(QtViewTest, ScreenshotDirComesFromTheEnvironmentAndIsCreated) {
    QTemporaryDir dir;
    // Neither folder exists yet, so both levels have to be created.
    const QString wanted = dir.path() + "/shots/here";
    qputenv("PANELCFG_SCREENSHOT_DIR", wanted.toUtf8());
    const std::string got = ScreenshotDir();
    // Removed before the checks, so later tests do not write into a temporary folder that is about
    // to be deleted.
    qunsetenv("PANELCFG_SCREENSHOT_DIR");
    EXPECT_EQ(got, wanted.toStdString());
    EXPECT_TRUE(QDir(wanted).exists());
}

TEST_F(QtViewTest, AppIconIsDrawnWithTransparentCorners) {
    QIcon icon = AppIcon();
    ASSERT_FALSE(icon.isNull());
    QImage img = icon.pixmap(32, 32).toImage();
    // Stops the test on another size, because the pixel positions below are only valid in a 32 x
    // 32 image.
    ASSERT_EQ(img.size(), QSize(32, 32));
    // The two bottom corners must be fully transparent and the middle fully opaque, so neither a
    // filled square nor an empty image passes.
    EXPECT_EQ(qAlpha(img.pixel(0, 31)), 0);
    EXPECT_EQ(qAlpha(img.pixel(31, 31)), 0);
    EXPECT_EQ(qAlpha(img.pixel(16, 16)), 255);
}

}  // namespace
}  // namespace platform
