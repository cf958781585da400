// The answer pace on its own: the wait learnt from answer times, the look over a slow
// line, the horizon learnt from answer bounds.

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

TEST(AnswerPace, ALookWaitsForTheLine) {
    struct Case {
        const char* what;
        std::vector<int64_t> times;
        unsigned lineMs;
        unsigned look;
    };
    const Case cases[] = {
        {"a quick line", {}, 0, kStep},
        {"a full frame at 9600 baud", {}, 155, kStep + 155},
        {"a wait longer than the line", {400}, 155, 1200},
        {"slow answers on a quick line", {300}, 0, 900},
    };
    for (const Case& c : cases) EXPECT_EQ(c.look, Learnt(c.times, c.lineMs).LookMs()) << c.what;
}

// The horizon follows how long answers took: exactly, for a frame sent once; since the
// latest send, for one sent more than once, when that is no longer than answers to frames
// sent once took; since the first send otherwise. A second until eight are known (and
// never less than twice the longest), then twice the longest of the last eight.
TEST(AnswerPace, TheHorizonIsTwiceTheLongestAnswerBoundOfTheLastEight) {
    struct Frame {
        int sends;        // the first and those after it, 10 ms apart
        int64_t answeredAfter;  // the last send
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        int64_t horizon;
    };
    const std::vector<Frame> eightQuick(AnswerPace::kAnswerSamples, Frame{1, 2});
    std::vector<Frame> oneSlow = eightQuick;
    oneSlow[3] = {1, 400};
    std::vector<Frame> slowPushedOut = oneSlow;
    slowPushedOut.insert(slowPushedOut.end(), 4, Frame{1, 2});
    std::vector<Frame> resentQuickly = eightQuick;
    resentQuickly[5] = {3, 1};  // answered as soon as sent again, like the frames sent once
    std::vector<Frame> resentLate = eightQuick;
    resentLate[5] = {3, 5};  // later after its last send than any answer: maybe the first's
    const Case cases[] = {
        {"none known", {}, AnswerPace::kMinHorizonMs},
        {"seven slow ones", std::vector<Frame>(7, Frame{1, 600}), 1200},
        {"eight quick ones", eightQuick, 4},
        {"one slow one among them", oneSlow, 800},
        {"until it is one of more than eight back", slowPushedOut, 4},
        {"a frame sent again, answered as quickly", resentQuickly, 4},
        {"a frame sent again, answered later", resentLate, 2 * (2 * 10 + 5)},
        {"every frame sent again, none once", std::vector<Frame>(8, Frame{2, 1}), 2 * 11},
    };
    for (const Case& c : cases) {
        AnswerPace pace;
        int64_t now = 0;
        for (const Frame& f : c.frames) {
            pace.FrameSent(now, 0);
            for (int k = 1; k < f.sends; ++k) pace.SentAgain(now += 10);
            pace.AnswerBound(now += f.answeredAfter);
            now += 1000;
        }
        EXPECT_EQ(c.horizon, pace.HorizonMs()) << c.what;
    }
    AnswerPace pace;
    EXPECT_EQ(0, pace.ShortestAnswerMs());
    for (int64_t t : {7, 3, 9}) {
        pace.FrameSent(0, 0);
        pace.AnswerBound(t);
    }
    EXPECT_EQ(3, pace.ShortestAnswerMs());
    pace.Reset();
    EXPECT_EQ(AnswerPace::kMinHorizonMs, pace.HorizonMs()) << "a new run learns afresh";
    EXPECT_EQ(0, pace.ShortestAnswerMs());
}

// A frame sent again is timed from its latest send: a link that loses every second
// answer keeps its quick wait instead of growing it with every loss.
TEST(AnswerPace, TheWaitTimesAnAnswerFromTheLatestSend) {
    AnswerPace pace;
    int64_t now = 0;
    for (int frame = 0; frame < 2 * AnswerPace::kAnswerSamples; ++frame) {
        pace.FrameSent(now, 0);
        pace.SentAgain(now += pace.LookMs());
        pace.AnswerArrived(now += 1);
        now += 100;
    }
    EXPECT_EQ(kStep, pace.WaitMs());
    EXPECT_EQ(std::vector<int64_t>(AnswerPace::kAnswerSamples, 1), pace.AnswerTimes());
}

TEST(AnswerPace, AFramesAgeCountsFromItsFirstSend) {
    AnswerPace pace;
    pace.FrameSent(5000, 0);
    EXPECT_EQ(0, pace.FrameAgeMs(5000));
    EXPECT_EQ(1234, pace.FrameAgeMs(6234));
}

}  // namespace
