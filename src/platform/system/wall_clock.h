#pragma once
// The wall clock and the local-time texts every file, document and message shows: the one
// place the tool reads the date or writes one. Steady time for waits is the event loop's;
// this is the time people read.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Milliseconds since 1970 by the wall clock: the system's, or the one a test put in its
// place (ScopedWallClock).
int64_t WallClockMs();

using WallClock = std::function<int64_t()>;

// Puts clock in the system clock's place for every WallClockMs of the process while it
// lives, so a test pins the times a run, a record, a version or a document takes. Not
// nested across threads: a test sets it before it starts what reads the clock.
class ScopedWallClock {
  public:
    explicit ScopedWallClock(WallClock clock);
    ~ScopedWallClock();
    ScopedWallClock(const ScopedWallClock&) = delete;
    ScopedWallClock& operator=(const ScopedWallClock&) = delete;

  private:
    WallClock before_;
};

// How a time is written, all in local time.
enum class TimeFormat {
    Date,         // "2024-06-01": a dated file's name
    Minute,       // "2024-06-01 12:34": since when a site is open
    Second,       // "2024-06-01 12:34:56": the record's writes, reports, the handover
    Millisecond,  // "2024-06-01 12:34:56.789": the trace's lines
    Compact,      // "20240601-123456": a file set aside under its time
};

std::string LocalTimeText(int64_t wallMs, TimeFormat format);
// The same in UTC: a name that must not depend on the PC's time zone (a history set aside).
std::string UtcTimeText(int64_t wallMs, TimeFormat format);

}  // namespace platform
