#pragma once
// The tool's text is UTF-8 everywhere; Win32 takes UTF-16. These two are the only
// crossing points.

#include <string>
#include <string_view>
#include <vector>

namespace platform::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

}  // namespace platform::win32

namespace platform::win32 {

// The program's arguments (without its name) in UTF-8, read from the wide command line:
// argv in main() carries them in the ANSI code page, which cannot hold every name.
std::vector<std::string> Arguments();

}  // namespace platform::win32
