// The progress bar's frame: the filled share, the byte counts and the time left.

#include "cli/progress.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Runs a table of transfer states through cli::ProgressBarLine and compares the start of each
// returned line, so text after the expected part goes unnoticed; a failure names its case and the
// scan goes on.
TEST(CliProgressBar, DrawsTheShareSentAndTheTimeLeft) {
    struct Case {
        const char* what;
        const char* status;
        uint64_t sent, total;
        double elapsed;
        // Starts with a carriage return and ends with the terminal's erase-to-end-of-line
        // sequence, so a shorter redraw leaves no old characters behind.
        const char* line;
    };
    // Time left is elapsed * (total - sent) / sent: 0.5 s * 300 / 1 = 150 s, shown as 2:30. At 0.4
    // s no estimate appears yet.
    const Case cases[] = {
        {"nothing known yet", "00.0-->0", 0, 0, 0.0,
         "\r00.0-->0   [..............................] 0/0 bytes, --:-- left\x1b[K"},
        {"too early for an estimate", "00.0-->10", 100, 1000, 0.4,
         "\r00.0-->10  [###...........................] 100/1000 bytes, --:-- left\x1b[K"},
        {"half sent in 30 s", "06.0-->50", 500, 1000, 30.0,
         "\r06.0-->50  [###############...............] 500/1000 bytes, 0:30 left\x1b[K"},
        {"minutes and rounding", "06.0-->1", 1, 301, 0.5,
         "\r06.0-->1   [..............................] 1/301 bytes, 2:30 left\x1b[K"},
        {"all sent", "15.0-->100", 1000, 1000, 12.0,
         "\r15.0-->100 [##############################] 1000/1000 bytes, 0:00 left\x1b[K"},
        {"never more than full", "x", 2000, 1000, 1.0,
         "\rx          [##############################] 2000/1000 bytes, 0:00 left\x1b[K"},
    };
    for (const Case& c : cases) {
        const std::string line = cli::ProgressBarLine(c.status, c.sent, c.total, c.elapsed);
        EXPECT_TRUE(line.starts_with(c.line)) << c.what << ": " << line;
    }
}

}  // namespace
