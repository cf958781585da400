// The editors as real windows on a small screen: the device and zone editor fits 1366 x 768
// with a title bar and a panel and shows every zone without scrolling; a smaller screen
// scrolls; larger windows keep their controls tidy; typing stops at a field's bytes, Tab
// goes zone by zone, passwords show on request, and the unsaved-work question shows its
// three buttons.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "editors/device_zone_editor.h"
#include "editors/keypad_editor.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/qt_fixture.h"
#include "editors/system_editor.h"
#include "platform/qt/qt_dialog_view.h"
#include "platform/qt/qt_window_image.h"

namespace {

namespace zid = editors::device_zone_ids;
namespace kid = editors::keypad_ids;
namespace sid = editors::system_ids;

// A 1366 x 768 screen less a 40-pixel panel.
const QSize kSmallScreenWorkArea(1366, 728);

// Every test here reaches real widgets the same way: backend_, inherited from the base fixture,
// maps an open dialog to its view and a control number to its widget, and the helpers below cast
// the result to the Qt class a test needs. The dialog has to be created before any of them is
// called.
class EditorFit : public editors_testing::EditorWindowTest {
  protected:
    platform::QtDialogView* View(platform::Dialog& dlg) {
        // The cast is unchecked: it holds only while the backend's views are QtDialogView objects.
        return static_cast<platform::QtDialogView*>(backend_->ViewOf(dlg));
    }
    template <typename W>
    W* Get(platform::Dialog& dlg, int id) {
        // A control of another widget class gives null here, not a wrong pointer, so W must match
        // the control's real class wherever a caller uses the result directly.
        return qobject_cast<W*>(backend_->WidgetOf(dlg, id));
    }
    QScrollArea* Scroll(platform::Dialog& dlg) {
        // Found by object name at any depth below the view, so this name has to stay the same as
        // the one the view gives its scroll area.
        return View(dlg)->findChild<QScrollArea*>(QStringLiteral("scroll"));
    }
    // The control number of the widget that has the focus in dlg's window (0: none).
    int FocusedControl(platform::Dialog& dlg) {
        // The focus can sit on an inner part of a control, such as the line edit inside a combo
        // box, so the walk climbs through the parents until it meets a numbered name. Cutting the
        // seven letters of "control" turns "control1012" into 1012; a name with no number after
        // the prefix gives 0, like no focus at all.
        for (QWidget* w = View(dlg)->focusWidget(); w; w = w->parentWidget()) {
            const QString name = w->objectName();
            if (name.startsWith(QStringLiteral("control"))) return name.mid(7).toInt();
        }
        return 0;
    }
    // Characters typed one by one, as a keyboard sends them.
    static void TypeKeys(QWidget* w, const QString& text) {
        // The key code is 0 and only the text counts, which lets characters with no key of their
        // own go in. sendEvent delivers at once, so the text can be read as soon as this returns.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
        }
    }
    // A whole phrase committed by an input method, as Chinese is typed.
    static void Commit(QWidget* w, const QString& text) {
        // The whole phrase arrives in one event and no key press is sent, so a field that handled
        // only key presses would miss it.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(w, &commit);
    }
};

TEST_F(EditorFit, ZoneEditorFitsASmallScreenAndShowsEveryZoneWithoutScrolling) {
    // The work area is set before Create, because the window's opening size is what is measured.
    backend_->SetWorkArea(kSmallScreenWorkArea);
    editors::DeviceZoneEditor dlg;
    dlg.Create();
    platform::QtDialogView* view = View(dlg);
    ASSERT_NE(view, nullptr);
    const QSize frame = view->frameGeometry().size();
    EXPECT_LE(frame.width(), 1366);
    // 690 of the work area's 728 pixels leaves 38 for a title bar.
    EXPECT_LE(frame.height(), 690);
    // With the caption bar a desktop draws, the window still leaves the panel free.
    const platform::qtui::WindowImage shot = platform::qtui::RenderWindow(*view);
    EXPECT_LE(shot.image.height(), 728);

    QScrollArea* scroll = Scroll(dlg);
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    // Widget geometry is relative to the parent, so comparing it with a rectangle at 0,0 holds
    // only while the page is not scrolled; the two scroll bar checks above come first for that
    // reason.
    const QRect visible(QPoint(0, 0), scroll->viewport()->size());
    for (int z = 0; z < zid::kZones; ++z) {
        std::vector<int> row = {zid::kZoneNameFirst + z, zid::kZoneTypeFirst + z};
        for (int k = 0; k < zid::kLinks; ++k) {
            // Counts on a link's three controls having consecutive numbers that start at its
            // device control.
            for (int i = 0; i < 3; ++i) row.push_back(zid::LinkDeviceControl(z, k) + i);
        }
        for (int id : row) {
            QWidget* w = backend_->WidgetOf(dlg, id);
            ASSERT_NE(w, nullptr) << id;
            EXPECT_TRUE(visible.contains(w->geometry())) << "zone " << z + 1 << " control " << id;
        }
    }
    // Compared with an empty list, not tested with empty(), so that a failure prints the problems
    // themselves.
    EXPECT_EQ(backend_->LayoutProblems(dlg), std::vector<std::string>{});
    const std::string png = Shot("zone_editor_1366x768.png");
    EXPECT_TRUE(backend_->SaveScreenshot(dlg, png));
    EXPECT_TRUE(std::filesystem::exists(png));
}

TEST_F(EditorFit, ASmallerScreenScrollsToTheFocusedField) {
    backend_->SetWorkArea(QSize(800, 300));
    editors::DeviceZoneEditor dlg;
    dlg.Create();
    platform::QtDialogView* view = View(dlg);
    EXPECT_LE(view->width(), 800);
    // The 30 pixels kept back are room for a title bar.
    EXPECT_LE(view->height(), 300 - 30);
    QScrollArea* scroll = Scroll(dlg);
    QApplication::processEvents();  // the scroll bars are laid out as the window first shows
    // isVisibleTo asks whether the bar would show whenever the view does, so the answer does not
    // depend on the view's own state.
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisibleTo(view));
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisibleTo(view));
    EXPECT_EQ(view->Page()->size(), view->BaseSize()) << "the page keeps its size and scrolls";
    // The refused field the editor focuses is scrolled into view.
    const int last = zid::LinkAttrControl(7, 2);
    // Zone and link count from 0 here and from 1 in the message: (7, 2) is zone 8, link 3. The
    // character is not a valid attribute, so the save has something to refuse.
    ASSERT_TRUE(dlg.UserType(last, "九"));
    // Set before the click, since the refusal's message box opens during the save and has to be
    // answered for UserClick to return.
    backend_->autoAcceptMessages = true;
    dlg.UserClick(zid::kSaveButton);
    ASSERT_EQ(backend_->Messages().size(), 1u);
    // rfind with position 0 is a prefix test: the message must start with this text, and whatever
    // follows is free.
    EXPECT_EQ(backend_->Messages()[0].rfind("联动属性错误! 防区8 3号联动", 0), 0u)
        << backend_->Messages()[0];
    EXPECT_EQ(FocusedControl(dlg), last);
    // Both bars must have left 0, as the last link of the last zone lies away from the page's top
    // left corner in both directions.
    EXPECT_GT(scroll->horizontalScrollBar()->value(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

// One row for each editor. It holds a factory and not a dialog, so each editor is built only when
// its turn comes.
struct Grown {
    const char* name;
    std::function<std::unique_ptr<editors::EditorDialog>()> make;
    int save;
    int widened;  // a control that takes some of the extra width (0: none)
};

// The lambda returns a unique_ptr to E, which std::function converts to one to EditorDialog. E
// therefore needs a default constructor, and the base a virtual destructor, because the dialog is
// deleted through it.
template <typename E>
std::function<std::unique_ptr<editors::EditorDialog>()> Make() {
    return [] { return std::make_unique<E>(); };
}

TEST_F(EditorFit, LargerWindowsStayTidyWithTheSaveButtonAtTheRightEdge) {
    const Grown cases[] = {
        {"zones", Make<editors::DeviceZoneEditor>(), zid::kSaveButton, zid::LinkAttrControl(3, 1)},
        {"keypad", Make<editors::KeypadEditor>(), kid::kSave, 0},
        {"phone", Make<editors::PhoneReportEditor>(), editors::phone_report_ids::kSave,
         editors::phone_report_ids::kAlarmTarget},
        {"printer", Make<editors::PrinterEditor>(), editors::printer_ids::kSave, 0},
        {"system", Make<editors::SystemEditor>(), sid::kSave, 0},
    };
    for (const Grown& c : cases) {
        SCOPED_TRACE(c.name);
        auto dlg = c.make();
        dlg->Create();
        platform::QtDialogView* view = View(*dlg);
        EXPECT_EQ(view->minimumSize(), view->BaseSize()) << "never smaller than its template";
        QWidget* save = backend_->WidgetOf(*dlg, c.save);
        // QRect's right() is x + width - 1, so this is one more than the visible gap. The same
        // expression is used after the resize, so the extra pixel cancels out.
        const int rightGap = view->width() - save->geometry().right();
        // Has to be measured before the resize; 0 is just a filler for editors that name no
        // widened control.
        const int widenedBefore = c.widened ? backend_->WidgetOf(*dlg, c.widened)->width() : 0;

        view->resize(view->width() + 300, view->height() + 200);
        // Qt holds a resize to the widget's maximum size, so a window with a fixed width would
        // fail here. The expected width starts from BaseSize, which also requires the window to
        // have opened at its template width.
        EXPECT_EQ(view->width(), view->BaseSize().width() + 300) << "every editor grows wide";
        EXPECT_EQ(view->width() - save->geometry().right(), rightGap);
        if (c.widened) {
            EXPECT_GT(backend_->WidgetOf(*dlg, c.widened)->width(), widenedBefore);
        }
        EXPECT_EQ(backend_->LayoutProblems(*dlg), std::vector<std::string>{});
        EXPECT_TRUE(backend_->SaveScreenshot(*dlg, Shot(std::string("grown_") + c.name + ".png")));
        dlg->EndDialog(platform::IDCANCEL);
    }
}

// The tooltip the dialog gives a control is the widget's; a name the dialog fills shows
// from its start.
TEST_F(EditorFit, TooltipsReachTheWidgetsAndFilledNamesShowTheirStart) {
    editors::SystemEditor system;
    system.Create();
    auto* comm = Get<QLineEdit>(system, sid::kCommAddress);
    // Checked first, since two empty tooltips would pass the comparison below.
    EXPECT_FALSE(system.ToolTip(sid::kCommAddress).empty());
    EXPECT_EQ(comm->toolTip(), QString::fromStdString(system.ToolTip(sid::kCommAddress)));

    editors::DeviceZoneEditor zones;
    zones.Create();
    auto* name = Get<QLineEdit>(zones, zid::kZoneNameFirst + 1);
    zones.SetWindowText(zid::kZoneNameFirst + 1, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(name->cursorPosition(), 0);
    // Typing proves the cursor position: P lands before the fifteen letters already there, not
    // after them.
    TypeKeys(name, QStringLiteral("P"));
    EXPECT_EQ(zones.GetWindowText(zid::kZoneNameFirst + 1), "PABCDEFGHIJKLMNO");
}

// Nothing typed or pasted is cut: a text longer than its field is the save's to refuse.
TEST_F(EditorFit, TypingKeepsEverythingTypedAndPasted) {
    editors::DeviceZoneEditor zones;
    zones.Create();
    auto* name = Get<QLineEdit>(zones, zid::kDeviceName);
    zones.SetWindowText(zid::kDeviceName, "");
    // Eight characters, then two more letters, and all ten must remain in the field.
    TypeKeys(name, QString::fromUtf8("一二三四五六七八"));
    EXPECT_EQ(name->text(), QString::fromUtf8("一二三四五六七八"));
    TypeKeys(name, QStringLiteral("ab"));
    EXPECT_EQ(zones.GetWindowText(zid::kDeviceName), "一二三四五六七八ab");

    auto* zone = Get<QLineEdit>(zones, zid::kZoneNameFirst + 2);
    zones.SetWindowText(zid::kZoneNameFirst + 2, "");
    zone->setCursorPosition(0);
    Commit(zone, QString::fromUtf8("前门左侧窗户上方传感器"));
    EXPECT_EQ(zones.GetWindowText(zid::kZoneNameFirst + 2), "前门左侧窗户上方传感器");

    editors::KeypadEditor keypad;
    keypad.Create();
    auto* password = Get<QLineEdit>(keypad, kid::kProgramPassword);
    // With everything selected, the first key replaces the old password, so the result is exactly
    // what was typed.
    password->selectAll();
    QTest::keyClicks(password, QStringLiteral("12345678"));
    EXPECT_EQ(password->text(), QStringLiteral("12345678"));

    editors::SystemEditor system;
    system.Create();
    auto* ip = Get<QLineEdit>(system, sid::kPanelIp);
    // Plain dotted decimal: four parts, none padded with zeros.
    const QStringList parts = ip->text().split(u'.');
    ASSERT_EQ(parts.size(), 4) << ip->text().toStdString();
    for (const QString& part : parts) {
        // "0" and "7" pass, "07" and "000" fail.
        EXPECT_TRUE(part == QStringLiteral("0") || !part.startsWith(u'0')) << part.toStdString();
    }
    ip->selectAll();
    // The field filters single characters and does not judge the address: 300 and the fifth part
    // stay, and only the x is dropped.
    QTest::keyClicks(ip, QStringLiteral("192.168.300.1.5x"));
    EXPECT_EQ(ip->text(), QStringLiteral("192.168.300.1.5")) << "digits and dots go in";
}

TEST_F(EditorFit, TabGoesZoneByZoneAlongEachRow) {
    editors::DeviceZoneEditor dlg;
    dlg.Create();
    platform::QtDialogView* view = View(dlg);
    view->activateWindow();
    // Tab goes to QApplication::focusWidget(), which is null until one of the application's
    // windows is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    std::vector<int> expected = {zid::kDeviceList, zid::kAttrList,     zid::kCountList,
                                 zid::kDeviceName, zid::kSaveButton,   zid::kImportButton};
    // Two zones are enough to cover both the order along a row and the step from the end of one
    // row to the start of the next.
    for (int z = 0; z < 2; ++z) {
        expected.push_back(zid::kZoneNameFirst + z);
        expected.push_back(zid::kZoneTypeFirst + z);
        for (int k = 0; k < zid::kLinks; ++k) {
            for (int i = 0; i < 3; ++i) expected.push_back(zid::LinkDeviceControl(z, k) + i);
        }
    }
    backend_->WidgetOf(dlg, zid::kDeviceList)->setFocus(Qt::TabFocusReason);
    std::vector<int> visited = {FocusedControl(dlg)};
    // Bounded by the count and not by reaching a control, so a focus that gets stuck still ends
    // the loop, and the comparison shows where the order went wrong. The starting control is
    // already in the list, which makes one Tab fewer than there are entries.
    while (visited.size() < expected.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(FocusedControl(dlg));
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(EditorFit, ThePasswordToggleShowsAndHidesTheText) {
    editors::KeypadEditor dlg;
    dlg.Create();
    const int passwords[] = {kid::kProgramPassword, kid::kOperationPassword1,
                             kid::kOperationPassword2};
    for (int id : passwords) EXPECT_EQ(Get<QLineEdit>(dlg, id)->echoMode(), QLineEdit::Password);
    auto* toggle = Get<QCheckBox>(dlg, kid::kShowPasswords);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QString::fromUtf8("显示密码"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    for (int id : passwords) EXPECT_EQ(Get<QLineEdit>(dlg, id)->echoMode(), QLineEdit::Normal);
    // Plain characters differ in width from the masking ones, so the layout is checked again while
    // the text is readable.
    EXPECT_EQ(backend_->LayoutProblems(dlg), std::vector<std::string>{})
        << "the shown passwords fit too";
    QTest::mouseClick(toggle, Qt::LeftButton);
    for (int id : passwords) EXPECT_EQ(Get<QLineEdit>(dlg, id)->echoMode(), QLineEdit::Password);
}

TEST_F(EditorFit, TheUnsavedWorkQuestionOffersSaveDiscardAndCancel) {
    struct Case {
        const char* press;  // nullptr: Esc
        bool open;          // the editor afterwards
        bool saved;
    };
    // Cancel and Esc must act alike: the editor stays open with its change. Discard closes it
    // unsaved, and only save clears the change.
    const Case cases[] = {{"取消", true, false},
                          {nullptr, true, false},
                          {"不保存", false, false},
                          {"保存", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press ? c.press : "Esc");
        editors::PrinterEditor dlg;
        dlg.Create();
        // The edit is what makes the editor modified; without it there would be no unsaved work to
        // ask about.
        dlg.UserType(editors::printer_ids::kTestInterval, "77");
        QStringList buttons;
        QString text;
        buttons.clear();
        // Runs while the question is open, inside the close() below, and writes to this
        // iteration's text and buttons through references.
        backend_->onMessageBox = [&](QMessageBox& box) {
            text = box.text();
            // As they stand, left to right.
            QList<QAbstractButton*> shown = box.buttons();
            // buttons() does not promise the order on screen, so the buttons are sorted by their
            // left edge.
            std::sort(shown.begin(), shown.end(), [](QAbstractButton* a, QAbstractButton* b) {
                return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
            });
            for (QAbstractButton* b : shown) buttons << b->text();
            EXPECT_EQ(box.defaultButton()->text(), QString::fromUtf8("保存"));
            if (!c.press) {
                // The picture is taken in the Esc case, and only if there is none yet; the check
                // after the loop needs it.
                if (!std::filesystem::exists(Shot("unsaved_question.png"))) {
                    platform::qtui::RenderWindow(box).image.save(
                        QString::fromStdString(Shot("unsaved_question.png")));
                }
                QTest::keyClick(&box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box.buttons()) {
                // Pressed by label, so the label in the table must match the button's text
                // exactly.
                if (b->text() == QString::fromUtf8(c.press)) b->click();
            }
        };
        View(dlg)->close();
        // The text starts empty for each case, so this also fails if closing asked no question.
        EXPECT_EQ(text, QString::fromUtf8("当前修改尚未保存，是否保存？"));
        EXPECT_EQ(buttons, (QStringList{QString::fromUtf8("保存"), QString::fromUtf8("不保存"),
                                        QString::fromUtf8("取消")}));
        EXPECT_EQ(dlg.IsOpen(), c.open);
        // The view is looked up again after the close, so the backend has to keep it for a dialog
        // that is no longer open.
        EXPECT_EQ(View(dlg)->isVisible(), c.open);
        // Discarding does not reset the flag: the editor closes and still counts as modified.
        EXPECT_EQ(dlg.Modified(), !c.saved);
        // Cleared before the iteration ends, as the handler refers to locals that are about to go
        // out of scope.
        backend_->onMessageBox = nullptr;
        dlg.EndDialog(platform::IDCANCEL);
    }
    EXPECT_TRUE(std::filesystem::exists(Shot("unsaved_question.png")));
}

}  // namespace
