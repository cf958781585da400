// How far a run has come and how long the rest will take, on the injected clock: bytes
// count only once the panel accepted them, and the estimate from the run's own pace
// predicts the end of a run that keeps its pace.

#include <fstream>
#include <gtest/gtest.h>
#include <optional>

#include "download/download_run.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "run_fixture.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;
using namespace download;

using namespace testing_run;

namespace {

using Job = DownloadRun::Job;

TEST(EstimateLeft, FromThePaceSoFar) {
    struct Case {
        const char* what;
        uint64_t done, total;
        int64_t elapsedMs;
        std::optional<int64_t> left;
    };
    const Case cases[] = {
        {"nothing accepted yet", 0, 1000, 5000, std::nullopt},
        {"too soon to tell", 500, 1000, 999, std::nullopt},
        {"half done", 500, 1000, 10000, 10000},
        {"a quarter done", 256, 1024, 3000, 9000},
        {"rounded to the millisecond", 3, 10, 1000, 2333},
        {"all done", 1000, 1000, 4000, 0},
        {"all done within the first second", 1000, 1000, 300, 0},
        {"nothing to do", 0, 0, 4000, std::nullopt},
        {"a total that was passed", 1200, 1000, 4000, 0},
        {"a voice file at 9600 baud", 8192, 164096, 10000, 190313},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left, EstimateLeftMs(c.done, c.total, c.elapsedMs)) << c.what;
    }
}

class RunProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        run.imagePath = dir / "PanelCfgV20.pel";
        ASSERT_EQ(ImageStatus::Ok, CreateImageIfMissing(run.imagePath));
        run.voicePath = dir / "PanelAlarmAudio.wav";
        host.run = &run;
        host.serial = &serial;
        host.udp = &udp;
    }
    void WriteVoice(size_t length) {
        std::ofstream out(run.voicePath, std::ios::binary);
        for (size_t i = 0; i < length; ++i) out.put(static_cast<char>(i));
    }
    void StartJob(Job job) {
        run.MarkJob(job, {}, host.Line());
    }
    // The panel accepts over UDP answerMs after each frame went out.
    void Accept(int64_t answerMs) {
        loop.Advance(answerMs);
        udp.buffer = {10, 0, 0, 190, 0, 0, 0, 0, 0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x00};
        run.OnTimer(Trigger::AnswerArrived);
    }

    testsupport::TempDir dir{"progress"};
    platform::HeadlessEventLoop loop;
    FakeHost host{loop};
    FakeSerialTransport serial;
    FakeUdpTransport udp;
    DownloadRun run{host, host};
};

// A voice file of 1024 bytes and its 256-byte trailer: ten frames of 128 bytes, each
// accepted 100 ms after it went out.
TEST_F(RunProgressTest, BytesCountWhenAcceptedAndTheEstimateMeetsTheEnd) {
    udp.transport = udp.started = true;
    WriteVoice(1024);
    StartJob(Job::VoiceFile);
    EXPECT_EQ(0u, run.Progress().total) << "nothing to show before the run starts";
    ASSERT_TRUE(loop.FireNextTimer());  // the start: the first frame goes out
    const int64_t started = loop.NowMs();
    RunProgress p = run.Progress();
    EXPECT_EQ(1024u + kVoiceTrailer, p.total);
    EXPECT_EQ(0u, p.done) << "a frame on its way is not done";
    EXPECT_FALSE(p.leftMs);

    for (int frame = 1; frame <= 6; ++frame) Accept(100);
    p = run.Progress();
    EXPECT_EQ(6 * kMaxFrameData, p.done);
    EXPECT_EQ(600, p.elapsedMs);
    EXPECT_FALSE(p.leftMs) << "under a second says little of the pace";

    // Slower now: 250 ms a frame for the rest, so that the estimate at the seventh frame
    // is measured against a pace that differs from the first frames'.
    Accept(250);
    Accept(250);
    p = run.Progress();
    EXPECT_EQ(8 * kMaxFrameData, p.done);
    EXPECT_EQ(1100, p.elapsedMs);
    ASSERT_TRUE(p.leftMs);
    EXPECT_EQ(275, *p.leftMs) << "256 bytes at 1024 bytes per 1100 ms";

    Accept(100);
    Accept(100);
    while (run.Busy() && loop.FireNextTimer()) {
    }
    ASSERT_EQ(RunOutcome::Done, run.Outcome());
    p = run.Progress();
    EXPECT_EQ(1024u + kVoiceTrailer, p.done);
    EXPECT_EQ(loop.NowMs() - started, p.elapsedMs);
    EXPECT_GE(p.elapsedMs, 1300);
    EXPECT_EQ(0, p.leftMs);
    loop.Advance(5000);
    EXPECT_EQ(p.elapsedMs, run.Progress().elapsedMs) << "an ended run's time stands still";
}

TEST_F(RunProgressTest, AnEvenPaceIsPredictedHalfwayThrough) {
    serial.panel = [](const std::vector<uint8_t>&) { return Answer(0xEA); };
    WriteVoice(3000);
    StartJob(Job::VoiceFile);
    ASSERT_TRUE(loop.FireNextTimer());
    const uint64_t total = run.Progress().total;
    ASSERT_EQ(3000u + kVoiceTrailer, total);
    // The answer-driven serial run keeps one pace for the full frames: the estimate made
    // halfway through names the end, give or take the short last frame.
    std::optional<int64_t> predictedEnd;
    while (run.Busy() && loop.FireNextTimer()) {
        const RunProgress p = run.Progress();
        if (!predictedEnd && p.done * 2 >= total && p.leftMs) {
            predictedEnd = loop.NowMs() + *p.leftMs;
        }
    }
    ASSERT_EQ(RunOutcome::Done, run.Outcome());
    ASSERT_TRUE(predictedEnd);
    EXPECT_NEAR(static_cast<double>(loop.NowMs()), static_cast<double>(*predictedEnd), 400.0);
}

TEST_F(RunProgressTest, AStoppedOrFailedRunKeepsWhereItGotAndANewRunStartsAtZero) {
    serial.panel = [](const std::vector<uint8_t>&) { return Answer(0xEA); };
    StartJob(Job::BootFile);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(loop.FireNextTimer());
    const RunProgress before = run.Progress();
    ASSERT_EQ(kParamMapLength + 1, before.total);
    ASSERT_GT(before.done, 0u);
    ASSERT_LT(before.done, before.total);
    run.Stop();
    loop.Advance(10000);
    const RunProgress stopped = run.Progress();
    EXPECT_EQ(before.done, stopped.done);
    EXPECT_EQ(before.elapsedMs, stopped.elapsedMs);

    // A start that fails shows nothing of the run before it.
    serial.openResult = false;
    StartJob(Job::BootFile);
    ASSERT_TRUE(loop.FireNextTimer());
    EXPECT_EQ(RunOutcome::NotStarted, run.Outcome());
    EXPECT_EQ(0u, run.Progress().total);
    EXPECT_EQ(0u, run.Progress().done);

    // A silent panel: the failed run stays at what was accepted.
    serial.openResult = true;
    serial.panel = nullptr;
    serial.incoming.clear();  // the stopped run's last answer, never read
    StartJob(Job::BootFile);
    while (run.Busy() && loop.FireNextTimer()) {
    }
    EXPECT_EQ(RunOutcome::Failed, run.Outcome());
    EXPECT_EQ(kParamMapLength + 1, run.Progress().total);
    EXPECT_EQ(0u, run.Progress().done);
}

}  // namespace
