// The boot file through the main window into the simulated panel on slow and lossy links,
// over loopback UDP and over a pseudo-terminal, on the window's injected clock, which the
// panel keeps too: answers late by up to a second, frames lost before the panel sees them,
// answers lost after it stored the frame. The delays are the panel's and pass in no time.
// Whatever the link does, a run that reports "写完成!" has left every byte in the panel;
// the links here are all good enough for the run to get through.

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "model/param_map.h"

using namespace model;

namespace e2e {
namespace {

enum class Link { Udp, Pty };
enum class Loss { None, Frames, Answers, Both };

struct SlowLinkCase {
    Link link;
    int delayMs;
    Loss loss;
};

void PrintTo(const SlowLinkCase& c, std::ostream* os) {
    static const char* const kLoss[] = {"NoLoss", "FramesLost", "AnswersLost", "BothLost"};
    *os << (c.link == Link::Udp ? "Udp_" : "Pty_") << c.delayMs << "ms_"
        << kLoss[static_cast<int>(c.loss)];
}

std::vector<SlowLinkCase> AllCases() {
    std::vector<SlowLinkCase> cases;
    for (Link link : {Link::Udp, Link::Pty}) {
        for (int delay : {0, 100, 200, 400, 1000}) {
            for (Loss loss : {Loss::None, Loss::Frames, Loss::Answers}) {
                cases.push_back({link, delay, loss});
            }
        }
        // Frames and answers lost together, with late answers.
        cases.push_back({link, 200, Loss::Both});
    }
    return cases;
}

class SlowLinkE2e : public MainWindowE2e, public ::testing::WithParamInterface<SlowLinkCase> {};

TEST_P(SlowLinkE2e, ABootFileReportedWrittenIsWhollyInThePanel) {
    const SlowLinkCase& c = GetParam();
    panelsim::SimOptions options;
    options.answerDelay = std::chrono::milliseconds(c.delayMs);
    // Eight data frames: losing every third frame or answer hits most of them at least
    // once, and resends and reply frames count too, so losses fall on those as well.
    if (c.loss == Loss::Frames || c.loss == Loss::Both) options.loseFramesEvery = 3;
    if (c.loss == Loss::Answers || c.loss == Loss::Both) options.dropEvery = 3;

    if (c.link == Link::Udp) {
        const uint16_t port = StartPanelUdp(options);
        OpenWindow();
        StartUdpLink(port);
    } else {
        StartPanelPty(options);
        OpenWindow();
    }

    const int64_t startMs = backend->Loop().NowMs();
    ASSERT_TRUE(RunJob(kWriteBootButton)) << "the run neither ended nor failed";
    // The panel's delay held every answer back on the shared clock: each frame waits for
    // its own answer before the next goes, so the run took the delay once a frame at least.
    const uint64_t frames = FramesFor({{"map text", 0, uint32_t(kParamMapLength + 1)}});
    EXPECT_GE(backend->Loop().NowMs() - startMs, static_cast<int64_t>(frames) * c.delayMs);

    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(LastBox(), kDoneBox) << "a link this good must not defeat the run";
    if (LastBox() == kDoneBox) {
        EXPECT_EQ(Status(), "写完毕!");
        EXPECT_TRUE(
            MemoryHolds(sim->Memory(), {{0, Bytes(ParamMap, ParamMap + kParamMapLength + 1)}}));
    } else {
        EXPECT_EQ(LastBox(), kFailedBox);
    }
    if (c.loss != Loss::None) {
        const panelsim::Counters counters = sim->GetCounters();
        EXPECT_GT(counters.framesLost + counters.answersDropped, 0u) << "the loss never happened";
    }
}

INSTANTIATE_TEST_SUITE_P(DelaysAndLosses, SlowLinkE2e, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<SlowLinkCase>& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

}  // namespace
}  // namespace e2e
