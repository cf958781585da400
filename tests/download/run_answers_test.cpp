// The run against a model panel on the injected clock: answers that come late, twice or
// never must not let a frame count as written that the panel did not store; the wait
// follows the answer times; a panel that only refuses ends the run; reply frames are
// paced; serial answers drive the run.

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "download/download_run.h"
#include "download/frame_plan.h"
#include "model/factory_defaults.h"
#include "run_fixture.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;
using namespace download;

using namespace testing_run;

namespace {

using Job = DownloadRun::Job;

enum class Line { Serial, Udp };
const char* Name(Line t) { return t == Line::Udp ? "Udp" : "Serial"; }

constexpr uint8_t kAccept = 0xEA;
constexpr uint8_t kBusy = 0xF1;

// A data frame as the panel sees it; over UDP it sits behind the envelope, whose
// checksum stands in for the frame's.
struct Arrived {
    bool data = false;
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};
Arrived Parse(const std::vector<uint8_t>& sent, Line t) {
    const size_t at = t == Line::Udp ? kUdpEnvelopeLength : 0;
    Arrived a;
    if (sent.size() < at + kMinFrameLength) return a;  // a reply frame
    a.data = true;
    for (size_t i = 0; i < 4; ++i) a.address = (a.address << 8) | sent[at + 10 + i];
    a.bytes.assign(sent.begin() + at + 14, sent.end() - 1);
    return a;
}

// A panel that answers every send after a delay, in the order of the sends. It holds the
// last data frame it received and stores it when it answers with an accepting code, to
// whichever send. It can lose data frames (not held, not answered) and answers.
class ModelPanel {
  public:
    std::function<int64_t()> delay = [] { return int64_t{0}; };
    std::function<bool()> loseFrame = [] { return false; };
    std::function<bool()> loseAnswer = [] { return false; };
    // When the line delivers an answer more than once: each copy this long after it.
    std::function<std::vector<int64_t>()> copies = [] { return std::vector<int64_t>{}; };
    // The code of an answer given heldMs after the held frame arrived.
    std::function<uint8_t(int64_t heldMs)> code = [](int64_t) { return kAccept; };
    bool answerReplies = false;

    std::map<uint32_t, uint8_t> memory;
    // Frames the run moved past while the panel had not stored them.
    std::vector<uint32_t> movedOnUnstored;
    std::vector<int64_t> replyTimes;
    std::vector<int64_t> dataTimes;  // every data frame sent, lost ones too
    std::vector<uint32_t> dataAddresses;  // and where each went
    int dataFrames = 0;

    void Receive(const std::vector<uint8_t>& sent, Line t, int64_t now) {
        Arrived a = Parse(sent, t);
        if (!a.data) {
            replyTimes.push_back(now);
            if (answerReplies) Answer(now);
            return;
        }
        if (lastSent_.data && lastSent_.address != a.address && !Holds(lastSent_)) {
            movedOnUnstored.push_back(lastSent_.address);
        }
        lastSent_ = a;
        ++dataFrames;
        dataTimes.push_back(now);
        dataAddresses.push_back(a.address);
        if (loseFrame()) return;
        if (!held_.data || held_.address != a.address) heldAt_ = now;
        held_ = a;
        Answer(now);
    }
    bool Holds(const Arrived& a) const {
        for (size_t i = 0; i < a.bytes.size(); ++i) {
            auto it = memory.find(a.address + static_cast<uint32_t>(i));
            if (it == memory.end() || it->second != a.bytes[i]) return false;
        }
        return true;
    }
    int64_t NextDue() const {
        return due_.empty() ? std::numeric_limits<int64_t>::max() : due_.begin()->first;
    }
    // Answers due by now, oldest first.
    std::vector<std::vector<uint8_t>> TakeDue(int64_t now) {
        std::vector<std::vector<uint8_t>> out;
        while (!due_.empty() && due_.begin()->first <= now) {
            out.push_back(due_.begin()->second);
            due_.erase(due_.begin());
        }
        return out;
    }
    int copiesGiven = 0;

  private:
    void Answer(int64_t now) {
        const uint8_t c = code(now - heldAt_);
        if (ClassifyAnswer(c) == AnswerKind::Accepted && held_.data) {
            for (size_t i = 0; i < held_.bytes.size(); ++i) {
                memory[held_.address + static_cast<uint32_t>(i)] = held_.bytes[i];
            }
        }
        if (loseAnswer()) return;
        lastDue_ = std::max(lastDue_, now + delay());
        due_.emplace(lastDue_, testing_run::Answer(c, 0x21, 0x43));
        for (int64_t after : copies()) {
            due_.emplace(lastDue_ + after, testing_run::Answer(c, 0x21, 0x43));
            ++copiesGiven;
        }
    }
    Arrived held_, lastSent_;
    int64_t heldAt_ = 0;
    int64_t lastDue_ = 0;
    std::multimap<int64_t, std::vector<uint8_t>> due_;
};

// One run with its own clock, transports and panel.
struct Rig {
    Rig(const std::string& image, Line t) : transport(t) {
        run.imagePath = image;
        host.run = &run;
        host.serial = &serial;
        host.udp = &udp;
        udp.transport = udp.started = t == Line::Udp;
        udp.onSend = [this](const std::vector<uint8_t>& d) {
            panel.Receive(d, transport, loop.NowMs());
        };
        serial.onWrite = [this](const std::vector<uint8_t>& w) {
            panel.Receive(w, transport, loop.NowMs());
        };
    }
    void Start(Job job, std::vector<int> groups) {
        run.MarkJob(job, GroupSetOf(groups), host.Line());
    }
    void Deliver(const std::vector<uint8_t>& answer) {
        if (transport == Line::Udp) {
            udp.buffer = {10, 0, 0, 190, 0, 0, 0, 0};
            udp.buffer.insert(udp.buffer.end(), answer.begin(), answer.end());
        } else {
            serial.incoming.insert(serial.incoming.end(), answer.begin(), answer.end());
        }
        run.OnTimer(Trigger::AnswerArrived);
    }
    // Runs ticks and answers in time order until the run ends or the clock reaches until.
    void Drive(int64_t until) {
        while (run.Busy() && loop.NowMs() < until) {
            int64_t next = std::min(until, panel.NextDue());
            if (auto due = loop.TimerDue(&host, 1)) next = std::min(next, *due);
            loop.Advance(std::max<int64_t>(0, next - loop.NowMs()));
            for (const auto& a : panel.TakeDue(loop.NowMs())) Deliver(a);
        }
    }
    void DriveWhile(const std::function<bool()>& more, int64_t until) {
        while (more() && run.Busy() && loop.NowMs() < until) Drive(loop.NowMs() + 1);
    }
    // Every distinct data frame the run sent, in order.
    std::vector<Arrived> FramesSent() const {
        std::vector<Arrived> out;
        auto add = [&](const std::vector<uint8_t>& s) {
            Arrived a = Parse(s, transport);
            if (a.data && (out.empty() || out.back().address != a.address)) out.push_back(a);
        };
        if (transport == Line::Udp) {
            for (const auto& d : udp.sent) add(d);
        } else {
            for (const auto& w : serial.writes) add(w);
        }
        return out;
    }

    Line transport;
    platform::HeadlessEventLoop loop;
    FakeHost host{loop};
    FakeSerialTransport serial;
    FakeUdpTransport udp;
    DownloadRun run{host, host};
    ModelPanel panel;
};

// Groups 0 to 2: several frames to some entries, one to others.
const std::vector<int> kThreeGroups = {0, 1, 2};
size_t FramesOf(const std::vector<int>& groups) { return PlanFrames(GroupSetOf(groups)).size(); }

class AnswersTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(ImageStatus::Ok, CreateImageIfMissing(imagePath)); }
    // A run that ends Done must have had every frame stored; whatever its end, the run
    // never moves past a frame the panel has not stored.
    static void ExpectOnlyStoredFramesCounted(const Rig& rig) {
        EXPECT_TRUE(rig.panel.movedOnUnstored.empty())
            << "moved past the frame at " << rig.panel.movedOnUnstored.front();
        if (rig.run.Outcome() != RunOutcome::Done) return;
        auto frames = rig.FramesSent();
        EXPECT_EQ(FramesOf(kThreeGroups), frames.size());
        for (const Arrived& f : frames) EXPECT_TRUE(rig.panel.Holds(f)) << f.address;
    }

    testsupport::TempDir dir{"answers"};
    std::string imagePath = dir / "PanelCfgV20.pel";
};

// --- scripted answers over UDP ----------------------------------------------------------

class ScriptedTest : public AnswersTest {
  protected:
    void SetUp() override {
        AnswersTest::SetUp();
        rig.Start(Job::SelectedItems, kThreeGroups);
        rig.loop.FireNextTimer();  // t=300: the first frame
        ASSERT_EQ(1u, rig.FramesSent().size());
    }
    uint32_t Outstanding() const { return rig.FramesSent().back().address; }
    size_t DataSends() const {
        return std::count_if(rig.udp.sent.begin(), rig.udp.sent.end(),
                             [](const auto& d) { return d.size() > 13; });
    }

    Rig rig{imagePath, Line::Udp};
};

TEST_F(ScriptedTest, BothAnswersOfAResentFrameComingLateAcceptOnlyThatFrame) {
    rig.loop.Advance(150);  // t=450: no answer yet, the frame goes again
    ASSERT_EQ(2u, DataSends());

    rig.loop.Advance(50);  // t=500: the answer to the first send accepts it
    rig.Deliver(Answer(kAccept));
    EXPECT_EQ(1u, rig.FramesSent().size()) << "the resend may still draw an answer";
    EXPECT_TRUE(rig.run.Exchange().Draining());
    EXPECT_FALSE(rig.run.Exchange().AwaitingAnswer());

    rig.loop.Advance(10);  // the resend's answer: also "accepted", and now nothing is owed
    rig.Deliver(Answer(kAccept));
    ASSERT_EQ(2u, rig.FramesSent().size());
    EXPECT_TRUE(rig.run.Exchange().AwaitingAnswer());
    EXPECT_EQ(3u, DataSends());

    rig.loop.Advance(10);
    rig.Deliver(Answer(kAccept));  // the new frame's own answer
    EXPECT_EQ(3u, rig.FramesSent().size());
}

TEST_F(ScriptedTest, ALostAnswerHoldsTheNextFrameBackUntilTheHorizonNeverCountsIt) {
    // The first send's answer is lost; the resend's answer accepts the frame, but the run
    // cannot tell whose answer it was, so the first send might still answer. Fewer than
    // eight answers are known: either send may be answered up to a second after it.
    rig.loop.Advance(150);  // t=450: resend
    rig.loop.Advance(20);   // t=470: accepted
    rig.Deliver(Answer(kAccept));
    ASSERT_EQ(1u, rig.FramesSent().size());
    ASSERT_EQ(AnswerPace::kMinHorizonMs, rig.run.Pace().HorizonMs());

    // The answer took the send of 300 out; the resend at 450 is owed until 1450.
    rig.loop.Advance(450 + AnswerPace::kMinHorizonMs - rig.loop.NowMs());
    EXPECT_EQ(1u, rig.FramesSent().size());
    EXPECT_EQ(0, rig.run.Exchange().Retries()) << "waiting out the horizon is no look";
    rig.loop.Advance(1);  // t=1451: it has aged out, and the next frame goes
    ASSERT_EQ(2u, rig.FramesSent().size());
    const uint32_t second = Outstanding();

    rig.loop.Advance(20);
    rig.Deliver(Answer(kAccept));
    EXPECT_EQ(3u, rig.FramesSent().size());
    EXPECT_NE(second, Outstanding());
}

TEST_F(ScriptedTest, ALateAnswerToAResendEndsTheHoldAtOnce) {
    rig.loop.Advance(150);  // t=450: resend
    rig.loop.Advance(10);
    rig.Deliver(Answer(kAccept));  // t=460: accepts, 10 ms after the resend: a wait of a step
    ASSERT_EQ(1u, rig.FramesSent().size());
    rig.loop.Advance(490);  // t=950: the resend of 450 is answered at last
    ASSERT_EQ(1u, rig.FramesSent().size());
    rig.Deliver(Answer(kAccept));
    EXPECT_EQ(2u, rig.FramesSent().size());
    EXPECT_TRUE(rig.run.Exchange().AwaitingAnswer());
    EXPECT_EQ(0, rig.run.Exchange().Retries());
    EXPECT_EQ(3u, DataSends());
}

TEST_F(AnswersTest, AnAnswerThatNeverComesExpiresAfterTheHorizon) {
    struct Case {
        int64_t at;          // when an answer comes
        size_t framesAfter;  // distinct frames sent once it is handled
    };
    // The first frame goes at 300 and again at 450; an answer comes at 460 and accepts it:
    // 10 ms after the resend, a wait of a step, and a horizon of 1000 ms while fewer than
    // eight answers are known. It takes the send of 300 out of flight; the resend's
    // answer never comes. Until 1450 it still may: an answer then is taken as the
    // resend's and only lets the second frame go. From 1451 it is lost for good: the
    // second frame has gone on the tick, and the answer is its own.
    for (Case c : {Case{1449, 2}, Case{1451, 3}}) {
        SCOPED_TRACE(c.at);
        Rig rig{imagePath, Line::Udp};
        rig.Start(Job::SelectedItems, kThreeGroups);
        rig.loop.FireNextTimer();
        rig.loop.Advance(150);
        rig.loop.Advance(10);
        rig.Deliver(Answer(kAccept));
        ASSERT_EQ(AnswerPace::kStepPeriodMs, rig.run.Pace().WaitMs());
        ASSERT_EQ(AnswerPace::kMinHorizonMs, rig.run.Pace().HorizonMs());
        ASSERT_TRUE(rig.run.Exchange().Draining());

        rig.loop.Advance(c.at - rig.loop.NowMs());
        rig.Deliver(Answer(kAccept));
        EXPECT_EQ(c.framesAfter, rig.FramesSent().size());
        EXPECT_TRUE(rig.run.Exchange().AwaitingAnswer());
        rig.run.Stop();
    }
}

// --- the model panel over delays and losses --------------------------------------------

struct LossCase {
    const char* name;
    int frameEvery;   // every n-th data frame is lost; 0: none
    int answerEvery;  // every n-th answer is lost; 0: none
};
struct ModelCase {
    Line transport;
    int64_t delay;
    LossCase loss;
};
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << Name(c.transport) << "_" << c.delay << "ms_" << c.loss.name;
}

std::vector<ModelCase> AllModelCases() {
    const LossCase losses[] = {
        {"NoLoss", 0, 0}, {"Every7thFrame", 7, 0}, {"Every5thAnswer", 0, 5}, {"Both", 7, 5}};
    std::vector<ModelCase> out;
    for (Line t : {Line::Udp, Line::Serial}) {
        for (int64_t delay : {0, 100, 200, 400, 1000}) {
            for (const LossCase& l : losses) out.push_back({t, delay, l});
        }
    }
    return out;
}

class ModelTest : public AnswersTest, public ::testing::WithParamInterface<ModelCase> {};

std::function<bool()> EveryNth(int n) {
    return [n, count = 0]() mutable { return n > 0 && ++count % n == 0; };
}

TEST_P(ModelTest, EveryFrameCountedAsWrittenIsStored) {
    const ModelCase& c = GetParam();
    Rig rig{imagePath, c.transport};
    rig.panel.delay = [d = c.delay] { return d; };
    rig.panel.loseFrame = EveryNth(c.loss.frameEvery);
    rig.panel.loseAnswer = EveryNth(c.loss.answerEvery);
    rig.Start(Job::SelectedItems, kThreeGroups);
    rig.Drive(10 * 60 * 1000);

    ASSERT_FALSE(rig.run.Running());
    ExpectOnlyStoredFramesCounted(rig);
    // Losses this sparse never make ten looks in a row go unanswered.
    EXPECT_EQ(RunOutcome::Done, rig.run.Outcome());
}

INSTANTIATE_TEST_SUITE_P(DelaysAndLosses, ModelTest, ::testing::ValuesIn(AllModelCases()),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

TEST_F(AnswersTest, RandomDelaysAndLossesNeverCountAnUnstoredFrame) {
    std::mt19937 random(20240611);
    int done = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const Line t = round % 2 ? Line::Serial : Line::Udp;
        Rig rig{imagePath, t};
        const int maxDelay = std::uniform_int_distribution<int>(0, 900)(random);
        rig.panel.delay = [&random, maxDelay] {
            return int64_t{std::uniform_int_distribution<int>(0, maxDelay)(random)};
        };
        rig.panel.loseFrame = [&random] { return random() % 100 < 12; };
        rig.panel.loseAnswer = [&random] { return random() % 100 < 12; };
        rig.Start(Job::SelectedItems, kThreeGroups);
        rig.Drive(10 * 60 * 1000);
        ASSERT_FALSE(rig.run.Running());
        ExpectOnlyStoredFramesCounted(rig);
        if (rig.run.Outcome() == RunOutcome::Done) ++done;
    }
    EXPECT_GT(done, 30) << "the runs must mostly get through, or the check proves little";
}

// --- arrival orders: copies, stale answers, losses both ways --------------------------

// The panel of each case answers in the order of the sends; the line around it copies
// answers, delays some, and loses frames and answers. Whatever order the answers, their
// copies and the losses make, no frame counts as written that the panel did not store.
// With the copy window left out, the cases with copies fail.
struct ArrivalCase {
    const char* name;
    int64_t delay;                   // every answer's
    std::vector<int64_t> copyAfter;  // copies of an answer, each this long after it
    int copyEvery;                   // of every n-th answer; 1: of every one
    int frameEvery;                  // every n-th data frame is lost; 0: none
    int answerEvery;                 // every n-th answer is lost; 0: none
    int lateEvery = 0;               // every n-th answer comes lateBy later
    int64_t lateBy = 0;
    bool busy = false;  // the panel answers busy twice for each new frame, replies too
};
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class ArrivalTest : public AnswersTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(ArrivalTest, NoCopyLateAnswerOrLossCountsAFrameThePanelLacks) {
    const ArrivalCase& c = GetParam();
    Rig rig{imagePath, Line::Udp};
    rig.udp.copyWindowMs = UdpTransport::kCopyWindowMs;
    rig.panel.delay = [c, n = 0]() mutable {
        return c.delay + (c.lateEvery > 0 && ++n % c.lateEvery == 0 ? c.lateBy : 0);
    };
    rig.panel.copies = [c, n = 0]() mutable {
        return ++n % c.copyEvery == 0 ? c.copyAfter : std::vector<int64_t>{};
    };
    rig.panel.loseFrame = EveryNth(c.frameEvery);
    rig.panel.loseAnswer = EveryNth(c.answerEvery);
    if (c.busy) {
        rig.panel.answerReplies = true;
        rig.panel.code = [answers = 0](int64_t held) mutable {
            if (held == 0) answers = 0;
            return ++answers <= 2 ? kBusy : kAccept;
        };
    }
    rig.Start(Job::SelectedItems, kThreeGroups);
    rig.Drive(10 * 60 * 1000);

    ASSERT_FALSE(rig.run.Running());
    ExpectOnlyStoredFramesCounted(rig);
    EXPECT_EQ(RunOutcome::Done, rig.run.Outcome()) << "losses this sparse must not end the run";
    if (!c.copyAfter.empty()) EXPECT_GT(rig.panel.copiesGiven, 0) << "no copy was made";
}

const int64_t kWindow = UdpTransport::kCopyWindowMs;

INSTANTIATE_TEST_SUITE_P(
    Orders, ArrivalTest,
    ::testing::Values(
        // A copy right behind its answer, before the next frame goes out, which is lost.
        ArrivalCase{"CopyRightBehindItsAnswer", 0, {0}, 1, 3, 0},
        // The relay: one answer in five copied a millisecond later, one frame in ten lost.
        ArrivalCase{"CopyOneMillisecondLater", 0, {1}, 5, 10, 0},
        ArrivalCase{"CopyAtTheEndOfTheWindow", 0, {kWindow - 1}, 1, 3, 0},
        // Answers take longer than the window: the next frame goes at once, and the copy
        // comes while it is outstanding.
        ArrivalCase{"CopyAfterTheNextFrameWentOut", 3 * kWindow, {kWindow / 2}, 1, 3, 0},
        ArrivalCase{"CopyAfterTheNextFrameWentOutAndItsAnswerLost", 3 * kWindow,
                    {kWindow - 1}, 1, 0, 2},
        ArrivalCase{"ThreeCopiesOfEachAnswer", 0, {0, 2, kWindow - 1}, 1, 4, 5},
        ArrivalCase{"CopiesOfBusyAnswers", 0, {1}, 1, 5, 0, 0, 0, true},
        // Stale answers after resends: an answer late by more than the wait makes the run
        // send again, and both answers come, the late one first.
        ArrivalCase{"StaleAnswersAfterResends", 20, {}, 1, 0, 0, 4, 400},
        ArrivalCase{"StaleAnswersAfterResendsAndLostFrames", 20, {}, 1, 6, 0, 4, 400},
        ArrivalCase{"StaleAnswersCopied", 20, {1}, 3, 6, 0, 4, 400},
        ArrivalCase{"LossesBothWaysWithCopies", 0, {1}, 2, 4, 3},
        ArrivalCase{"LossesBothWaysOnASlowLinkWithCopies", 300, {2}, 2, 4, 3}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

// --- the wait ------------------------------------------------------------------------

struct WaitCase {
    Line transport;
    int64_t delay;
    unsigned wait;
    unsigned lookPeriod;  // after a resend for lack of an answer
};
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << Name(c.transport) << "_" << c.delay << "ms";
}

class WaitTest : public AnswersTest, public ::testing::WithParamInterface<WaitCase> {};

// Eight frames get through, then the panel falls silent: the ninth frame gets its first
// look after the wait learnt from those eight answers and nine more, each after the look
// period, then the run fails.
TEST_P(WaitTest, LooksFollowTheAnswerTimesAndTenSilentLooksStillFail) {
    constexpr size_t kThrough = AnswerPace::kAnswerSamples;
    const WaitCase& c = GetParam();
    Rig rig{imagePath, c.transport};
    rig.panel.delay = [d = c.delay] { return d; };
    rig.panel.loseFrame = [&rig] {
        std::vector<uint32_t> distinct = rig.panel.dataAddresses;
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        return distinct.size() > kThrough;
    };
    rig.Start(Job::SelectedItems, kThreeGroups);
    ASSERT_GT(FramesOf(kThreeGroups), kThrough);
    rig.Drive(10 * 60 * 1000);

    EXPECT_EQ(c.wait, rig.run.Pace().WaitMs());
    EXPECT_EQ(RunOutcome::Failed, rig.run.Outcome());
    EXPECT_TRUE(rig.host.EndedOnceAs(RunOutcome::Failed, RunFailure::NoAnswer));
    const auto& addresses = rig.panel.dataAddresses;
    const size_t first = static_cast<size_t>(
        std::find(addresses.begin(), addresses.end(), addresses.back()) - addresses.begin());
    ASSERT_EQ(first + FrameExchange::kMaxLooks, rig.panel.dataTimes.size());
    // Over the serial port a look never comes sooner than a step after the frame and an
    // answer have crossed the 9600-baud line.
    int64_t look = c.wait, period = c.lookPeriod;
    if (c.transport == Line::Serial) {
        const size_t frameBytes = rig.serial.writes.back().size();
        const int64_t lineMs = static_cast<int64_t>(((frameBytes + 5) * 10000 + 9599) / 9600);
        look = std::max<int64_t>(look, 150 + lineMs);
        period = std::max<int64_t>(period, look);
    }
    const int64_t silent = rig.panel.dataTimes[first];
    EXPECT_EQ(silent + look, rig.panel.dataTimes[first + 1]) << "the first look";
    EXPECT_EQ(look + 9 * period, rig.loop.NowMs() - silent);
}

INSTANTIATE_TEST_SUITE_P(
    AnswerTimes, WaitTest,
    ::testing::Values(WaitCase{Line::Udp, 0, 150, 500}, WaitCase{Line::Udp, 40, 150, 500},
                      WaitCase{Line::Udp, 100, 300, 500}, WaitCase{Line::Udp, 400, 1200, 1200},
                      WaitCase{Line::Udp, 1000, 3000, 3000}, WaitCase{Line::Serial, 0, 150, 500},
                      WaitCase{Line::Serial, 100, 300, 500},
                      WaitCase{Line::Serial, 400, 1200, 1200}),
    [](const ::testing::TestParamInfo<WaitCase>& info) {
        std::ostringstream name;
        PrintTo(info.param, &name);
        return name.str();
    });

TEST_F(AnswersTest, TheWaitForgetsAnswerTimesOlderThanTheLastEight) {
    Rig rig{imagePath, Line::Udp};
    rig.panel.delay = [&rig] { return rig.panel.dataFrames <= 8 ? int64_t{400} : int64_t{20}; };
    rig.Start(Job::Names, {});
    rig.DriveWhile([&] { return rig.panel.dataFrames < 9; }, 60000);
    EXPECT_EQ(1200u, rig.run.Pace().WaitMs());
    rig.DriveWhile([&] { return rig.panel.dataFrames < 12; }, 60000);
    EXPECT_EQ(1200u, rig.run.Pace().WaitMs()) << "still most of the last eight";
    rig.DriveWhile([&] { return rig.panel.dataFrames < 17; }, 60000);
    EXPECT_EQ(150u, rig.run.Pace().WaitMs());
    rig.run.Stop();
}

// --- refusals ---------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    Line transport;
    uint8_t code;
    int64_t refusingMs;  // per frame; -1: for ever
    RunOutcome outcome;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public AnswersTest, public ::testing::WithParamInterface<RefusalCase> {};

// The panel answers every send at once, reply frames included, and refuses for a while.
TEST_P(RefusalTest, ReplyFramesArePacedAndAMinuteOfRefusalsEndsTheRun) {
    const RefusalCase& c = GetParam();
    Rig rig{imagePath, c.transport};
    rig.panel.answerReplies = true;
    rig.panel.code = [c](int64_t held) {
        return c.refusingMs < 0 || held < c.refusingMs ? c.code : kAccept;
    };
    const std::vector<int> groups = {2};
    rig.Start(Job::SelectedItems, groups);
    rig.Drive(5000);
    const std::vector<int64_t> early = rig.panel.replyTimes;
    EXPECT_GE(early.size(), 25u) << "a reply goes out once its step has passed";
    EXPECT_LE(early.size(), 5000u / 150u);
    rig.Drive(10 * 60 * 1000);

    EXPECT_EQ(c.outcome, rig.run.Outcome());
    const auto& times = rig.panel.replyTimes;
    for (size_t i = 1; i < times.size(); ++i) {
        ASSERT_GE(times[i] - times[i - 1], 150) << "reply " << i;
    }
    EXPECT_EQ(size_t(rig.panel.dataFrames), c.outcome == RunOutcome::Done ? FramesOf(groups) : 1)
        << "answers keep coming: no frame is resent";
    if (c.outcome == RunOutcome::Failed) {
        const int64_t since = rig.loop.NowMs() - rig.panel.dataTimes[0];
        EXPECT_GE(since, 60000);
        EXPECT_LT(since, 60000 + 500);
        EXPECT_TRUE(rig.host.EndedOnceAs(RunOutcome::Failed, RunFailure::NoAnswer));
        EXPECT_FALSE(rig.serial.open);
        EXPECT_FALSE(rig.host.TimerSet());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panels, RefusalTest,
    ::testing::Values(
        RefusalCase{"UdpBusyForEver", Line::Udp, kBusy, -1, RunOutcome::Failed},
        RefusalCase{"SerialBusyForEver", Line::Serial, kBusy, -1, RunOutcome::Failed},
        RefusalCase{"UdpRefusingForEver", Line::Udp, 0x55, -1, RunOutcome::Failed},
        RefusalCase{"SerialRefusingForEver", Line::Serial, 0x55, -1, RunOutcome::Failed},
        // Each frame gets its own minute.
        RefusalCase{"UdpBusyFiftySecondsAFrame", Line::Udp, kBusy, 50000, RunOutcome::Done},
        RefusalCase{"SerialBusyFiftySecondsAFrame", Line::Serial, kBusy, 50000, RunOutcome::Done}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
