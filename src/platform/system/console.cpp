/*
 * Formats printf-style arguments into a string of exactly the needed size and hands it to Write,
 * returning false if formatting or writing fails.
 */
#include "platform/system/console.h"

#include <cstdio>
#include <string>

namespace platform::console {

bool Print(Stream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // The extra byte holds vsnprintf's terminating zero and is dropped before writing: "abc" needs
    // 4 bytes and goes out as 3.
    std::string text(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.pop_back();
    return size >= 0 && Write(stream, text);
}

}  // namespace platform::console
