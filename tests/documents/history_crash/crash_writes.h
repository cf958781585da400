#pragma once
// A crash in the middle of a write, for the test executable that links crash_writes.cpp.

#include <string>

namespace crash_writes {

inline constexpr int kCrashed = 42;  // the exit status of a process that "crashed"

// The text a file's name must hold for a write into it to crash the process; empty: none.
std::string& Armed();

}  // namespace crash_writes
