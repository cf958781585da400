// The wall clock a test can set, and the one set of time formats every file and message
// takes: a format written differently somewhere would show two dates for one write.

#include "platform/system/wall_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

using platform::TimeFormat;

// A time zone of the test's own for as long as it lives: the formats are local time.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) before_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (before_) {
            ::setenv("TZ", before_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

  private:
    std::optional<std::string> before_;
};

// 2024-12-31 20:05:09.007 UTC: in UTC+8 already the next day, the next year.
constexpr int64_t kNewYearsEve = 1735675509007;

TEST(LocalTimeText, EachFormatInLocalTimeAndInUtc) {
    const TimeZone beijing("CST-8");
    struct Case {
        TimeFormat format;
        const char* local;
        const char* utc;
    };
    const Case cases[] = {
        {TimeFormat::Date, "2025-01-01", "2024-12-31"},
        {TimeFormat::Minute, "2025-01-01 04:05", "2024-12-31 20:05"},
        {TimeFormat::Second, "2025-01-01 04:05:09", "2024-12-31 20:05:09"},
        {TimeFormat::Millisecond, "2025-01-01 04:05:09.007", "2024-12-31 20:05:09.007"},
        {TimeFormat::Compact, "20250101-040509", "20241231-200509"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::LocalTimeText(kNewYearsEve, c.format), c.local);
        EXPECT_EQ(platform::UtcTimeText(kNewYearsEve, c.format), c.utc);
    }
}

TEST(WallClock, ATestsClockStandsInForTheSystemsWhileItLives) {
    const int64_t system = platform::WallClockMs();
    EXPECT_GT(system, kNewYearsEve) << "the system's clock, read before any is set";
    {
        int64_t now = kNewYearsEve;
        const platform::ScopedWallClock pinned([&now] { return now; });
        EXPECT_EQ(platform::WallClockMs(), kNewYearsEve);
        now += 1500;
        EXPECT_EQ(platform::WallClockMs(), kNewYearsEve + 1500) << "read at every call";
        {
            const platform::ScopedWallClock inner([] { return int64_t{42}; });
            EXPECT_EQ(platform::WallClockMs(), 42);
        }
        EXPECT_EQ(platform::WallClockMs(), kNewYearsEve + 1500) << "the outer clock is back";
    }
    EXPECT_GE(platform::WallClockMs(), system) << "the system's clock is back";
}

}  // namespace
