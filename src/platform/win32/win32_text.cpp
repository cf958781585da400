/*
 * Converts text between UTF-8 and UTF-16 by calling the system twice, first to measure and then to
 * fill, and splits the process's command line into UTF-8 arguments.
 */
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <shellapi.h>

namespace platform::win32 {

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // The explicit size means the view needs no terminating zero and n counts none: the two bytes
    // of "é" give n = 1.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string Utf8(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    // For CP_UTF8 the last two arguments must be null, or the call fails.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace platform::win32

namespace platform::win32 {

std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 1; args && i < count; ++i) out.push_back(Utf8(args[i]));
    // One block holds the array and its strings, so a single free releases both.
    if (args) ::LocalFree(args);
    return out;
}

}  // namespace platform::win32
