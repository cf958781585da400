// "停止写入" against the simulated panel, over UDP and over the serial port, at the points
// where a run can be: marked but not started, on its first frame, in the middle. After
// the stop the files and the line are closed, the controls unlocked, the status and the
// message say what happened, and nothing more reaches the panel. The progress beside the
// bar follows the run.

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/write_progress.h"
#include "download/e2e_fixture.h"
#include "platform/system/file.h"
#include "support/job_counts.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace {

using namespace app::mainwin;
using e2e::kDoneBox;

constexpr const char* kStoppedBox = "写入已停止，主机中只有部分配置被写入。按“继续写入”可写完其余部分。";
constexpr const char* kStoppedBeforeStartBox = "写入已停止，尚未向主机写入任何数据。";

class StopTest : public e2e::MainWindowE2e {
  protected:
    // The file a run reads can be opened for writing again: the run let go of it.
    static ::testing::AssertionResult Released(const char* path) {
        platform::BinaryFile probe;
        if (!probe.Open(path, platform::BinaryFile::Mode::WriteInPlace)) {
            return ::testing::AssertionFailure() << path << " is still held";
        }
        probe.Close();
        return ::testing::AssertionSuccess();
    }
    void ExpectStoppedAndUnlocked(const char* box) {
        EXPECT_EQ("已停止", Status());
        EXPECT_EQ(box, LastBox());
        EXPECT_EQ("剩余 --:--", dlg->GetWindowText(kLeftLabel)) << "no estimate of a run gone";
        EXPECT_FALSE(dlg->WriteInProgress());
        EXPECT_EQ(RunOutcome::Stopped, dlg->LastRunOutcome());
        EXPECT_TRUE(WorkControlsEnabled(true));
        EXPECT_TRUE(TransportUnlockedAsTheRadioAllows());
        EXPECT_FALSE(dlg->IsWindowEnabled(kStopWriteButton));
        for (int id : {kOpenSiteButton, kSaveSiteAsButton, kRecentSitesBox}) {
            EXPECT_TRUE(dlg->IsWindowEnabled(id)) << id;
        }
        EXPECT_EQ(0u, backend->Headless().TimerCount()) << "no timer left running";
    }
    // Nothing goes out after the stop: five seconds of the shared clock later, with
    // every frame sent seen by the panel and every answer it gave taken, the run has sent
    // nothing more and the panel has seen exactly what went out before the stop.
    void ExpectNothingMoreSent(uint64_t seenBefore, uint64_t sendsAtStop) {
        RunFor(5000);
        EXPECT_EQ(sendsAtStop, dlg->Run().Exchange().Sends()) << "the stopped run sent nothing more";
        EXPECT_EQ(seenBefore + sendsAtStop, SeenByPanel());
    }
    uint64_t SeenByPanel() const {
        const panelsim::Counters c = sim->GetCounters();
        return c.frames + c.replyFrames + c.framesLost;
    }
};

TEST_F(StopTest, StopOverUdpWhereverTheRunIs) {
    struct Case {
        const char* what;
        uint64_t storedBeforeStop;  // 0: before the first tick
        bool started;
    };
    const Case cases[] = {
        {"marked, first tick not yet come", 0, false},
        {"on the first frame", 1, true},
        {"in the middle", 40, true},
    };
    e2e::WritePatternImage();
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    EXPECT_FALSE(dlg->IsWindowEnabled(kStopWriteButton)) << "nothing to stop yet";
    StartUdpLink(port);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A stop leaves the link open, as a completed run does: no 启动IP between runs.
        ASSERT_TRUE(dlg->UdpState().udpStarted) << LastBox();
        const uint64_t storedBefore = sim->GetCounters().stored;
        const uint64_t seenBefore = SeenByPanel();
        ASSERT_TRUE(dlg->UserClick(kWriteAllButton));
        EXPECT_TRUE(dlg->IsWindowEnabled(kStopWriteButton));
        if (c.storedBeforeStop > 0) {
            ASSERT_TRUE(Drive([&] {
                return sim->GetCounters().stored - storedBefore >= c.storedBeforeStop;
            }));
        }
        ASSERT_EQ(c.started, dlg->Run().Running());
        const size_t boxes = Boxes().size();
        ASSERT_TRUE(dlg->UserClick(kStopWriteButton));
        ASSERT_EQ(boxes + 1, Boxes().size()) << "one message";
        ExpectStoppedAndUnlocked(c.started ? kStoppedBox : kStoppedBeforeStartBox);
        EXPECT_TRUE(dlg->UdpState().udpStarted) << "the link stays open after a stop";
        EXPECT_TRUE(Released(kImageFileName));

        ExpectNothingMoreSent(seenBefore, c.started ? dlg->Run().Exchange().Sends() : 0);
        EXPECT_LT(sim->GetCounters().stored - storedBefore, testsupport::AllParameterFrames())
            << "only part was written";
    }
    // The window goes on working: a whole run after the stops, over the same link.
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ(kDoneBox, LastBox());
}

TEST_F(StopTest, StopOverTheSerialPortClosesTheVoiceFileAndThePort) {
    StartPanelPty();
    e2e::WriteFileBytes(kVoiceFileName, e2e::Bytes(40000, 0x33));
    OpenWindow();
    ASSERT_TRUE(dlg->UserClick(kWriteVoiceButton));
    ASSERT_TRUE(Drive([&] { return sim->GetCounters().stored >= 5; }));
    ASSERT_TRUE(dlg->Run().Running());
    ASSERT_TRUE(dlg->UserClick(kStopWriteButton));
    ExpectStoppedAndUnlocked(kStoppedBox);
    EXPECT_TRUE(Released(kVoiceFileName));
    ExpectNothingMoreSent(0, dlg->Run().Exchange().Sends());

    // The port was let go: the next run opens it again and completes.
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ(kDoneBox, LastBox());
}

TEST_F(StopTest, TheFiguresBesideTheBarFollowTheRun) {
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    EXPECT_EQ(0, dlg->GetProgressPos(kProgressBar));
    EXPECT_EQ(app::kProgressRange, dlg->GetProgressRange(kProgressBar));
    EXPECT_EQ("已用 00:00", dlg->GetWindowText(kElapsedLabel));
    EXPECT_EQ("剩余 --:--", dlg->GetWindowText(kLeftLabel));

    StartUdpLink(port);
    ASSERT_TRUE(dlg->UserClick(kWriteAllButton));
    ASSERT_TRUE(Drive([&] { return sim->GetCounters().stored >= 100; }));
    const RunProgress mid = dlg->Progress();
    ASSERT_GT(mid.done, 0u);
    ASSERT_LT(mid.done, mid.total);
    const app::ProgressFigures shown = app::FiguresOf(mid);
    EXPECT_EQ(shown.position, dlg->GetProgressPos(kProgressBar));
    EXPECT_GT(shown.position, 0);
    EXPECT_LT(shown.position, app::kProgressRange);
    EXPECT_EQ(shown.elapsed, dlg->GetWindowText(kElapsedLabel));
    EXPECT_EQ(shown.left, dlg->GetWindowText(kLeftLabel));
    // The total is the whole run's, from the groups chosen: every parameter's bytes.
    uint64_t bytes = 0;
    for (const auto& group : e2e::kGroupRanges) {
        for (const e2e::Range& r : group) bytes += r.bytes;
    }
    EXPECT_EQ(bytes, mid.total);

    ASSERT_TRUE(Drive([&] { return !dlg->WriteInProgress(); }));
    ASSERT_EQ(kDoneBox, LastBox());
    EXPECT_EQ(app::kProgressRange, dlg->GetProgressPos(kProgressBar));
    EXPECT_EQ("剩余 00:00", dlg->GetWindowText(kLeftLabel));
    EXPECT_EQ("已用 " + app::MinutesSeconds(dlg->Progress().elapsedMs),
              dlg->GetWindowText(kElapsedLabel));

    // A new job starts its figures afresh.
    ASSERT_TRUE(dlg->UserClick(kWriteBootButton));
    EXPECT_EQ(0, dlg->GetProgressPos(kProgressBar));
    EXPECT_EQ("剩余 --:--", dlg->GetWindowText(kLeftLabel));
}

// The close box during a write: the run goes on while the question waits for the
// installer. 是 stops it and closes the window, 否 leaves it running; a run that ends
// meanwhile closes the question, and its own end is what the window shows, over nothing.
TEST_F(StopTest, TheCloseBoxQuestionWaitsWhileTheRunGoesOnAndClosesWhenItEnds) {
    struct Case {
        const char* what;
        bool answer;
        bool runEnds;  // the run ends while the question is open
    };
    const Case cases[] = {
        {"是 stops and closes", true, false},
        {"否 leaves the run going", false, false},
        {"the run ends first", true, true},
    };
    e2e::WritePatternImage();
    const uint16_t port = StartPanelUdp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWindow();
        StartUdpLink(port);
        ASSERT_TRUE(dlg->UserClick(kWriteAllButton));
        ASSERT_TRUE(Drive([&] { return sim->GetCounters().stored >= 10; }));
        const uint64_t storedAtQuestion = sim->GetCounters().stored;
        size_t boxesWhileAsked = 0;
        backend->onQuestion = [&](const std::string&) {
            const size_t boxes = Boxes().size();
            // A person reading the question: the run's ticks and answers go on.
            EXPECT_TRUE(Drive([&] {
                return !dlg->WriteInProgress() ||
                       (!c.runEnds && sim->GetCounters().stored >= storedAtQuestion + 20);
            }));
            boxesWhileAsked = Boxes().size() - boxes;
        };
        if (!c.runEnds) backend->ExpectAnswer(c.answer);
        dlg->UserCancel();
        backend->onQuestion = nullptr;

        ASSERT_EQ(1u, backend->Questions().size());
        EXPECT_EQ("正在写入主机，确定要停止并退出吗？", backend->Questions().back());
        EXPECT_GE(sim->GetCounters().stored, storedAtQuestion + (c.runEnds ? 1 : 20))
            << "the run went on under the question";
        EXPECT_EQ(0u, boxesWhileAsked) << "no box opens over the question";
        if (c.runEnds) {
            EXPECT_EQ(std::vector<std::string>{backend->Questions().back()},
                      backend->ClosedBoxes());
            EXPECT_TRUE(dlg->IsOpen()) << "the installer has not answered: the window stays";
            EXPECT_EQ(RunOutcome::Done, dlg->LastRunOutcome());
            EXPECT_EQ(kDoneBox, LastBox()) << "the run's own end, once the question is gone";
            dlg->UserCancel();
            EXPECT_FALSE(dlg->IsOpen()) << "nothing runs now: the close box closes";
            EXPECT_EQ(1u, backend->Questions().size());
        } else if (c.answer) {
            EXPECT_TRUE(backend->ClosedBoxes().empty());
            EXPECT_FALSE(dlg->IsOpen());
            EXPECT_EQ(RunOutcome::Stopped, dlg->LastRunOutcome());
        } else {
            EXPECT_TRUE(dlg->IsOpen());
            EXPECT_TRUE(dlg->WriteInProgress());
            ASSERT_TRUE(Drive([&] { return !dlg->WriteInProgress(); }));
            EXPECT_EQ(kDoneBox, LastBox());
            dlg->UserCancel();
        }
    }
}

}  // namespace
