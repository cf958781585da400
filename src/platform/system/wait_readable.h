#pragma once
// The one blocking wait of the headless loop, kept apart from it so that the loop's
// timer rules stay free of system calls.

#include <vector>

namespace platform {

// Waits at most waitMs (0: only looks) until one of fds has data to read (or an error or
// hang-up to report) and returns those that do; empty when none did in time or the wait
// failed. fds are what WatchReadable was given.
std::vector<int> WaitReadable(const std::vector<int>& fds, int waitMs);

// Blocks the thread for ms milliseconds.
void SleepMs(int ms);

}  // namespace platform
