// The frame exchange on its own, over the in-memory UDP line with a clock and timer of
// the test's own: which answers accept the outstanding frame, when a tick is a look, a
// resend or a reply frame's turn, and when the next frame must wait for answers owed.

#include "download/frame_exchange.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "run_fixture.h"

using namespace testing_run;

namespace {

using Step = FrameExchange::Answer;

constexpr unsigned kStep = AnswerPace::kStepPeriodMs;

// The clock moves only when the test says; timer periods are kept, never fired.
class ManualHost : public RunHost {
  public:
    int64_t now = 0;
    std::vector<unsigned> periods;
    void SetRunTimer(unsigned ms) override { periods.push_back(ms); }
    void KillRunTimer() override {}
    void ShowStatus(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    void EnableMainControls(bool) override {}
    int SelectedComIndex() const override { return 0; }
    int64_t NowMs() const override { return now; }
    Transport& CurrentTransport() override { return *line; }
    Transport* line = nullptr;
};

class FrameExchangeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.line = &udp;
        exchange.Begin(udp);
        exchange.Send(Frame(), 6);
    }
    static std::vector<uint8_t> Frame(uint8_t fill = 0x31) {
        return BuildDataFrame({'C', 'F', 'G', '3', '0', '0'}, 4000,
                              std::vector<uint8_t>(6, fill));
    }
    Step Arrives(std::vector<uint8_t> answer, int64_t afterMs) {
        host.now += afterMs;
        udp.buffer = {10, 0, 0, 190, 0, 0, 0, 0};
        udp.buffer.insert(udp.buffer.end(), answer.begin(), answer.end());
        return exchange.Handle(Trigger::AnswerArrived);
    }
    Step TickAfter(int64_t ms) {
        host.now += ms;
        return exchange.Handle(Trigger::Tick);
    }
    size_t DataSends() const {
        size_t n = 0;
        for (const auto& d : udp.sent) n += d.size() > kUdpEnvelopeLength + kReplyFrameLength;
        return n;
    }

    ManualHost host;
    FakeUdpTransport udp;
    AnswerPace pace;
    FrameExchange exchange{host, pace};
};

TEST_F(FrameExchangeTest, AnAcceptingAnswerEndsTheFrameAndTeachesThePace) {
    ASSERT_TRUE(exchange.AwaitingAnswer());
    EXPECT_EQ(1u, exchange.Sends());
    EXPECT_EQ(Frame(), std::vector<uint8_t>(exchange.Frame().begin(), exchange.Frame().end()));
    EXPECT_EQ(Step::Accepted, Arrives(Answer(0xFC), 100));
    EXPECT_FALSE(exchange.AwaitingAnswer());
    EXPECT_FALSE(exchange.Draining()) << "the one send was answered";
    EXPECT_FALSE(exchange.HoldForOwedAnswers(Trigger::AnswerArrived));
    EXPECT_EQ(6u, exchange.FrameDataBytes());
    EXPECT_EQ(std::vector<int64_t>{100}, pace.AnswerTimes());
}

TEST_F(FrameExchangeTest, ATickBeforeTheLookWaitsOutTheRestAndALookWithoutAnswerResends) {
    EXPECT_EQ(Step::Pending, TickAfter(kStep - 40));
    EXPECT_EQ(1u, DataSends());
    EXPECT_EQ(std::vector<unsigned>{40}, host.periods);
    EXPECT_EQ(Step::Pending, TickAfter(40));
    EXPECT_EQ(2u, DataSends());
    EXPECT_EQ(1, exchange.Retries());
    EXPECT_EQ(FrameExchange::kRetryPeriodMs, host.periods.back());
}

TEST_F(FrameExchangeTest, LooksWithoutAnswerGiveUpAtTheLimitAndAnAnswerStartsTheCountAgain) {
    for (int look = 1; look < FrameExchange::kMaxLooks - 1; ++look) {
        ASSERT_EQ(Step::Pending, TickAfter(FrameExchange::kRetryPeriodMs));
    }
    EXPECT_EQ(Step::Pending, Arrives(Answer(0xF1), 10)) << "busy: the panel is there";
    EXPECT_EQ(0, exchange.Retries());
    // Timed from the resend it followed, that answer was quick: the wait stays a step,
    // and the looks after it come a resend period apart as before.
    EXPECT_EQ(std::vector<int64_t>{10}, pace.AnswerTimes());
    const int64_t period = std::max<int64_t>(FrameExchange::kRetryPeriodMs, pace.LookMs());
    for (int look = 1; look < FrameExchange::kMaxLooks; ++look) {
        ASSERT_EQ(Step::Pending, TickAfter(period)) << look;
        ASSERT_EQ(look, exchange.Retries());
    }
    EXPECT_EQ(Step::GaveUp, TickAfter(period));
}

TEST_F(FrameExchangeTest, RefusalsGetReplyFramesAtMostOnceAStep) {
    struct Case {
        uint8_t code;
        unsigned period;
    };
    for (Case c : {Case{0xE0, FrameExchange::kBusyPeriodMs}, Case{0x55, FrameExchange::kRetryPeriodMs}}) {
        SCOPED_TRACE(c.code);
        const size_t sent = udp.sent.size();
        ASSERT_EQ(Step::Pending, Arrives(Answer(c.code, 0x12, 0x34), 10));
        ASSERT_EQ(sent + 1, udp.sent.size());
        EXPECT_EQ((std::vector<uint8_t>{0x12, 0x34}),
                  std::vector<uint8_t>(udp.sent.back().begin() + kUdpEnvelopeLength,
                                       udp.sent.back().begin() + kUdpEnvelopeLength + 2));
        // The next refusal within the step holds its reply back until the step is over.
        ASSERT_EQ(Step::Pending, Arrives(Answer(c.code, 0x12, 0x34), 50));
        EXPECT_TRUE(exchange.ReplyPending());
        EXPECT_EQ(sent + 1, udp.sent.size());
        EXPECT_EQ(kStep - 50, host.periods.back());
        ASSERT_EQ(Step::Pending, TickAfter(kStep - 50));
        EXPECT_FALSE(exchange.ReplyPending());
        EXPECT_EQ(sent + 2, udp.sent.size());
        EXPECT_EQ(c.period, host.periods.back());
        host.now += kStep;  // the next refusal comes a step after this reply
    }
}

TEST_F(FrameExchangeTest, AMinuteOfRefusalsGivesUp) {
    EXPECT_EQ(Step::Pending, Arrives(Answer(0xF1), FrameExchange::kRefusalLimitMs - 1));
    EXPECT_EQ(Step::GaveUp, Arrives(Answer(0xF1), 1));
}

TEST_F(FrameExchangeTest, TooFewBytesAreNeitherAnAnswerNorALook) {
    EXPECT_EQ(Step::Pending, Arrives({0xFF, 0xFF, 0x06}, 10));
    EXPECT_TRUE(exchange.AwaitingAnswer());
    EXPECT_EQ(0, exchange.Retries());
    EXPECT_EQ(1u, udp.sent.size());
}

TEST_F(FrameExchangeTest, AnAcceptedFrameWithAResendInFlightHoldsTheNextUntilItIsAnswered) {
    ASSERT_EQ(Step::Pending, TickAfter(kStep));  // the resend
    ASSERT_EQ(Step::Accepted, Arrives(Answer(0xEA), 10));
    ASSERT_TRUE(exchange.Draining());
    EXPECT_TRUE(exchange.HoldForOwedAnswers(Trigger::AnswerArrived));
    // The hold ends when the resend has aged past the horizon, one past it.
    EXPECT_EQ(static_cast<unsigned>(pace.HorizonMs() + 1 - 10), host.periods.back());

    host.now += 30;  // the resend's own answer
    udp.buffer = {10, 0, 0, 190, 0, 0, 0, 0, 0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x00};
    exchange.AnswerWhileStepping();
    EXPECT_FALSE(exchange.HoldForOwedAnswers(Trigger::AnswerArrived));
    EXPECT_FALSE(exchange.Draining());
    EXPECT_EQ(kStep, host.periods.back()) << "the timer gets its step back";
}

TEST_F(FrameExchangeTest, AnUnansweredSendAgesOutAfterTheHorizon) {
    ASSERT_EQ(Step::Pending, TickAfter(kStep));  // the resend, never answered
    ASSERT_EQ(Step::Accepted, Arrives(Answer(0xEA), 10));
    host.now += pace.HorizonMs() - 10;
    EXPECT_TRUE(exchange.HoldForOwedAnswers(Trigger::Tick)) << "not yet past the horizon";
    host.now += 1;
    EXPECT_FALSE(exchange.HoldForOwedAnswers(Trigger::Tick));
}


// --- copies ------------------------------------------------------------------------------

class CopyWindowTest : public FrameExchangeTest {
  protected:
    void SetUp() override {
        udp.copyWindowMs = UdpTransport::kCopyWindowMs;
        FrameExchangeTest::SetUp();
    }
    static constexpr int64_t kWindow = UdpTransport::kCopyWindowMs;
};

// Answers that take longer than the window let the next frame go at once; a copy of the
// last answer that comes while it is outstanding is passed over, and the frame, whose own
// answer never comes, is looked for and sent again as if nothing had come.
TEST_F(CopyWindowTest, ACopyAfterTheNextFrameWentOutIsPassedOver) {
    ASSERT_EQ(Step::Accepted, Arrives(Answer(0xEA), 3 * kWindow));
    ASSERT_FALSE(exchange.HoldForOwedAnswers(Trigger::AnswerArrived));
    exchange.Send(Frame(0x32), 6);
    EXPECT_EQ(Step::Pending, Arrives(Answer(0xEA), kWindow - 1)) << "a copy of the last answer";
    EXPECT_EQ(1u, exchange.CopiesPassedOver());
    EXPECT_TRUE(exchange.AwaitingAnswer());
    EXPECT_EQ(Step::Pending, TickAfter(pace.LookMs() - (kWindow - 1)));
    EXPECT_EQ(1, exchange.Retries()) << "the copy was no sign of the panel";
    EXPECT_EQ(3u, DataSends());
    EXPECT_EQ(Step::Accepted, Arrives(Answer(0xEA), 3 * kWindow));
}

// What decides is the bytes and the time: another answer inside the window is no copy,
// and the same bytes once the window has closed are a new answer.
TEST_F(CopyWindowTest, OnlyTheSameBytesInsideTheWindowMayBeACopy) {
    ASSERT_EQ(Step::Accepted, Arrives(Answer(0xEA), 3 * kWindow));
    ASSERT_FALSE(exchange.HoldForOwedAnswers(Trigger::AnswerArrived));
    exchange.Send(Frame(0x32), 6);
    EXPECT_EQ(Step::Pending, Arrives(Answer(0xF1), 1)) << "busy: the new frame's own";
    EXPECT_EQ(0u, exchange.CopiesPassedOver());
    EXPECT_EQ(kUdpEnvelopeLength + kReplyFrameLength, udp.sent.back().size()) << "a reply frame";
    host.now += kWindow;  // the window of the first answer has closed
    EXPECT_EQ(Step::Accepted, Arrives(Answer(0xEA), 0));
    EXPECT_EQ(0u, exchange.CopiesPassedOver());
}

// Answers quicker than the window: the next frame waits until the last answer's window
// has closed, and a copy that comes meanwhile takes no send out of flight and starts no
// window of its own that the hold would wait for beyond the first.
TEST_F(CopyWindowTest, AQuickAnswerHoldsTheNextFrameForTheWindow) {
    ASSERT_EQ(Step::Accepted, Arrives(Answer(0xEA), 1));
    EXPECT_TRUE(exchange.Draining());
    ASSERT_TRUE(exchange.HoldForOwedAnswers(Trigger::AnswerArrived));
    EXPECT_EQ(static_cast<unsigned>(kWindow), host.periods.back());
    host.now += kWindow - 1;
    EXPECT_TRUE(exchange.HoldForOwedAnswers(Trigger::Tick));
    host.now += 1;
    EXPECT_FALSE(exchange.HoldForOwedAnswers(Trigger::Tick));
}

// A copy is no answer to a send: after a resend, the resend stays owed however many
// copies of the first answer come.
TEST_F(CopyWindowTest, CopiesTakeNoSendOutOfFlight) {
    ASSERT_EQ(Step::Pending, TickAfter(kStep));  // the resend
    ASSERT_EQ(Step::Accepted, Arrives(Answer(0xEA), 1));
    ASSERT_TRUE(exchange.HoldForOwedAnswers(Trigger::AnswerArrived));
    for (int copy = 0; copy < 3; ++copy) {
        host.now += 1;
        udp.buffer = {10, 0, 0, 190, 0, 0, 0, 0};
        const auto a = Answer(0xEA);
        udp.buffer.insert(udp.buffer.end(), a.begin(), a.end());
        exchange.AnswerWhileStepping();
    }
    host.now += kWindow;
    EXPECT_TRUE(exchange.HoldForOwedAnswers(Trigger::Tick)) << "the resend is still owed";
    host.now += pace.HorizonMs();
    EXPECT_FALSE(exchange.HoldForOwedAnswers(Trigger::Tick));
}

}  // namespace
