/*
 * Tells the time in milliseconds since the epoch and writes such times as local or UTC text. One
 * process-wide clock slot, guarded by a mutex, decides the source: while it is empty the system
 * clock answers, and a ScopedWallClock fills it for its own lifetime. The text functions take the
 * time as an argument and never consult that slot.
 */
#include "platform/system/wall_clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace platform {

namespace {

std::mutex& ClockMutex() {
    static std::mutex mutex;
    return mutex;
}

// Empty while the system's clock is the one.
WallClock& SetClock() {
    static WallClock clock;
    return clock;
}

int64_t SystemWallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// The clock is copied under the lock but called after its release, so a replacement that itself
// calls WallClockMs does not deadlock on the non-recursive mutex.
int64_t WallClockMs() {
    WallClock clock;
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        clock = SetClock();
    }
    return clock ? clock() : SystemWallClockMs();
}

ScopedWallClock::ScopedWallClock(WallClock clock) {
    std::lock_guard<std::mutex> lock(ClockMutex());
    before_ = std::move(SetClock());
    SetClock() = std::move(clock);
}

// Puts back whatever was set at construction, so nested scopes must end in reverse order of their
// creation.
ScopedWallClock::~ScopedWallClock() {
    std::lock_guard<std::mutex> lock(ClockMutex());
    SetClock() = std::move(before_);
}

namespace {

std::string Written(const std::tm& local, int64_t wallMs, TimeFormat format) {
    const int year = local.tm_year + 1900, month = local.tm_mon + 1, day = local.tm_mday;
    const int hour = local.tm_hour, minute = local.tm_min, second = local.tm_sec;
    char text[80] = {};
    switch (format) {
        case TimeFormat::Date:
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
            break;
        case TimeFormat::Minute:
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", year, month, day, hour,
                          minute);
            break;
        case TimeFormat::Second:
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day,
                          hour, minute, second);
            break;
        case TimeFormat::Millisecond:
            // std::tm holds nothing finer than seconds, so the fraction comes from wallMs: 61234
            // ends in "01.234".
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month,
                          day, hour, minute, second, static_cast<int>(wallMs % 1000));
            break;
        case TimeFormat::Compact:
            std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", year, month, day, hour,
                          minute, second);
            break;
    }
    return text;
}

}  // namespace

std::string LocalTimeText(int64_t wallMs, TimeFormat format) {
    const std::time_t seconds = static_cast<std::time_t>(wallMs / 1000);
    std::tm local{};
    // localtime returns a pointer to storage that later calls reuse, hence the copy. If it returns
    // null, the zeroed fields are written, giving the date 1900-01-00.
    if (const std::tm* t = std::localtime(&seconds)) local = *t;
    return Written(local, wallMs, format);
}

std::string UtcTimeText(int64_t wallMs, TimeFormat format) {
    const std::time_t seconds = static_cast<std::time_t>(wallMs / 1000);
    std::tm utc{};
    if (const std::tm* t = std::gmtime(&seconds)) utc = *t;
    return Written(utc, wallMs, format);
}

}  // namespace platform
