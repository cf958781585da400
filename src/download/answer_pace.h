#pragma once
// How long the run gives the panel to answer: learnt from the answer times of the recent
// frames, never shorter than a step, and over a slow line never shorter than a step more
// than the frame and its answer take on it. The horizon is how long an answer may still
// come at all: learnt too, from how soon after the latest send each answer came.

#include <cstdint>
#include <vector>

namespace download {

class AnswerPace {
  public:
    static constexpr unsigned kStepPeriodMs = 150;
    static constexpr unsigned kMaxWaitMs = 3000;
    static constexpr int kAnswerSamples = 8;
    // Until kAnswerSamples answers have been timed, an answer may come at least this long
    // after its send.
    static constexpr int64_t kMinHorizonMs = 1000;

    // A new run: no answer time known.
    void Reset();
    // A new frame went out for the first time at nowMs; lineMs is what it and its answer
    // take on the line (0 where that is too small to matter).
    void FrameSent(int64_t nowMs, unsigned lineMs);
    // The outstanding frame went out again, or a reply frame about it, at nowMs.
    void SentAgain(int64_t nowMs) {
        latestSentMs_ = nowMs;
        ++sends_;
    }
    // An answer to the outstanding frame arrived at nowMs; only the first one is timed,
    // from the latest send before it.
    void AnswerArrived(int64_t nowMs);
    // Since the outstanding frame first went out.
    int64_t FrameAgeMs(int64_t nowMs) const { return nowMs - frameSentMs_; }

    // How long a data frame gets to be answered before the tick after it counts as no
    // answer: three times the median of the recent answer times, within kStepPeriodMs
    // and kMaxWaitMs; kStepPeriodMs until an answer time is known.
    unsigned WaitMs() const;
    // The wait for the frame just sent: WaitMs(), and over a slow line never less than a
    // step more than the frame and its answer take on it.
    unsigned LookMs() const;
    // How long after a send its answer may still come, beyond the wait the run gave the
    // send: twice the longest of the recent answer bounds, and never less than
    // kMinHorizonMs until kAnswerSamples of them are known.
    int64_t HorizonMs() const;
    // An answer that is no copy of an earlier one came at nowMs: its bound is how long it
    // may have taken (see the .cpp).
    void AnswerBound(int64_t nowMs);
    // The shortest answer time of the recent frames sent once; 0 while none is known.
    int64_t ShortestAnswerMs() const;
    // The answer times taken, oldest first.
    const std::vector<int64_t>& AnswerTimes() const { return answerTimes_; }
    const std::vector<int64_t>& AnswerBounds() const { return answerBounds_; }

  private:
    int64_t frameSentMs_ = 0;  // when the outstanding frame first went out
    int64_t latestSentMs_ = 0;  // when it, or a reply frame about it, last went out
    int sends_ = 0;             // sends about the outstanding frame
    // The answer times of the recent frames sent once: what answers really take.
    std::vector<int64_t> exactTimes_;
    bool frameSampled_ = false;  // its answer time has been taken
    unsigned lineMs_ = 0;        // the outstanding frame and its answer on the line
    std::vector<int64_t> answerTimes_;  // the last kAnswerSamples answer times, oldest first
    std::vector<int64_t> answerBounds_;  // the last kAnswerSamples answer bounds, oldest first
};

}  // namespace download
