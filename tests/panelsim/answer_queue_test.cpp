// When answers leave the panel, computed on time points the test makes up: no clock, no
// sleeping.

#include "panelsim/answer_queue.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace panelsim {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const SimClock::time_point kStart = SimClock::time_point{} + 1000s;

struct LineTimeCase {
    size_t bytes;
    uint32_t baud;
    microseconds expected;
};

TEST(LineTimeTest, TenBitsAByteRoundedUpToAMicrosecond) {
    const LineTimeCase cases[] = {
        {143 + 6, 9600, 155209us},  // 155208.3: never early
        {6, 9600, 6250us},          // exact
        {5 + 6, 9600, 11459us},     // a reply frame and its answer
        {16 + 6, 1200, 183334us},
        {1, 4000000, 3us},
        {0, 9600, 0us},
        {143, 0, 0us},  // no line speed: no line time
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineTime(c.bytes, c.baud), c.expected) << c.bytes << " bytes at " << c.baud;
    }
}

// An answer to a frame of frameSize bytes, arriving `at` after kStart.
struct Arrival {
    microseconds at;
    size_t frameSize;
    milliseconds delay;
};

struct DueCase {
    const char* name;
    uint32_t baud;
    std::vector<Arrival> arrivals;
    std::vector<microseconds> due;  // after kStart, one per arrival
};

void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }

Answer AnswerOfSize(size_t frameSize, milliseconds delay, uint8_t tag = 0) {
    return Answer{{0xFF, 0xFF, 0x06, 0xEA, tag, 0x00}, delay, frameSize};
}

const DueCase kDueCases[] = {
    // A slow link, not a busy panel: the second answer is due its delay after its own frame,
    // not a delay after the first answer.
    {"DelaysOverlap", 0, {{0us, 143, 300ms}, {50000us, 143, 300ms}}, {300000us, 350000us}},
    {"NoDelayNoBaudIsAtOnce", 0, {{0us, 143, 0ms}, {0us, 5, 0ms}}, {0us, 0us}},
    {"FrameAndAnswerCrossTheLine", 9600, {{0us, 143, 0ms}}, {155209us}},
    {"DelayComesOnTopOfTheLine", 9600, {{0us, 143, 100ms}}, {255209us}},
    {"ReplyFramesCountLikeAnyFrame", 9600, {{0us, 5, 0ms}}, {11459us}},
    // Both frames in at once: the second answer starts when the first has ended.
    {"AnswersQueueOnABusyLine",
     9600,
     {{0us, 143, 0ms}, {0us, 143, 0ms}, {1000us, 16, 0ms}},
     {155209us, 161459us, 167709us}},
    // The line is free again long before the second frame's answer: no queueing.
    {"AFreeLineAddsNoWait", 9600, {{0us, 143, 0ms}, {500000us, 143, 0ms}}, {155209us, 655209us}},
    {"DelayedAnswersStillQueueOnTheLine",
     1200,
     {{0us, 16, 400ms}, {10000us, 16, 400ms}},
     {583334us, 633334us}},
};

class DueTime : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueTime, FollowsArrivalDelayAndLine) {
    const DueCase& c = GetParam();
    AnswerQueue queue(c.baud);
    ASSERT_EQ(c.arrivals.size(), c.due.size());
    for (size_t i = 0; i < c.arrivals.size(); ++i) {
        const Arrival& a = c.arrivals[i];
        const auto due = queue.Push(kStart + a.at, AnswerOfSize(a.frameSize, a.delay));
        EXPECT_EQ(due - kStart, c.due[i]) << "answer " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DueTime, ::testing::ValuesIn(kDueCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<uint8_t> Tags(const std::vector<AnswerQueue::Outgoing>& answers) {
    std::vector<uint8_t> tags;
    for (const auto& a : answers) tags.push_back(a.bytes[4]);
    return tags;
}

TEST(AnswerQueueTest, HandsOutOnlyWhatIsDueEarliestFirst) {
    AnswerQueue queue;
    queue.Push(kStart, AnswerOfSize(16, 300ms, 1), Peer{{127, 0, 0, 9}, 4017});
    queue.Push(kStart, AnswerOfSize(16, 100ms, 2));
    queue.Push(kStart + 50ms, AnswerOfSize(16, 50ms, 3));  // due with 2: after it
    queue.Push(kStart, AnswerOfSize(16, 0ms, 4));

    EXPECT_EQ(Tags(queue.PopDue(kStart)), std::vector<uint8_t>{4});
    EXPECT_TRUE(queue.PopDue(kStart + 99ms).empty());
    EXPECT_EQ(Tags(queue.PopDue(kStart + 100ms)), (std::vector<uint8_t>{2, 3}));
    EXPECT_FALSE(queue.Empty());
    const auto last = queue.PopDue(kStart + 10s);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].bytes[4], 1);
    EXPECT_EQ(last[0].to.address, (std::array<uint8_t, 4>{127, 0, 0, 9}));
    EXPECT_EQ(last[0].to.port, 4017);
    EXPECT_TRUE(queue.Empty());
}

TEST(AnswerQueueTest, PollTimeoutIsTheNextDueTimeRoundedUp) {
    AnswerQueue queue(9600);
    EXPECT_EQ(queue.PollTimeoutMs(kStart), -1);  // nothing waits: sleep until input
    queue.Push(kStart, AnswerOfSize(143, 0ms));  // due after 155.209 ms
    EXPECT_EQ(queue.PollTimeoutMs(kStart), 156);
    EXPECT_EQ(queue.PollTimeoutMs(kStart + 155ms), 1);  // 0 would spin until it is due
    EXPECT_EQ(queue.PollTimeoutMs(kStart + 155209us), 0);
    EXPECT_EQ(queue.PollTimeoutMs(kStart + 1s), 0);
    EXPECT_TRUE(queue.PopDue(kStart + 155208us).empty());
    EXPECT_EQ(queue.PopDue(kStart + 155209us).size(), 1u);
}

TEST(AnswerQueueTest, AVeryLongWaitIsPolledInPieces) {
    AnswerQueue queue(50);
    queue.Push(kStart, AnswerOfSize(143, 60000ms));  // due after some 90 s
    const int timeout = queue.PollTimeoutMs(kStart);
    EXPECT_GT(timeout, 0);
    EXPECT_LE(timeout, 60000);
}

}  // namespace
}  // namespace panelsim
