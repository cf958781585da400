// The windowed backend's loop: timers, socket notifications, modal runs nested in handlers,
// message boxes, and windows that go away while their own handlers run.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/system/datagram_socket.h"
#include "platform/dialog/dialog.h"
#include "platform/qt/qt_backend.h"
#include "support/qt_backend_test.h"

namespace platform {
namespace {

using Log = std::vector<std::string>;

// Generous: these waits end as soon as the condition holds.
constexpr int kPatienceMs = 5000;

// Loop() goes through backend_ on each call, so a test must not use it once it has reset backend_.
class QtLoopTest : public testsupport::QtBackendTest {
  protected:
    QtEventLoop& Loop() { return backend_->QtLoop(); }
};

// A timer is identified by the owner's address together with its id. The second SetTimer repeats
// both, so it replaces the period and the callback instead of adding a second timer.
TEST_F(QtLoopTest, ReplacingATimerChangesItsPeriodAndKeepsOneTimer) {
    int slow = 0, fast = 0;
    const int owner = 0;
    Loop().SetTimer(&owner, 1, 60000, [&] { ++slow; });
    Loop().SetTimer(&owner, 1, 20, [&] { ++fast; });
    EXPECT_EQ(Loop().TimerPeriod(&owner, 1), 20);
    // qWaitFor runs the event loop while it waits, which is what lets the timers fire. Three
    // ticks, not one, show that the timer repeats.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fast >= 3; }, kPatienceMs)) << "repeating timer";
    EXPECT_EQ(slow, 0) << "the replaced callback never runs";

    // Back to a long period: no tick soon after.
    Loop().SetTimer(&owner, 1, 60000, [&] { ++slow; });
    EXPECT_EQ(Loop().TimerPeriod(&owner, 1), 60000);
    // A leftover 20 ms timer would tick about five times in the 100 ms wait, so an unchanged count
    // shows it is gone.
    int before = fast;
    QTest::qWait(100);
    EXPECT_EQ(fast, before);
    EXPECT_EQ(slow, 0);
}

TEST_F(QtLoopTest, TimerKilledFromItsOwnTickStopsAndOtherOwnersKeepTheirs) {
    // Both owners hold 0 and use timer id 1. Only their addresses tell them apart.
    const int a = 0, b = 0;
    int ticksA = 0, ticksB = 0;
    Loop().SetTimer(&a, 1, 10, [&] {
        if (++ticksA == 3) Loop().KillTimer(&a, 1);
    });
    Loop().SetTimer(&b, 1, 10, [&] { ++ticksB; });
    Loop().SetTimer(&b, 2, 10, [&] {});
    // Ten ticks of b leave time for several more periods of a after its third tick, so a count of
    // exactly 3 means the kill took effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticksB >= 10; }, kPatienceMs));
    EXPECT_EQ(ticksA, 3);
    EXPECT_FALSE(Loop().HasTimer(&a, 1));
    // -1 is the period reported when the owner has no timer with that id.
    EXPECT_EQ(Loop().TimerPeriod(&a, 1), -1);

    Loop().KillTimers(&b);
    EXPECT_FALSE(Loop().HasTimer(&b, 1));
    EXPECT_FALSE(Loop().HasTimer(&b, 2));
}

TEST_F(QtLoopTest, ZeroPeriodIsRaisedToTheWindowTimerMinimum) {
    const int owner = 0;
    int ticks = 0;
    Loop().SetTimer(&owner, 7, 0, [&] { ++ticks; });
    EXPECT_EQ(Loop().TimerPeriod(&owner, 7), 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, kPatienceMs));
}

TEST_F(QtLoopTest, NowMsIsMonotonic) {
    int64_t first = Loop().NowMs();
    QTest::qWait(20);
    int64_t second = Loop().NowMs();
    // Asking for 15 ms after a 20 ms wait leaves 5 ms for clock granularity.
    EXPECT_GE(second - first, 15);
}

class Receiver : public DatagramSocket {
  public:
    std::vector<std::string> got;
    bool closeOnReceive = false;

  protected:
    // Called by the loop's notification and reads one datagram per call. The result is kept in
    // got, where the tests wait for it.
    void OnReceive() override {
        char buf[64];
        std::string from;
        uint16_t port = 0;
        int n = ReceiveFrom(buf, sizeof buf, from, port);
        // The length is passed on because the buffer is not treated as a terminated string. A
        // zero-length datagram is still recorded, as an empty string; a negative result is not.
        if (n >= 0) got.emplace_back(buf, n);
        if (closeOnReceive) Close();
    }
};

TEST_F(QtLoopTest, SocketNotifierDeliversDatagramsUntilUnwatched) {
    Receiver receiver;
    // Port 0 lets the system pick a free port, so the sender has to ask LocalPort() for the real
    // one.
    ASSERT_TRUE(receiver.Create(0, Loop()));
    DatagramSocket sender;
    ASSERT_TRUE(sender.Create(0, Loop()));
    ASSERT_EQ(sender.SendTo("ping", 4, receiver.LocalPort(), "127.0.0.1"), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !receiver.got.empty(); }, kPatienceMs));
    EXPECT_EQ(receiver.got, Log{"ping"});

    // Closing from inside the notification stops further ones.
    receiver.closeOnReceive = true;
    uint16_t port = receiver.LocalPort();
    ASSERT_EQ(sender.SendTo("two", 3, port, "127.0.0.1"), 3);
    // OnReceive stores the datagram and closes in the same call, so the socket is already closed
    // when this wait sees two entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.got.size() == 2; }, kPatienceMs));
    EXPECT_FALSE(receiver.IsOpen());
    QTest::qWait(20);
    EXPECT_EQ(receiver.got, (Log{"ping", "two"}));
}

// --- modal runs -----------------------------------------------------------------------

const DialogTemplate& Small(int id, const char* caption) {
    // One template per id, filled on the first call; a later call with the same id ignores its
    // caption. Map nodes do not move, so returned references stay valid as other ids are added.
    static std::map<int, DialogTemplate> made;
    DialogTemplate& t = made[id];
    if (t.controls.empty()) {
        t.id = id;
        t.caption = caption;
        t.width = 160;
        t.height = 60;
        t.Label("请选择：", {7, 9, 60, 10});
        t.Add(ControlKind::DefPushButton, IDOK, "确定", {50, 36, 50, 16});
        t.Add(ControlKind::PushButton, IDCANCEL, "取消", {103, 36, 50, 16});
        t.Add(ControlKind::PushButton, 300, "打开", {103, 9, 50, 16});
    }
    return t;
}

class Outer : public Dialog {
  public:
    Outer() : Dialog(Small(910, "外层")) {
        OnClicked(300, [this] {
            // The inner dialog lives on this handler's stack. The zero timer may hold a reference
            // to it because it fires inside DoModal, before the handler returns.
            Dialog inner(Small(911, "内层"));
            // Someone presses the inner dialog's OK once its loop runs.
            QTimer::singleShot(0, [&inner] {
                auto* ok = qobject_cast<QPushButton*>(
                    static_cast<QtBackend&>(CurrentBackend()).WidgetOf(inner, IDOK));
                ASSERT_NE(ok, nullptr);
                ASSERT_TRUE(ok->isVisible()) << "the inner dialog is on screen";
                QTest::mouseClick(ok, Qt::LeftButton);
            });
            int result = inner.DoModal();
            // IDOK is 1, so a click on OK logs "inner 1".
            log.push_back("inner " + std::to_string(result));
        });
    }
    Log log;
};

TEST_F(QtLoopTest, ModalDialogOpenedFromAClickHandlerRunsNested) {
    Outer outer;
    int shownOuter = 0;
    backend_->onModalShown = [&](Dialog& dlg) {
        // The hook acts on the outer dialog, 910, and leaves the nested 911 to the click queued by
        // Outer.
        if (dlg.Id() != 910) return;
        ++shownOuter;
        // The click is delivered synchronously: it returns only after the handler has run the
        // whole inner DoModal.
        QTest::mouseClick(backend_->WidgetOf(dlg, 300), Qt::LeftButton);
        // Back from the nested run: the outer dialog is still open and still answers.
        EXPECT_TRUE(dlg.IsOpen());
        QTest::mouseClick(backend_->WidgetOf(dlg, IDCANCEL), Qt::LeftButton);
    };
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(shownOuter, 1);
    EXPECT_EQ(outer.log, Log{"inner 1"});
    EXPECT_FALSE(backend_->ViewOf(outer)->isVisible());
}

TEST_F(QtLoopTest, DialogEndedDuringInitialisationReturnsWithoutWaiting) {
    struct Quick : Dialog {
        Quick() : Dialog(Small(912, "快速")) {}
        bool OnInitDialog() override {
            // The dialog ends before its modal loop starts, so DoModal has to notice the result
            // already set.
            EndDialog(IDOK);
            return true;
        }
    } quick;
    bool shown = false;
    backend_->onModalShown = [&](Dialog&) { shown = true; };
    EXPECT_EQ(quick.DoModal(), IDOK);
    // Lets a queued shown notification arrive, so that shown would catch it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
}

class Ticking : public Dialog {
  public:
    Ticking() : Dialog(Small(913, "计时")) {}
    Log log;

  protected:
    bool OnInitDialog() override {
        SetTimer(1, 10);
        return true;
    }
    void OnTimer(int id) override {
        log.push_back("tick " + std::to_string(id));
        // Must come before the message box, whose nested loop would keep delivering the 10 ms
        // ticks and open further boxes.
        KillTimer(1);
        MessageBox("写完成!");
        log.push_back("box closed");
        EndDialog(IDOK);
    }
};

TEST_F(QtLoopTest, MessageBoxFromATimerHandlerIsModalOnTheDialog) {
    Ticking dlg;
    QString title, text;
    QStringList buttons;
    QWidget* parent = nullptr;
    // Starts at a value other than the expected NoIcon, so the check below cannot pass unless the
    // hook ran.
    QMessageBox::Icon icon = QMessageBox::Critical;
    backend_->onMessageBox = [&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        parent = box.parentWidget();
        // The properties are copied here because the box is only examined while open; the checks
        // run after DoModal returns.
        for (QAbstractButton* b : box.buttons()) buttons << b->text();
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &box);
        QTest::mouseClick(box.buttons().value(0), Qt::LeftButton);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.log, (Log{"tick 1", "box closed"}));
    EXPECT_EQ(title, QString::fromUtf8("配置工具"));
    EXPECT_EQ(text, QString::fromUtf8("写完成!"));
    EXPECT_EQ(buttons, QStringList{QString::fromUtf8("确定")});
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(parent, backend_->ViewOf(dlg));
    EXPECT_EQ(backend_->Messages(), Log{"写完成!"});
}

TEST_F(QtLoopTest, MessageBoxWithoutOwnerCanBeAcceptedAutomatically) {
    backend_->autoAcceptMessages = true;
    backend_->MessageBox(nullptr, "Windows 通信端口初始化失败。");
    EXPECT_EQ(backend_->Messages(), Log{"Windows 通信端口初始化失败。"});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// --- windows that go away -------------------------------------------------------------

TEST_F(QtLoopTest, DialogDestroyedWhileItsModalLoopRunsEndsTheRun) {
    // On the heap so that the hook can delete it while DoModal is still on the stack.
    auto* dlg = new Dialog(Small(914, "自删"));
    QPointer<QWidget> view;
    backend_->onModalShown = [&](Dialog& shown) {
        view = backend_->ViewOf(shown);
        delete dlg;  // its owner goes away, say
    };
    // dlg dangles from here on, so later checks go through view, which turns null by itself when
    // the widget dies.
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    ASSERT_FALSE(view.isNull()) << "the window is released once its loop has unwound";
    EXPECT_FALSE(view->isVisible());
    // Deferred deletes wait for an event loop at a suitable level, so the test delivers them
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

TEST_F(QtLoopTest, DialogOutlivingTheBackendStaysUsable) {
    Dialog dlg(Small(915, "长寿"));
    dlg.Create();
    dlg.SetTimer(1, 1000);
    // The dialog still has a window and a running timer here, and its own destructor runs later
    // with no backend.
    backend_.reset();
    EXPECT_FALSE(HasBackend());
    EXPECT_EQ(dlg.View(), nullptr);
    dlg.SetWindowText(300, "再开");  // no window to tell any more
    // The text is read back from the dialog itself, since no widget is left to hold it.
    EXPECT_EQ(dlg.GetWindowText(300), "再开");
}

}  // namespace
}  // namespace platform
