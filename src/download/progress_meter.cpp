#include "download/progress_meter.h"

namespace download {

std::optional<int64_t> EstimateLeftMs(uint64_t done, uint64_t total, int64_t elapsedMs) {
    // A run that is through has nothing left, however quick it was.
    if (total > 0 && done >= total) return 0;
    if (done == 0 || elapsedMs < kPaceMinElapsedMs) return std::nullopt;
    const double rest = static_cast<double>(total - done);
    // Adding 0.5 rounds to the nearest millisecond: 300 of 1000 bytes in 1500 ms leaves 700 * 1500
    // / 300 = 3500 ms.
    return static_cast<int64_t>(rest * static_cast<double>(elapsedMs) / static_cast<double>(done) +
                                0.5);
}

void ProgressMeter::Start(uint64_t totalBytes, int64_t nowMs) {
    total_ = totalBytes;
    done_ = 0;
    startedMs_ = endedMs_ = nowMs;
    going_ = true;
}

void ProgressMeter::End(int64_t nowMs) {
    // A repeated End keeps the first end time.
    if (!going_) return;
    endedMs_ = nowMs;
    going_ = false;
}

RunProgress ProgressMeter::At(int64_t nowMs) const {
    RunProgress p;
    p.total = total_;
    p.done = done_;
    if (total_ == 0) return p;
    p.elapsedMs = (going_ ? nowMs : endedMs_) - startedMs_;
    // A run that ended short of its total (stopped, failed) has no time left to show: its
    // last estimate would stand on the screen as if the rest were coming. One that got
    // through has none left.
    if (going_ || p.done >= p.total) p.leftMs = EstimateLeftMs(p.done, p.total, p.elapsedMs);
    return p;
}

}  // namespace download
