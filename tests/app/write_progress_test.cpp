// The figures beside the progress bar.

#include "app/write_progress.h"

#include <gtest/gtest.h>

using namespace app;
using download::RunProgress;

namespace {

// Checks the pure functions that turn run figures into bar position and text, using tables of
// input and expected output. MinutesSeconds drops part seconds, lets minutes pass 99 instead of
// starting hours, and shows negative time as zero: 203000 ms is 203 s, or 03:23.
TEST(WriteProgress, MinutesAndSeconds) {
    struct Case {
        int64_t ms;
        const char* text;
    };
    const Case cases[] = {{0, "00:00"},        {999, "00:00"},         {1000, "00:01"},
                          {59999, "00:59"},    {60000, "01:00"},       {203000, "03:23"},
                          {5999000, "99:59"},  {6000000, "100:00"},    {-5000, "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(c.text, MinutesSeconds(c.ms)) << c.ms;
}

TEST(WriteProgress, FiguresOfARun) {
    struct Case {
        const char* what;
        RunProgress progress;
        int position;
        const char* elapsed;
        const char* left;
    };
    // Elapsed time rounds down but time left rounds up, so 40 ms still shows 00:01 and 00:00 means
    // finished. The position is cut, not rounded (1 of 3 gives 333), and stops at kProgressRange.
    // A total of zero gives position 0.
    const Case cases[] = {
        {"no run yet", {}, 0, "已用 00:00", "剩余 --:--"},
        {"started, pace unknown", {0, 1003, 300, std::nullopt}, 0, "已用 00:00", "剩余 --:--"},
        {"a third", {1, 3, 61000, 122000}, 333, "已用 01:01", "剩余 02:02"},
        {"the last part of a second rounds up", {999, 1000, 40000, 40}, 999, "已用 00:40",
         "剩余 00:01"},
        {"done", {164096, 164096, 203000, 0}, kProgressRange, "已用 03:23", "剩余 00:00"},
        {"more than the total", {2000, 1000, 1000, 0}, kProgressRange, "已用 00:01",
         "剩余 00:00"},
    };
    for (const Case& c : cases) {
        const ProgressFigures f = FiguresOf(c.progress);
        EXPECT_EQ(c.position, f.position) << c.what;
        EXPECT_EQ(c.elapsed, f.elapsed) << c.what;
        EXPECT_EQ(c.left, f.left) << c.what;
    }
    EXPECT_EQ("剩余 --:--", StartFigures().left);
    EXPECT_EQ(0, StartFigures().position);
}

}  // namespace
