// The main window and its small dialogs in real Qt windows: laid out without clipping or
// overlap, Chinese text drawable, and a screenshot of each under the build tree.

#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/about_box.h"
#include "app/compare_dialog.h"
#include "app/defaults_question.h"
#include "app/item_boxes.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/record_actions.h"
#include "download/download_run.h"
#include "download/panel_record.h"
#include "editors/printer_editor.h"
#include "editors/printer_editor_ids.h"
#include "link/udp_channel.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_window_image.h"
#include "support/qt_backend_test.h"
#include "support/status_samples.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace fs = std::filesystem;

namespace {

using namespace app;
using namespace app::mainwin;

// The printer editor's interval edit and its save button, reached through the window.

class MainWindowQtTest : public testsupport::QtBackendTest {
  protected:
    void SetUp() override {
        QtBackendTest::SetUp();
        shots = fs::absolute(platform::ScreenshotDir()).string();
        dir.Enter();
    }
    void Check(platform::Dialog& dlg, const std::string& name) {
        auto problems = backend_->LayoutProblems(dlg);
        for (const auto& p : problems) ADD_FAILURE() << name << ": " << p;
        std::string png = (fs::path(shots) / (name + ".png")).string();
        EXPECT_TRUE(backend_->SaveScreenshot(dlg, png));
        EXPECT_GT(fs::file_size(png), 1000u);
    }

    testsupport::TempDir dir{"mainqt"};
    std::string shots;
};

TEST_F(MainWindowQtTest, MainWindowIsTidyInItsStartState) {
    MainWindow w;
    w.Create();
    Check(w, "main_window");
    EXPECT_TRUE(backend_->Messages().empty());
}

TEST_F(MainWindowQtTest, MainWindowIsTidyWhileLocked) {
    MainWindow w;
    w.Create();
    w.UserClick(kIpRadio);
    w.DisableMainControls();
    w.SetWindowText(kStatusEdit, "06.0-->50");
    Check(w, "main_window_locked");
}

// 状态指示 holds the window's longest statuses whole, the run's with its words.
TEST_F(MainWindowQtTest, TheStatusBoxHoldsTheLongestStatusesWhole) {
    MainWindow w;
    w.Create();
    auto* status = qobject_cast<QLineEdit*>(backend_->WidgetOf(w, kStatusEdit));
    ASSERT_NE(status, nullptr);
    const std::vector<std::string> statuses = testsupport::LongestStatuses();
    // The line edit's frame and its text margins take a few pixels of its width.
    const int room = status->contentsRect().width() - 8;
    for (const std::string& text : statuses) {
        EXPECT_LE(status->fontMetrics().horizontalAdvance(QString::fromStdString(text)), room)
            << text;
    }
}

TEST_F(MainWindowQtTest, SmallDialogsAreTidy) {
    AboutBox about;
    about.Create();
    Check(about, "about_dialog");
    DefaultsQuestion confirm("/home/installer/客户/北区工业园/一号楼配电间");
    confirm.Create();
    Check(confirm, "defaults_dialog");
    // Against a record that does not exist: the summary says so, the list is empty.
    CompareDialog compare(model::kImageFileName, "missing.panel", ".");
    compare.Create();
    Check(compare, "compare_dialog");
}

// 比较 against the factory values with some differences ticked: the picture in docs/.
TEST_F(MainWindowQtTest, CompareWithTheFactoryValuesAndTickedDifferencesIsTidy) {
    ASSERT_EQ(model::ImageStatus::Ok, model::CreateImageIfMissing(model::kImageFileName));
    {
        model::ConfigImage image;
        ASSERT_TRUE(image.OpenWrite(model::kImageFileName));
        model::ParamItem item;
        ASSERT_TRUE(model::LookupParam("EXIT-TIME", item));
        image.WriteElement(item, 0, 0, std::vector<uint8_t>{0, 20});
        ASSERT_TRUE(model::LookupParam("ENTER-TIME", item));
        image.WriteElement(item, 0, 0, std::vector<uint8_t>{0, 45});
        ASSERT_TRUE(model::LookupParam("IP-ADDR", item));
        image.WriteElement(item, 0, 0, std::vector<uint8_t>{192, 168, 1, 10});
        ASSERT_TRUE(image.Close());
    }
    CompareDialog compare(model::kImageFileName, "", ".");
    compare.Create();
    ASSERT_TRUE(compare.UserClick(compare_ids::kFactoryButton));
    ASSERT_EQ(compare.ListRowCount(compare_ids::kLinesList), 3);
    ASSERT_TRUE(compare.UserSelectRows(compare_ids::kLinesList, {0}));
    ASSERT_TRUE(compare.UserClick(compare_ids::kTickItemButton));
    Check(compare, "compare_factory");
}

// The keys through the real widgets: the window and an editor stay open, the small
// dialogs still answer Enter and Esc.
TEST_F(MainWindowQtTest, EnterAndEscNeverCloseTheMainWindowOrAnEditor) {
    MainWindow w;
    w.Create();
    QWidget* view = backend_->ViewOf(w);
    w.UserClick(kIpRadio);
    auto* address = qobject_cast<QLineEdit*>(backend_->WidgetOf(w, kDeviceIpEdit));
    address->setFocus();
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(view->focusWidget(), backend_->WidgetOf(w, kDestinationPortEdit))
        << "on to the next field";
    QTest::keyClick(view->focusWidget(), Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(w.IsOpen());
    EXPECT_TRUE(view->isVisible());

    // Enter on a focused write button starts its job, and the keys leave the job alone.
    auto* boot = qobject_cast<QPushButton*>(backend_->WidgetOf(w, kWriteBootButton));
    boot->setFocus();
    QTest::keyClick(boot, Qt::Key_Return);
    EXPECT_EQ(300, backend_->QtLoop().TimerPeriod(&w.Writer(), writer::PanelWriter::kRunTimer));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(w.IsOpen());
    EXPECT_EQ(300, backend_->QtLoop().TimerPeriod(&w.Writer(), writer::PanelWriter::kRunTimer));
    EXPECT_TRUE(backend_->Questions().empty());

    editors::PrinterEditor editor;
    editor.Create();
    auto* interval =
        qobject_cast<QLineEdit*>(backend_->WidgetOf(editor, editors::printer_ids::kTestInterval));
    interval->setFocus();
    QTest::keyClick(interval, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(interval, Qt::Key_Delete);
    QTest::keyClicks(interval, "12");
    QTest::keyClick(interval, Qt::Key_Return);
    EXPECT_TRUE(editor.IsOpen());
    EXPECT_EQ("12", editor.GetWindowText(editors::printer_ids::kTestInterval));
    EXPECT_EQ(backend_->ViewOf(editor)->focusWidget(),
              backend_->WidgetOf(editor, editors::printer_ids::kSave));
    // Esc closes an editor, as its close box does; the typed interval is asked about first.
    backend_->onMessageBox = [](QMessageBox& box) {
        for (QAbstractButton* b : box.buttons()) {
            if (b->text() == QString::fromUtf8("不保存")) b->click();
        }
    };
    QTest::keyClick(interval, Qt::Key_Escape);
    backend_->onMessageBox = nullptr;
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_EQ(backend_->SaveQuestions().size(), 1u);

    // Enter presses the default button: OK in the About box, "退出" in the defaults
    // question, whose focus Qt puts where the template's order says.
    struct Small {
        int key;
        int aboutResult;
        int defaultsResult;
    };
    for (const Small& c : {Small{Qt::Key_Return, platform::IDOK, platform::IDCANCEL},
                           Small{Qt::Key_Escape, platform::IDCANCEL, platform::IDCANCEL}}) {
        AboutBox about;
        about.Create();
        QTest::keyClick(backend_->ViewOf(about), static_cast<Qt::Key>(c.key));
        EXPECT_FALSE(about.IsOpen());
        EXPECT_EQ(c.aboutResult, about.Result());
        DefaultsQuestion confirm;
        confirm.Create();
        QWidget* view = backend_->ViewOf(confirm);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
        QWidget* focused = view->focusWidget();
        EXPECT_EQ(focused, backend_->WidgetOf(confirm, platform::IDCANCEL));
        QTest::keyClick(focused ? focused : view, static_cast<Qt::Key>(c.key));
        EXPECT_FALSE(confirm.IsOpen());
        EXPECT_EQ(c.defaultsResult, confirm.Result());
    }
}

TEST_F(MainWindowQtTest, TheCloseBoxAsksWhileAWriteRunsAndNoKeepsItGoing) {
    MainWindow w;
    w.Create();
    QWidget* view = backend_->ViewOf(w);
    ASSERT_TRUE(w.UserClick(kWriteBootButton));  // marked; its first tick is 300 ms away
    QString question;
    QStringList buttons;
    const char* press = "否";
    backend_->onMessageBox = [&](QMessageBox& box) {
        question = box.text();
        buttons.clear();
        for (QAbstractButton* b : box.buttons()) {
            buttons << b->text();
            if (b->text() == QString::fromUtf8(press)) b->click();
        }
    };
    view->close();
    EXPECT_EQ(question, QString::fromUtf8("正在写入主机，确定要停止并退出吗？"));
    EXPECT_EQ(buttons, (QStringList{QString::fromUtf8("是"), QString::fromUtf8("否")}));
    EXPECT_TRUE(w.IsOpen());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(300, backend_->QtLoop().TimerPeriod(&w.Writer(), writer::PanelWriter::kRunTimer));

    press = "是";
    view->close();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(RunOutcome::Stopped, w.Run().Outcome());
    EXPECT_EQ(-1, backend_->QtLoop().TimerPeriod(&w.Writer(), writer::PanelWriter::kRunTimer));
    EXPECT_EQ(2u, backend_->Questions().size());
}

// The question before a site goes into another panel than its record names, as a real box:
// its words, "否" as the default button, and a picture of it for the documentation.
TEST_F(MainWindowQtTest, WritingAnotherPanelAsksWithNoAsTheDefault) {
    const std::string recorded = "udp 10.0.0.190:4017";
    {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel("PanelCfgV20.panel", recorded));
        WriteEntry e;
        e.link = recorded;
        r.BeginWrite(e);
        r.EndWrite(WriteOutcome::Done, 1);
    }
    MainWindow w;
    w.Create();
    ASSERT_TRUE(w.GetCheck(kIpRadio)) << "the site's panel chose the line";
    ASSERT_TRUE(w.UserType(kDeviceIpEdit, "127.0.0.1"));
    ASSERT_TRUE(w.UserType(kSourcePortEdit, "0"));
    ASSERT_TRUE(w.UserClick(kStartUdpButton));
    ASSERT_TRUE(w.UdpState().udpStarted);
    QString question;
    QString defaultButton;
    const std::string png = (fs::path(shots) / "another_panel_question.png").string();
    backend_->onMessageBox = [&](QMessageBox& box) {
        question = box.text();
        defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
        platform::qtui::RenderWindow(box).image.save(QString::fromStdString(png));
        QTest::keyClick(&box, Qt::Key_Return);
    };
    ASSERT_TRUE(w.UserClick(kWriteAllButton));
    backend_->onMessageBox = nullptr;
    EXPECT_EQ(question.toStdString(),
              AnotherPanelQuestion(recorded, "udp 127.0.0.1:" +
                                                 w.GetWindowText(kDestinationPortEdit)));
    EXPECT_EQ(defaultButton, QString::fromUtf8("否"));
    EXPECT_FALSE(w.WriteInProgress()) << "Enter answered 否";
    EXPECT_GT(fs::file_size(png), 1000u);
    // The record's panel and the open link fit where they show.
    EXPECT_EQ(w.GetWindowText(kRecordLabel), "主机: " + recorded);
    Check(w, "main_window_site_panel");
}

}  // namespace
