// The answer pace on its own: the wait learnt from answer times, the look over a slow
// line, the horizon.

#include "download/answer_pace.h"

#include <gtest/gtest.h>
#include <vector>

using namespace download;

namespace {

constexpr unsigned kStep = AnswerPace::kStepPeriodMs;

// Frames sent every second, each answered after the given time.
AnswerPace Learnt(const std::vector<int64_t>& answerTimes, unsigned lineMs = 0) {
    AnswerPace pace;
    pace.FrameSent(0, lineMs);  // a frame out, its answer not yet in
    int64_t now = 1000;
    for (int64_t t : answerTimes) {
        pace.FrameSent(now, lineMs);
        pace.AnswerArrived(now + t);
        now += 1000;
    }
    return pace;
}

TEST(AnswerPace, TheWaitIsThreeMediansWithinAStepAndTheCap) {
    struct Case {
        const char* what;
        std::vector<int64_t> times;
        unsigned wait;
    };
    const Case cases[] = {
        {"nothing known yet", {}, kStep},
        {"one quick answer", {10}, kStep},
        {"one answer of 100 ms", {100}, 300},
        {"the lower of two middles", {100, 400}, 300},
        {"one slow answer among quick ones", {20, 20, 900}, kStep},
        {"slow answers", {400, 400, 400}, 1200},
        {"never over the cap", {2000}, AnswerPace::kMaxWaitMs},
    };
    for (const Case& c : cases) EXPECT_EQ(c.wait, Learnt(c.times).WaitMs()) << c.what;
}

TEST(AnswerPace, OnlyTheLastSamplesCountAndEachFrameOnce) {
    std::vector<int64_t> times(AnswerPace::kAnswerSamples, 400);
    AnswerPace pace = Learnt(times);
    ASSERT_EQ(1200u, pace.WaitMs());
    // Quick answers push the slow ones out, one a frame, until they are the median.
    int64_t now = 100000;
    int quick = 0;
    while (pace.WaitMs() != kStep && quick < 2 * AnswerPace::kAnswerSamples) {
        pace.FrameSent(now, 0);
        pace.AnswerArrived(now + 20);
        pace.AnswerArrived(now + 900);  // a second answer to the same frame is not timed
        now += 1000;
        ++quick;
    }
    EXPECT_EQ(AnswerPace::kAnswerSamples / 2, quick) << "the median is the lower middle";
    EXPECT_EQ(size_t(AnswerPace::kAnswerSamples), pace.AnswerTimes().size());

    pace.Reset();
    EXPECT_TRUE(pace.AnswerTimes().empty());
    EXPECT_EQ(kStep, pace.WaitMs());
}

TEST(AnswerPace, ALookWaitsForTheLineAndTheHorizonIsTwiceTheLookOrASecond) {
    struct Case {
        const char* what;
        std::vector<int64_t> times;
        unsigned lineMs;
        unsigned look;
        int64_t horizon;
    };
    const Case cases[] = {
        {"a quick line", {}, 0, kStep, AnswerPace::kMinHorizonMs},
        {"a full frame at 9600 baud", {}, 155, kStep + 155, AnswerPace::kMinHorizonMs},
        {"a wait longer than the line", {400}, 155, 1200, 2400},
        {"slow answers on a quick line", {300}, 0, 900, 1800},
    };
    for (const Case& c : cases) {
        const AnswerPace pace = Learnt(c.times, c.lineMs);
        EXPECT_EQ(c.look, pace.LookMs()) << c.what;
        EXPECT_EQ(c.horizon, pace.HorizonMs()) << c.what;
    }
}

TEST(AnswerPace, AFramesAgeCountsFromItsFirstSend) {
    AnswerPace pace;
    pace.FrameSent(5000, 0);
    EXPECT_EQ(0, pace.FrameAgeMs(5000));
    EXPECT_EQ(1234, pace.FrameAgeMs(6234));
}

}  // namespace
