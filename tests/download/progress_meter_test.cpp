// The progress meter on its own: figures before, during and after a run.

#include "download/progress_meter.h"

#include <gtest/gtest.h>

using namespace download;

namespace {

// Times are passed in as plain millisecond values, so no clock or waiting is involved.
TEST(ProgressMeter, FiguresFollowTheRunAndStandStillAtItsEnd) {
    ProgressMeter meter;
    EXPECT_EQ(0u, meter.At(5000).total) << "nothing before any run";
    EXPECT_EQ(0, meter.At(5000).elapsedMs);

    meter.Start(2000, 1000);
    meter.Add(500);
    RunProgress p = meter.At(1800);
    EXPECT_EQ(500u, p.done);
    EXPECT_EQ(2000u, p.total);
    // 1800 - 1000: time counts from the moment given to Start.
    EXPECT_EQ(800, p.elapsedMs);
    EXPECT_FALSE(p.leftMs) << "too soon to tell the pace";

    p = meter.At(3000);
    EXPECT_EQ(2000, p.elapsedMs);
    // The expected value comes from EstimateLeftMs itself, so this checks agreement with it, not
    // its arithmetic.
    EXPECT_EQ(EstimateLeftMs(500, 2000, 2000), p.leftMs);

    meter.End(4000);
    meter.End(9000);  // only the first end counts
    // 4000 - 1000; had the second End counted it would be 8000, and a clock still running would
    // give 19000.
    EXPECT_EQ(3000, meter.At(20000).elapsedMs);
    EXPECT_FALSE(meter.At(20000).leftMs) << "an ended run has no time left to show";
    EXPECT_EQ(500u, meter.At(20000).done);

    meter.Clear();
    EXPECT_EQ(0u, meter.At(20000).total) << "a run about to start shows nothing of the last";
    EXPECT_EQ(0u, meter.At(20000).done);
}

}  // namespace
