#include "panelsim/answer_queue.h"

#include <algorithm>

namespace panelsim {

namespace {

constexpr int64_t kMaxPollMs = 60000;

}  // namespace

std::chrono::microseconds LineTime(size_t bytes, uint32_t baud) {
    if (baud == 0) return std::chrono::microseconds(0);
    const uint64_t bits = uint64_t{bytes} * 10;
    return std::chrono::microseconds((bits * 1000000 + baud - 1) / baud);
}

SimClock::time_point AnswerQueue::Push(SimClock::time_point arrived, Answer answer, Peer to) {
    auto due = arrived + answer.delay + LineTime(answer.frameSize + answer.bytes.size(), baud_);
    if (baud_ != 0) {
        // One byte at a time each way: this answer cannot start before the last one ended.
        due = std::max(due, lineFreeAt_ + LineTime(answer.bytes.size(), baud_));
        lineFreeAt_ = due;
    }
    std::vector<uint8_t> copy;
    if (answer.copyAfter) copy = answer.bytes;
    queue_.emplace(due, Outgoing{std::move(answer.bytes), to});
    if (answer.copyAfter) {
        // Equal times keep their order: a copy due with its answer leaves right behind it.
        auto copyDue = due + *answer.copyAfter;
        if (baud_ != 0) {
            copyDue = std::max(copyDue, lineFreeAt_ + LineTime(copy.size(), baud_));
            lineFreeAt_ = copyDue;
        }
        queue_.emplace(copyDue, Outgoing{std::move(copy), to});
    }
    return due;
}

int AnswerQueue::PollTimeoutMs(SimClock::time_point now) const {
    if (queue_.empty()) return -1;
    const auto wait = queue_.begin()->first - now;
    if (wait <= SimClock::duration::zero()) return 0;
    // A slow line with a long queue can push the next answer beyond what poll() takes; an
    // early wake-up only looks again.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return static_cast<int>(std::min<int64_t>(ms, kMaxPollMs));
}

std::vector<AnswerQueue::Outgoing> AnswerQueue::PopDue(SimClock::time_point now) {
    std::vector<Outgoing> due;
    while (!queue_.empty() && queue_.begin()->first <= now) {
        due.push_back(std::move(queue_.begin()->second));
        queue_.erase(queue_.begin());
    }
    return due;
}

}  // namespace panelsim
