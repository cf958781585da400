#include "download/answer_pace.h"

#include <algorithm>

namespace download {

void AnswerPace::Reset() {
    frameSampled_ = false;
    answerTimes_.clear();
    answerBounds_.clear();
    exactTimes_.clear();
}

void AnswerPace::FrameSent(int64_t nowMs, unsigned lineMs) {
    frameSentMs_ = nowMs;
    latestSentMs_ = nowMs;
    sends_ = 1;
    frameSampled_ = false;
    lineMs_ = lineMs;
}

// Timed from the latest send before it. Timed from the frame's first send, an answer to
// a frame sent again would take as long as the wait before the resend, and on a link
// that loses every second answer half the times would be such: the median, and with it
// the wait, would grow with each loss up to the cap. From the latest send the time is
// never longer than the answer took; an answer to an earlier send that came late gives
// a time too short, which makes the next look early (one more resend), not wrong.
void AnswerPace::AnswerArrived(int64_t nowMs) {
    if (frameSampled_) return;
    frameSampled_ = true;
    answerTimes_.push_back(nowMs - latestSentMs_);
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
// frame sent again would hold the next one back for as long as the horizon. An answer to
// a frame sent once took exactly as long as it says. One to a frame sent more than once
// took at least as long as since the latest send, and at most as long as since the
// first. The latest send's time is taken when it is no longer than answers to frames sent
// once have taken of late: then the answer is what such answers are. Otherwise (no frame
// got through on its first send of late, or this answer came later than any did) it may
// be a late answer to an earlier send, and the time since the first send is taken. So a
// link that loses frames or answers keeps a horizon of its real answer times, while a
// link whose answers come later than the wait, so that every frame goes twice, gets one
// as long as its answers take; and a link that suddenly slows shows it in the very answer
// that came late, whose bound the exchange takes in before it decides which sends are
// still owed one. Twice the longest of the last eight covers answers that vary by half;
// until eight are known, never less than a second.
int64_t AnswerPace::HorizonMs() const {
    const int64_t longest = answerBounds_.empty()
                                ? 0
                                : *std::max_element(answerBounds_.begin(), answerBounds_.end());
    if (answerBounds_.size() < kAnswerSamples) return std::max(kMinHorizonMs, 2 * longest);
    return 2 * longest;
}

void AnswerPace::AnswerBound(int64_t nowMs) {
    const int64_t sinceLatest = std::max<int64_t>(0, nowMs - latestSentMs_);
    int64_t bound = sinceLatest;
    if (sends_ <= 1) {
        exactTimes_.push_back(sinceLatest);
        if (exactTimes_.size() > kAnswerSamples) exactTimes_.erase(exactTimes_.begin());
    } else if (exactTimes_.empty() ||
               sinceLatest > *std::max_element(exactTimes_.begin(), exactTimes_.end())) {
        bound = std::max<int64_t>(0, nowMs - frameSentMs_);
    }
    answerBounds_.push_back(bound);
    if (answerBounds_.size() > kAnswerSamples) answerBounds_.erase(answerBounds_.begin());
}

int64_t AnswerPace::ShortestAnswerMs() const {
    if (exactTimes_.empty()) return 0;
    return *std::min_element(exactTimes_.begin(), exactTimes_.end());
}

}  // namespace download
