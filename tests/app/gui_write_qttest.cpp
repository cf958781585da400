// A person at the real window: clicks and typing through Qt widgets start the UDP link
// and a write job, and the simulated panel ends up holding what the image holds.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QWidget>

#include "app/item_boxes.h"
#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/write_progress.h"
#include "download/download_run.h"
#include "link/udp_channel.h"
#include "model/config_image.h"
#include "panelsim/server.h"
#include "platform/qt/qt_backend.h"
#include "support/qt_backend_test.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace fs = std::filesystem;

namespace {

using app::MainWindow;
using namespace app::mainwin;

// Drives the main window through its actual Qt widgets, found by control id, against a simulated
// panel on the loopback address. Clicks and keys go in through QTest; the write itself advances
// only while events are processed, which WaitFor does until a condition holds. The results are
// read from three sides: the widgets, the backend's messages and the simulated panel's memory and
// counters.
class GuiWriteTest : public testsupport::QtBackendTest {
  protected:
    void SetUp() override {
        QtBackendTest::SetUp();
        // Screenshots go to the build's folder, not into the test's own directory.
        shots = fs::absolute(platform::ScreenshotDir());
        // Entered only after the screenshot folder has been made absolute: a relative path taken
        // later would point into the test's directory.
        dir.Enter();
    }

    QWidget* W(const MainWindow& w, int id) {
        QWidget* widget = backend_->WidgetOf(w, id);
        EXPECT_NE(nullptr, widget) << id;
        return widget;
    }
    // Clicks 6 pixels from the left edge at half height, where a check box or radio button has its
    // mark. The middle of a wide one can lie beyond its label, where Qt does not take the click.
    void Click(const MainWindow& w, int id) {
        QTest::mouseClick(W(w, id), Qt::LeftButton, {}, QPoint(6, W(w, id)->height() / 2));
    }
    // Selects all and deletes before typing, since the keys would otherwise be added to the text
    // the field already holds.
    void Retype(const MainWindow& w, int id, const QString& text) {
        QWidget* edit = W(w, id);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Processes events in slices of up to 20 ms until done or until ms have passed. The condition
    // is asked once more at the end, so one that comes true in the last slice still counts.
    bool WaitFor(const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    testsupport::TempDir dir{"guiwrite"};
    fs::path shots;
};

TEST_F(GuiWriteTest, ClickingThroughTheWindowWritesTheCheckedItemsIntoThePanel) {
    panelsim::PanelSimServer panel;
    std::string error;
    // Port 0 lets the system choose a free port, and the chosen one is returned to be typed into
    // the window; a returned 0 means the start failed.
    uint16_t port = panel.StartUdp("127.0.0.1", 0, &error);
    ASSERT_NE(0, port) << error;

    MainWindow w;
    w.Create();
    Click(w, kIpRadio);  // IP发送
    // The address and port fields can be typed into only once the IP line is chosen.
    ASSERT_TRUE(w.IsWindowEnabled(kDeviceIpEdit));
    Retype(w, kDeviceIpEdit, "127.0.0.1");
    Retype(w, kDestinationPortEdit, QString::number(port));
    Retype(w, kSourcePortEdit, "0");
    Click(w, kStartUdpButton);  // 启动IP
    // Checked before the link's state, so that a failed start is reported with the words the
    // window gave for it.
    ASSERT_TRUE(backend_->Messages().empty()) << backend_->Messages().front();
    ASSERT_TRUE(w.UdpState().udpStarted);
    EXPECT_TRUE(W(w, kStartUdpButton)->isEnabled())
        << "启动IP may be pressed again for another panel";

    Click(w, kPrinterCheck);  // 打印机参数
    Click(w, kIpCheck);       // IP参数设置
    ASSERT_TRUE(w.GetCheck(kPrinterCheck));
    // Set before the run starts: the closing message comes up while WaitFor processes events, and
    // with nobody to press its button the wait would hang.
    backend_->autoAcceptMessages = true;  // the person presses 确定 on 写完成!
    Click(w, kWriteSelectedButton);       // 写入选择的配置项
    // Checked before any further events are processed, so it sees the lock that the click itself
    // set.
    EXPECT_FALSE(W(w, kZdsbButton)->isEnabled()) << "the editors are locked during the run";

    ASSERT_TRUE(WaitFor([&] { return !backend_->Messages().empty(); }, 20000));
    EXPECT_EQ((std::vector<std::string>{"写完成!"}), backend_->Messages());
    EXPECT_EQ("写完毕!", w.GetWindowText(kStatusEdit));
    EXPECT_TRUE(W(w, kZdsbButton)->isEnabled());
    EXPECT_TRUE(W(w, kStartUdpButton)->isEnabled()) << "the transport unlocks as IP发送 allows";
    EXPECT_TRUE(W(w, kSerialRadio)->isEnabled());
    EXPECT_FALSE(W(w, kComPortBox)->isEnabled());
    EXPECT_TRUE(w.UdpState().udpStarted);

    std::ifstream in(kImageFileName, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> memory = panel.Memory();
    struct Range {
        uint32_t from, to;
    };
    // The ranges are half open: {6536, 6542} compares addresses 6536 to 6541. The first byte that
    // differs ends the test and is named by its address.
    for (Range r : {Range{6536, 6542}, Range{6510, 6534}, Range{6550, 6552}}) {
        for (uint32_t a = r.from; a < r.to; ++a) ASSERT_EQ(image[a], memory[a]) << a;
    }
    // 0xFF is what the simulated memory holds where nothing was written. 6501 and 4000 lie outside
    // all three ranges, so a job that wrote more than the ticked items would show here.
    EXPECT_EQ(0xFF, memory[6501]) << "unchecked items are not written";
    EXPECT_EQ(0xFF, memory[4000]);
}

// The bar and the times through the real widgets during a slow write, a screenshot of the
// window at that moment, and "停止写入" clicked.
TEST_F(GuiWriteTest, TheBarFollowsAWriteAndStopEndsIt) {
    panelsim::SimOptions slow;
    // Each answer is held back so that the run can be looked at halfway: with one frame answered
    // after another, the 60 waited for below take about 2.4 seconds.
    slow.answerDelay = std::chrono::milliseconds(40);
    panelsim::PanelSimServer panel(slow);
    std::string error;
    uint16_t port = panel.StartUdp("127.0.0.1", 0, &error);
    ASSERT_NE(0, port) << error;

    MainWindow w;
    w.Create();
    auto* bar = qobject_cast<QProgressBar*>(W(w, kProgressBar));
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(0, bar->value());
    EXPECT_FALSE(W(w, kStopWriteButton)->isEnabled());
    Click(w, kIpRadio);
    Retype(w, kDeviceIpEdit, "127.0.0.1");
    Retype(w, kDestinationPortEdit, QString::number(port));
    Retype(w, kSourcePortEdit, "0");
    Click(w, kStartUdpButton);
    ASSERT_TRUE(w.UdpState().udpStarted);
    Click(w, kWriteAllButton);
    EXPECT_TRUE(W(w, kStopWriteButton)->isEnabled());
    EXPECT_FALSE(W(w, kOpenSiteButton)->isEnabled()) << "no switching site during a write";
    for (const app::ItemBox& box : app::kItemBoxes) {
        EXPECT_FALSE(W(w, box.controlId)->isEnabled()) << "the job was fixed at its start";
    }

    // Past a second and a good part of the run, so the time left is known.
    ASSERT_TRUE(WaitFor(
        [&] { return panel.GetCounters().stored >= 60 && w.Progress().leftMs.has_value(); },
        30000));
    QApplication::processEvents();
    // Taken after the last events are processed. No step of the run can come between this and the
    // reading of the bar, so both show the same moment.
    const app::ProgressFigures shown = app::FiguresOf(w.Progress());
    EXPECT_EQ(app::kProgressRange, bar->maximum());
    EXPECT_EQ(shown.position, bar->value());
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), app::kProgressRange);
    // rfind from position 0 finds the text only at the very start, so this is a test of the
    // label's prefix; the next check rules out the placeholder for a time not yet known.
    EXPECT_EQ(std::string(w.GetWindowText(kLeftLabel)).rfind("剩余 ", 0), 0u);
    EXPECT_NE("剩余 --:--", w.GetWindowText(kLeftLabel));
    const std::string png = (shots / "main_window_writing.png").string();
    EXPECT_TRUE(backend_->SaveScreenshot(w, png));
    // Each layout problem is reported as a failure of its own without ending the test, so one run
    // names them all.
    for (const auto& problem : backend_->LayoutProblems(w)) ADD_FAILURE() << problem;

    backend_->autoAcceptMessages = true;
    Click(w, kStopWriteButton);
    // Read straight after the click with no wait between: stopping, its message and the unlocking
    // are all done within the click.
    EXPECT_EQ((std::vector<std::string>{"写入已停止，主机中只有部分配置被写入。按“继续写入”可写完其余部分。"}),
              backend_->Messages());
    EXPECT_EQ("已停止", w.GetWindowText(kStatusEdit));
    EXPECT_FALSE(W(w, kStopWriteButton)->isEnabled());
    EXPECT_TRUE(W(w, kWriteAllButton)->isEnabled());
    EXPECT_TRUE(W(w, kOpenSiteButton)->isEnabled());
    EXPECT_TRUE(W(w, app::kItemBoxes[0].controlId)->isEnabled());
    const int stoppedAt = bar->value();
    const uint64_t frames = panel.GetCounters().frames;
    // The condition never holds, so events are processed for the full 300 ms, more than seven
    // answer delays. A timer or late answer that still drove the run would send a frame in that
    // time and change the counter.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(frames, panel.GetCounters().frames);
    EXPECT_EQ(stoppedAt, bar->value()) << "the bar shows where the write stopped";
    panel.Stop();
}

// The title names the site the window works in.
TEST_F(GuiWriteTest, TheTitleNamesTheSite) {
    MainWindow w;
    w.Create();
    // The site's name in the title is the last part of its folder's path, here the temporary
    // directory the window was started in.
    const QString expected = QString::fromStdString(app::MainWindowTemplate().caption + " - " +
                                                    dir.Path().filename().string());
    EXPECT_EQ(expected, backend_->ViewOf(w)->windowTitle());
    const fs::path other = dir.Path() / "东区";
    fs::create_directories(other);
    backend_->chooserAnswer = [&](bool folder, const std::string&) {
        return folder ? other.string() : std::string();
    };
    // An empty folder becomes a site and says so, in a box that is answered here.
    backend_->autoAcceptMessages = true;
    Click(w, kOpenSiteButton);
    // Switched off again as soon as the one expected box has been answered within the click.
    backend_->autoAcceptMessages = false;
    EXPECT_EQ(QString::fromStdString(app::MainWindowTemplate().caption + " - 东区"),
              backend_->ViewOf(w)->windowTitle());
    EXPECT_TRUE(fs::exists(other / kImageFileName));
    ASSERT_FALSE(backend_->Messages().empty());
    // Only part of the last message is looked for, so the words around it may change.
    EXPECT_NE(backend_->Messages().back().find("建立新站点"), std::string::npos);
}

}  // namespace
