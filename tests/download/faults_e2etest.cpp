// Runs through the main window against a panel that misbehaves on purpose, and runs that
// cannot start: what the panel holds afterwards, what the installer sees, and what state
// the window is left in for the next run.

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "app/item_boxes.h"
#include "app/main_window_ids.h"
#include "download/frame_plan.h"
#include "download/panel_record.h"
#include "e2e_fixture.h"

namespace e2e {
namespace {

// Group 0 alone: seven frames, one of them (P-PWU) three frames long.
constexpr int kPasswordsBox = kPasswordsCheck;
constexpr uint64_t kPasswordFrames = 7;

struct FaultCase {
    const char* name;
    panelsim::SimOptions options;
    std::function<void(const panelsim::Counters&)> check;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

panelsim::SimOptions Busy(uint32_t n) {
    panelsim::SimOptions o;
    o.busyAnswers = n;
    return o;
}
panelsim::SimOptions AcceptFc() {
    panelsim::SimOptions o;
    o.acceptWithFc = true;
    return o;
}
panelsim::SimOptions DropEvery(uint32_t k) {
    panelsim::SimOptions o;
    o.dropEvery = k;
    return o;
}
// A frame with a bad checksum would be answered as accepted without being stored, so a
// checksum fault of the tool shows in the panel's memory instead of as a refusal.
panelsim::SimOptions BadChecksumAnsweredAsAccepted() {
    panelsim::SimOptions o;
    o.badChecksumCode = 0xEA;
    return o;
}
panelsim::SimOptions AnswerAfter(std::chrono::milliseconds delay) {
    panelsim::SimOptions o;
    o.answerDelay = delay;
    return o;
}
panelsim::SimOptions BusyOnceAndRepliesIgnored() {
    panelsim::SimOptions o = Busy(1);
    o.answerReplies = false;
    return o;
}

class UdpFaultTest : public MainWindowE2e, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(UdpFaultTest, RunStillCompletesAndThePanelHoldsTheImage) {
    const FaultCase& c = GetParam();
    WritePatternImage();
    const uint16_t port = StartPanelUdp(c.options);
    OpenWindow();
    StartUdpLink(port);
    ASSERT_TRUE(dlg->UserClick(kPasswordsBox));

    ASSERT_TRUE(RunJob(kWriteSelectedButton));

    EXPECT_EQ(LastBox(), kDoneBox);
    EXPECT_EQ(Status(), "写完毕!");
    EXPECT_TRUE(MemoryHolds(sim->Memory(), ImageOver(kGroupRanges[0])));
    c.check(sim->GetCounters());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UdpFaultTest,
    ::testing::Values(
        // Each busy answer draws a reply frame, which the panel answers in turn.
        FaultCase{"BusyTwiceForEveryFrame", Busy(2),
                  [](const panelsim::Counters& c) {
                      EXPECT_EQ(c.busy, 2 * kPasswordFrames);
                      EXPECT_EQ(c.replyFrames, 2 * kPasswordFrames);
                      EXPECT_EQ(c.frames, kPasswordFrames);
                      EXPECT_EQ(c.stored, kPasswordFrames);
                  }},
        FaultCase{"AcceptedWithFc", AcceptFc(),
                  [](const panelsim::Counters& c) {
                      EXPECT_EQ(c.stored, kPasswordFrames);
                      EXPECT_EQ(c.frames, kPasswordFrames);
                  }},
        // A lost answer leaves the frame stored but unconfirmed: the tool sends it again
        // and the panel stores it a second time.
        FaultCase{"EveryThirdAnswerLost", DropEvery(3),
                  [](const panelsim::Counters& c) {
                      EXPECT_GT(c.answersDropped, 0u);
                      EXPECT_EQ(c.frames, kPasswordFrames + c.answersDropped);
                      EXPECT_EQ(c.replyFrames, 0u);
                  }},
        FaultCase{"BadChecksumWouldPassForAccepted", BadChecksumAnsweredAsAccepted(),
                  [](const panelsim::Counters& c) {
                      EXPECT_EQ(c.rejected, 0u);
                      EXPECT_EQ(c.frames, kPasswordFrames);
                      EXPECT_EQ(c.stored, kPasswordFrames);
                  }},
        // Answers later than the first wait: the frame goes out again before its answer
        // comes, and the panel stores every copy it is sent. The run must still take
        // each answer for its own frame and send every frame.
        FaultCase{"AnswersLaterThanTheFirstWait", AnswerAfter(std::chrono::milliseconds(250)),
                  [](const panelsim::Counters& c) {
                      EXPECT_GE(c.frames, kPasswordFrames);
                      EXPECT_EQ(c.stored, c.frames);
                      EXPECT_EQ(c.answers, c.frames);
                      EXPECT_EQ(c.replyFrames, 0u);
                  }},
        // The reply frame to a busy answer goes unanswered: the tool sends the frame
        // again, and the panel, no longer busy, stores it.
        FaultCase{"RepliesIgnored", BusyOnceAndRepliesIgnored(),
                  [](const panelsim::Counters& c) {
                      EXPECT_EQ(c.busy, kPasswordFrames);
                      EXPECT_EQ(c.replyFrames, kPasswordFrames);
                      EXPECT_EQ(c.ignored, kPasswordFrames);
                      EXPECT_EQ(c.frames, 2 * kPasswordFrames);
                      EXPECT_EQ(c.stored, kPasswordFrames);
                  }}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(MainWindowE2e, APanelThatFallsSilentGetsTheFrameTenTimesThenTheRunFailsAndClosesTheLink) {
    WritePatternImage();
    panelsim::SimOptions silent;
    silent.silentAfter = 3;  // P-PWS, P-PWP and the first 128 bytes of P-PWU get through
    const uint16_t port = StartPanelUdp(silent);
    OpenWindow();
    StartUdpLink(port);
    ASSERT_TRUE(dlg->UserClick(kPasswordsBox));

    ASSERT_TRUE(RunJob(kWriteSelectedButton));

    EXPECT_EQ(Boxes(), std::vector<std::string>{kFailedBox});
    EXPECT_EQ(Status(), "通讯失败!");
    const panelsim::Counters counters = sim->GetCounters();
    constexpr uint64_t kLooks = FrameExchange::kMaxLooks;
    EXPECT_EQ(counters.frames, 3u + kLooks);
    EXPECT_EQ(counters.ignored, kLooks);
    // The unanswered frame went out when its status was shown; the first look comes one
    // step later, and each of the nine looks after it half a second after the last.
    ASSERT_GE(StatusLog().size(), 2u);
    const auto& sent = StatusLog()[StatusLog().size() - 2];
    const auto& failed = StatusLog().back();
    // The run's own status, with its words beside it.
    EXPECT_EQ(sent.second,
              "00.2-->66" + std::string(app::kStatusWordsGap) + app::RunStatusWords("00.2-->66"));
    EXPECT_EQ(failed.second, "通讯失败!");
    EXPECT_EQ(failed.first - sent.first,
              AnswerPace::kStepPeriodMs + (kLooks - 1) * FrameExchange::kRetryPeriodMs);
    EXPECT_EQ(backend->Headless().TimerCount(), 0u) << "timer 1 stays killed";

    // What the panel accepted stays written; nothing else is.
    const std::vector<Range> accepted = {
        kGroupRanges[0][0], kGroupRanges[0][1], {"P-PWU, first frame", 4100, 128}};
    EXPECT_TRUE(MemoryHolds(sim->Memory(), ImageOver(accepted)));

    // Unlocked for a new attempt, with the link closed: the next run asks for it first.
    EXPECT_TRUE(WorkControlsEnabled(true));
    EXPECT_TRUE(TransportUnlockedAsTheRadioAllows());
    EXPECT_FALSE(dlg->UdpState().udpStarted);
    EXPECT_TRUE(dlg->UdpState().udpTransport);
    ASSERT_TRUE(RunJob(kWriteSelectedButton));
    EXPECT_EQ(LastBox(), "请先按启动IP");
    EXPECT_EQ(sim->GetCounters().frames, 3u + kLooks);
}

// A line that copies the panel's answers and loses frames, and another program on the
// panel's address answering for it before and after the panel's own answers: the run
// reports 写完成! only when every byte is in the panel, and whatever its end, the record
// it leaves calls nothing known that the panel does not hold.
struct LinkFaultCase {
    const char* name;
    panelsim::SimOptions options;
    bool done;                  // the run gets through; otherwise it fails
    bool realClock = false;     // the stranger sends on the real clock
    uint64_t framesStored = 0;  // when it fails: the frames the panel took
};
void PrintTo(const LinkFaultCase& c, std::ostream* os) { *os << c.name; }

panelsim::SimOptions Copies(uint32_t every, int afterMs, uint32_t loseFrames, uint32_t dropAnswers) {
    panelsim::SimOptions o;
    o.duplicateEvery = every;
    o.duplicateAfter = std::chrono::milliseconds(afterMs);
    o.loseFramesEvery = loseFrames;
    o.dropEvery = dropAnswers;
    return o;
}
panelsim::SimOptions StrangerWith(std::optional<uint64_t> silentAfter) {
    panelsim::SimOptions o;
    o.strangerEvery = std::chrono::milliseconds(10);
    o.silentAfter = silentAfter;
    return o;
}

class LinkFaultTest : public MainWindowE2e, public ::testing::WithParamInterface<LinkFaultCase> {};

TEST_P(LinkFaultTest, TheRecordClaimsNothingThePanelLacks) {
    const LinkFaultCase& c = GetParam();
    WritePatternImage();
    const uint16_t port = StartPanelUdp(c.options);
    OpenWindow(c.realClock ? Clock::Real : Clock::Injected);
    StartUdpLink(port);

    ASSERT_TRUE(RunJob(kWriteAllButton));
    sim->Stop();  // the stranger too

    const Bytes memory = sim->Memory();
    // A site's record comes with its panel's first accepted frame: a panel that took
    // nothing leaves the site without one, which claims nothing.
    PanelRecord record;
    // A panel that took no frame gives a site never written no record at all: it claims
    // nothing, which is what the case asks.
    const bool recorded = record.Load(PanelRecord::PathBeside(kImageFileName));
    ASSERT_TRUE(recorded || (!c.done && c.framesStored == 0));
    uint32_t known = 0;
    for (uint32_t a = 0; a < download::kPanelMemorySize; ++a) {
        if (!record.Known(a)) continue;
        ++known;
        ASSERT_EQ(record.At(a), memory[a]) << "the record calls address " << a << " known";
    }
    const panelsim::Counters counters = sim->GetCounters();
    if (c.done) {
        EXPECT_EQ(LastBox(), kDoneBox);
        std::vector<Range> all;
        for (const auto& ranges : kGroupRanges) all.insert(all.end(), ranges.begin(), ranges.end());
        EXPECT_TRUE(MemoryHolds(memory, ImageOver(all)));
        EXPECT_GT(counters.answersDuplicated, 0u) << "no answer was copied";
    } else {
        EXPECT_EQ(LastBox(), kFailedBox);
        EXPECT_GT(counters.strangerAnswers, 0u) << "the stranger never answered";
        // Exactly what the panel took is known: the frames before it fell silent.
        const auto plan = download::PlanFrames(download::AllParameterGroups());
        uint32_t stored = 0;
        for (size_t i = 0; i < c.framesStored; ++i) stored += plan[i].length;
        EXPECT_EQ(known, stored);
        if (recorded) {
            ASSERT_FALSE(record.Writes().empty());
            EXPECT_EQ(record.Writes().back().framesAccepted, c.framesStored);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkFaultTest,
    ::testing::Values(
        // The relay: one answer in twenty sent again a millisecond later, one frame in ten
        // lost on its way in.
        LinkFaultCase{"OneAnswerInTwentyCopiedOneFrameInTenLost", Copies(20, 1, 10, 0), true},
        LinkFaultCase{"EveryThirdAnswerCopiedAndLossesBothWays", Copies(3, 0, 7, 5), true},
        // In the order the stranger's answers and the panel's fall, before the panel's
        // first answer and after it, until the panel falls silent after twenty frames.
        LinkFaultCase{"AStrangerAnswersAndThePanelFallsSilentAfterTwenty",
                      StrangerWith(20), false, true, 20},
        LinkFaultCase{"AStrangerAnswersForASilentPanel", StrangerWith(0), false, true, 0}),
    [](const ::testing::TestParamInfo<LinkFaultCase>& info) { return info.param.name; });

struct StartFailure {
    const char* name;
    std::function<void()> prepare;  // after the window has opened
    int button;
    const char* box;
};
void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.name; }

class UdpStartFailureTest : public MainWindowE2e,
                            public ::testing::WithParamInterface<StartFailure> {};

TEST_P(UdpStartFailureTest, ShowsItsBoxSendsNothingAndUnlocksTheWindow) {
    const StartFailure& c = GetParam();
    const uint16_t port = StartPanelUdp();
    OpenWindow();  // creates the image with the factory values
    ASSERT_TRUE(std::filesystem::exists(kImageFileName));
    StartUdpLink(port);
    c.prepare();

    ASSERT_TRUE(RunJob(c.button));

    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(sim->GetCounters().frames, 0u);
    EXPECT_FALSE(dlg->Run().Running());
    EXPECT_EQ(backend->Headless().TimerCount(), 0u);
    EXPECT_TRUE(WorkControlsEnabled(true));
    EXPECT_TRUE(TransportUnlockedAsTheRadioAllows());
    EXPECT_FALSE(dlg->UdpState().udpStarted) << "a failed start closes the link too";
    EXPECT_TRUE(MemoryHolds(sim->Memory(), {}));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, UdpStartFailureTest,
    ::testing::Values(
        StartFailure{"ImageMissing", [] { std::filesystem::remove(kImageFileName); },
                     kWriteAllButton, "配置文件不存在!重新启动该软件"},
        StartFailure{
            "VoiceFileMissing",
            // Where nobody can pick a file (the command line) the run
            // says itself that the file is missing.
            [] {
                static_cast<platform::HeadlessBackend&>(platform::CurrentBackend()).choosers =
                    false;
            },
            kWriteVoiceButton, "语音文件PanelAlarmAudio.wav不存在!请核实文件及名称"},
        StartFailure{"VoiceFileOneByteTooLong",
                     [] { WriteFileBytes(kVoiceFileName, Bytes(163841, 0x55)); }, kWriteVoiceButton,
                     "语音文件PanelAlarmAudio.wav长度应小于160K!"}),
    [](const ::testing::TestParamInfo<StartFailure>& info) { return info.param.name; });

TEST_F(MainWindowE2e, AComPortWithoutADeviceEndsTheRunBeforeItStarts) {
    ScopedEnv missing("PANEL_COM1", "/nonexistent/panel-tty");
    OpenWindow();
    ASSERT_EQ(dlg->GetWindowText(kComPortBox), "COM1");

    ASSERT_TRUE(RunJob(kWriteAllButton));

    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序\n"
                           "串口设备不存在: /nonexistent/panel-tty"});
    EXPECT_FALSE(dlg->Run().Running());
    EXPECT_EQ(backend->Headless().TimerCount(), 0u);
    EXPECT_TRUE(WorkControlsEnabled(true));
    EXPECT_TRUE(TransportUnlockedAsTheRadioAllows());
}

}  // namespace
}  // namespace e2e
