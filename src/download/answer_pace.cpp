#include "download/answer_pace.h"

#include <algorithm>

namespace download {

void AnswerPace::Reset() {
    frameSampled_ = false;
    answerTimes_.clear();
    answerBounds_.clear();
}

void AnswerPace::FrameSent(int64_t nowMs, unsigned lineMs) {
    frameSentMs_ = nowMs;
    frameSampled_ = false;
    lineMs_ = lineMs;
}

// Timed from the frame's first send: when that one was lost the time is too long, which
// only slows the run, and the median leaves a single such time out.
void AnswerPace::AnswerArrived(int64_t nowMs) {
    if (frameSampled_) return;
    frameSampled_ = true;
    answerTimes_.push_back(nowMs - frameSentMs_);
    if (answerTimes_.size() > kAnswerSamples) answerTimes_.erase(answerTimes_.begin());
}

unsigned AnswerPace::WaitMs() const {
    if (answerTimes_.empty()) return kStepPeriodMs;
    std::vector<int64_t> times = answerTimes_;
    auto median = times.begin() + (times.size() - 1) / 2;
    std::nth_element(times.begin(), median, times.end());
    return static_cast<unsigned>(std::clamp<int64_t>(3 * *median, kStepPeriodMs, kMaxWaitMs));
}

// On a serial line the frame and its answer take their time: 143 bytes and an answer
// are about 155 ms at 9600 baud. Whether the driver's write waits for the
// bytes to leave (a plain UART) or hands them to an adapter's buffer at once (USB), the
// answer cannot come before they have crossed the line, so the look never comes sooner
// than a step after that; otherwise small frames would teach the run a wait that a full
// frame cannot meet, and every full frame after small ones would be sent twice.
unsigned AnswerPace::LookMs() const {
    const unsigned wait = WaitMs();
    return lineMs_ == 0 ? wait : std::max(wait, kStepPeriodMs + lineMs_);
}

// Without expiry every lost frame or answer would stay in flight for good, and every
// frame sent again would hold the next one back for as long as the horizon. The answer
// times above are timed from a frame's first send, so a frame that had to go again gives
// a time as long as its resend wait: a horizon learnt from those would grow with every
// loss. A bound is timed from the latest send instead, so it is never longer than the
// answer really took; twice the longest of the last eight covers answers that vary by
// half. A link that suddenly slows shows it in the answer that came late: the exchange
// takes that answer's bound before it decides which sends are still owed an answer.
int64_t AnswerPace::HorizonMs() const {
    if (answerBounds_.size() < kAnswerSamples) return kMinHorizonMs;
    return 2 * *std::max_element(answerBounds_.begin(), answerBounds_.end());
}

void AnswerPace::AnswerBound(int64_t boundMs) {
    answerBounds_.push_back(std::max<int64_t>(0, boundMs));
    if (answerBounds_.size() > kAnswerSamples) answerBounds_.erase(answerBounds_.begin());
}

int64_t AnswerPace::ShortestAnswerMs() const {
    if (answerBounds_.empty()) return 0;
    return *std::min_element(answerBounds_.begin(), answerBounds_.end());
}

}  // namespace download
