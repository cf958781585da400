#pragma once
// The line end documents are to have on disk on the system the tests run on.

namespace doctest {
#ifdef _WIN32
inline constexpr const char* kSystemLineEnd = "\r\n";
#else
inline constexpr const char* kSystemLineEnd = "\n";
#endif
}  // namespace doctest
