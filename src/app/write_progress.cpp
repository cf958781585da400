/*
 * Turns a run's raw progress into a bar position and two time texts, with FiguresOf doing the work
 * for both a running and a starting job.
 */
#include "app/write_progress.h"

#include <algorithm>
#include <cstdio>

namespace app {

namespace {
constexpr const char* kElapsedPrefix = "已用 ";
constexpr const char* kLeftPrefix = "剩余 ";
constexpr const char* kUnknownTime = "--:--";
}  // namespace

std::string MinutesSeconds(int64_t ms) {
    const int64_t seconds = std::max<int64_t>(0, ms) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// A total of 0 leaves the bar at 0 and avoids dividing by it. Otherwise 641 of 1282 gives 641 *
// 1000 / 1282 = 500, and done is capped at total so the bar cannot pass its range. With 400 ms
// left, 1399 / 1000 shows "00:01".
ProgressFigures FiguresOf(const download::RunProgress& progress) {
    ProgressFigures f;
    if (progress.total > 0) {
        const uint64_t done = std::min(progress.done, progress.total);
        f.position = static_cast<int>(done * kProgressRange / progress.total);
    }
    f.elapsed = kElapsedPrefix + MinutesSeconds(progress.elapsedMs);
    // Rounded up, so that the last seconds of a run never show "00:00" while it still goes.
    f.left = std::string(kLeftPrefix) +
             (progress.leftMs ? MinutesSeconds(*progress.leftMs + 999) : kUnknownTime);
    return f;
}

ProgressFigures StartFigures() { return FiguresOf(download::RunProgress{}); }

}  // namespace app
