#include "download/answer_pace.h"

#include <algorithm>

namespace download {

void AnswerPace::Reset() {
    frameSampled_ = false;
    answerTimes_.clear();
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

// Without expiry every lost frame or answer would stay in flight for good. Twice the
// wait, and never under a second, is longer than any answer that still counts takes.
int64_t AnswerPace::HorizonMs() const {
    return std::max<int64_t>(kMinHorizonMs, 2 * int64_t{LookMs()});
}

}  // namespace download
